// Shared pieces of the store's unit tests: a scratch current directory with a fresh store,
// and a store put together from lines in memory.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inistore/ini_store.h"
#include "platform/test_support.h"

namespace inistore::testing {

using dos::testing::ReadBytes;
using dos::testing::WriteBytes;

// Each test runs in a fresh current directory with a fresh store and the default host
// calls; the store is released afterwards.
class IniStoreTest : public dos::testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    Store = IniStoreState{};
    dos::IOResult();
  }
  void TearDown() override {
    Store = IniStoreState{};
    dos::IOResult();
    ScratchDirTest::TearDown();
  }
};

// Makes the store hold `lines` as the whole of CFG.INI, as a complete load would.
inline void UseLines(const std::vector<std::string>& lines) {
  FreeIniFile();
  SetIniFileNames("CFG");
  Store.IniLines.emplace();
  for (const std::string& line : lines) Store.IniLines->Append(line);
  Store.IniLoadComplete = true;
}

// Makes the directory search report the host entry `name` as hidden (or as a system file),
// the way a host marks it, until the test puts the default host calls back.
inline void MarkEntry(const std::string& name, bool system = false) {
  static std::string marked;
  static bool as_system;
  marked = name;
  as_system = system;
  dos::Host().list_dir = [](const std::string& path, std::vector<dos::HostDirEntry>* out) {
    const int code = dos::DefaultHostCalls().list_dir(path, out);
    for (dos::HostDirEntry& entry : *out) {
      if (entry.name != marked) continue;
      (as_system ? entry.stat.system : entry.stat.hidden) = true;
    }
    return code;
  };
}

// The lines the store holds (none when unloaded).
inline std::vector<std::string> HeldLines() {
  std::vector<std::string> lines;
  if (!Store.IniLines) return lines;
  for (std::size_t i = 0; i < Store.IniLines->Count(); ++i) {
    lines.emplace_back(Store.IniLines->Line(i));
  }
  return lines;
}

}  // namespace inistore::testing

// Shared pieces of the store's unit tests: a scratch current directory with a fresh store,
// and a store put together from lines in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inistore/ini_store_internal.h"
#include "testing/test_support.h"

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
  // As a load would have read it: the file in place now (none when it cannot be seen).
  if (FileExists(Store.IniFileName)) {
    (void)dos::IdentityOfName(Store.IniFileName, &Store.IniLoadedIdentity);
    Store.IniLoadedBytes.emplace();
    if (dos::HashOfName(Store.IniFileName, &*Store.IniLoadedBytes) != 0) {
      Store.IniLoadedBytes.reset();
    }
    (void)dos::IOResult();
  }
}

// Makes the directory search report the host entry `name` as hidden (or as a system file),
// the way a host marks it, until the test puts the default host calls back.
inline void MarkEntry(const std::string& name, bool system = false) {
  static std::string marked;
  static bool as_system;
  marked = name;
  as_system = system;
  static void (*mark)(host::HostStat*) = [](host::HostStat* stat) {
    (as_system ? stat->system : stat->hidden) = true;
  };
  host::Host().stat = [](const std::string& path, host::HostStat* out) {
    const int code = host::DefaultHostCalls().stat(path, out);
    const std::size_t slash = path.find_last_of("/\\");
    if (code == 0 && path.substr(slash == std::string::npos ? 0 : slash + 1) == marked) mark(out);
    return code;
  };
  host::Host().stat_at = [](const host::HostNames& names, std::size_t i, host::HostStat* out) {
    const int code = host::DefaultHostCalls().stat_at(names, i, out);
    if (code == 0 && names.name(i) == marked) mark(out);
    return code;
  };
  // A host that gives the stats with the names.
  host::Host().list_names = [](const std::string& path, host::HostNames* out) {
    const int code = host::DefaultHostCalls().list_names(path, out);
    for (std::size_t i = 0; i < out->stat.size(); ++i) {
      if (out->name(i) == marked) mark(&out->stat[i]);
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

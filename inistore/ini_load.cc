// Loading the configuration file into the list of lines, and releasing it.
#include <string>

#include "inistore/ini_store.h"

namespace inistore {
namespace {

constexpr char kLF = '\n';
constexpr char kCR = '\r';
constexpr std::string_view kWhat = "configuration file";

void AddChar(std::string& line, char c) {
  if (line.size() < dos::kMaxText) line.push_back(c);
}

}  // namespace

// The reader tests the pending code after every statement (fail-fast); the end-of-file
// test does not consume a Ctrl-Z, so once it is met every later test reports the end.
void ReadRawLine(dos::TextFile& file, std::string& line) {
  line.clear();
  char c = kCR;
  bool at_end = false;
  while (c != kLF) {
    at_end = dos::AtEof(file);
    dos::CheckIO(kWhat);
    if (at_end) break;
    if (c != kCR) AddChar(line, c);
    c = dos::ReadChar(file);
    dos::CheckIO(kWhat);
  }
  if (at_end && c != kLF && c != kCR) AddChar(line, c);
}

void LoadIniFile() {
  FreeIniFile();
  Store.IniLines.emplace();
  if (!FileExists(Store.IniFileName)) {
    Store.IniLoadComplete = true;  // no file: the empty store is all of it
    return;
  }
  dos::TextFile file;
  dos::AssignFile(file, Store.IniFileName);
  dos::ResetFile(file);
  if (dos::IOResult() != 0) {
    Store.IniLoadFailed = true;
    return;
  }
  std::string line;
  line.reserve(dos::kMaxText);
  for (;;) {
    const bool at_end = dos::AtEof(file);
    dos::CheckIO(kWhat);
    if (at_end) break;
    ReadRawLine(file, line);
    if (!line.empty()) Store.IniLines->Append(line);
  }
  dos::CloseFile(file);
  dos::CheckIO(kWhat);
  Store.IniLoadComplete = true;
}

void FreeIniFile() {
  Store.IniLines.reset();
  Store.IniLoadFailed = false;
  Store.IniSaveFailed = false;
  Store.IniLoadComplete = false;
}

}  // namespace inistore

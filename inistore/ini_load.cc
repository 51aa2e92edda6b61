// Loading the configuration file into the list of lines, and releasing it.
#include <string>

#include "dos/save_files.h"
#include "inistore/ini_check.h"
#include "inistore/ini_store_internal.h"

namespace inistore {
namespace {

constexpr char kLF = '\n';
constexpr char kCR = '\r';
constexpr std::string_view kWhat = "configuration file";

void AddChar(std::string& line, char c, bool* cut) {
  if (line.size() < dos::kMaxText) {
    line.push_back(c);
  } else if (cut != nullptr) {
    *cut = true;
  }
}

}  // namespace

// The reader tests the pending code after every statement (fail-fast); the end-of-file
// test does not consume a Ctrl-Z, so once it is met every later test reports the end.
void ReadRawLine(dos::TextFile& file, std::string& line, bool* cut) {
  line.clear();
  if (cut != nullptr) *cut = false;
  char c = kCR;
  bool at_end = false;
  while (c != kLF) {
    at_end = dos::AtEof(file);
    dos::CheckIO(kWhat);
    if (at_end) break;
    if (c != kCR) AddChar(line, c, cut);
    // A full line keeps nothing more: what the buffer holds of its rest goes at once.
    if (line.size() == dos::kMaxText && dos::SkipBufferedLineRest(file) && cut != nullptr) {
      *cut = true;
    }
    c = dos::ReadChar(file);
    dos::CheckIO(kWhat);
  }
  if (at_end && c != kLF && c != kCR) AddChar(line, c, cut);
}

void LoadIniFile() {
  FreeIniFile();
  Store.IniLines.emplace();
  // A save of another run between its renames leaves no file for a moment, seen either by
  // the test or by the open: the end of that save is waited for, and the file opened
  // before the next save can begin, so that this run reads the configuration and not
  // defaults.
  // The file that the search finds is the one opened, and its name as the folder lists it
  // is the one the warnings show: the name is looked up once.
  dos::TextFile file;
  dos::FoundFile found;
  std::intptr_t wait = -1;
  // What FindIniFile found just before is taken as found here.
  bool taken = Store.IniFoundName == Store.IniFileName && !Store.IniFoundName.empty();
  if (taken) found = Store.IniFound;
  Store.IniFoundName.clear();
  Store.IniFound = dos::FoundFile();
  for (bool waited = false;; waited = true) {
    const bool exists = taken || FileExists(Store.IniFileName, &found);
    taken = false;
    if (!exists) {
      if (!waited) {
        wait = IniWaitForSaves(Store.IniFileName);
        if (wait != -1) continue;
      }
      IniEndWait(wait);
      Store.IniLoadComplete = true;  // no file: the empty store is all of it
      return;
    }
    dos::AssignFile(file, Store.IniFileName);
    dos::ResetFile(file, found);
    if (waited || dos::PendingIOCode() != dos::kFileNotFound) break;
    (void)dos::IOResult();
    wait = IniWaitForSaves(Store.IniFileName);
    if (wait == -1) {
      found = dos::FoundFile();
      dos::ResetFile(file);
      break;
    }
  }
  IniEndWait(wait);
  if (const int code = dos::IOResult(); code != 0) {
    Store.IniLoadFailed = true;
    if (!Store.IniKnownSections.empty()) {
      dos::Warn(Store.IniFileName + " cannot be opened (" + std::string(dos::ErrorText(code)) +
                "); every option takes its default");
    }
    return;
  }
  Store.IniLoadedIdentity = dos::IdentityOf(file);
  Store.IniLoadedBytes.emplace();
  file.hash = &*Store.IniLoadedBytes;
  IniLineCheck check = BeginIniLineCheck(Store.IniFileName, found.host_name);
  std::string line;
  line.reserve(dos::kMaxText);
  bool cut = false;
  for (std::size_t number = 1;; ++number) {
    const bool at_end = dos::AtEof(file);
    dos::CheckIO(kWhat);
    if (at_end) break;
    // Empty lines are only counted: a long run of them is read at the pace of the disk.
    if (const std::size_t empty = dos::SkipEmptyBufferedLines(file); empty != 0) {
      number += empty - 1;
      continue;
    }
    ReadRawLine(file, line, &cut);
    CheckIniLine(check, number, line, cut);
    if (!line.empty()) Store.IniLines->Append(line);
  }
  // The save proves the backup by every byte of the file, the text after a Ctrl-Z too.
  if (!dos::HashRestOf(file)) Store.IniLoadedBytes.reset();
  file.hash = nullptr;
  // A file rewritten while it was read may have given half of the old and half of the new
  // text. Its change time alone says nothing here: another run's save renames the file
  // being read to the backup, which moves it. A copy that puts the times back moves only
  // the change time, which the save compares with the identity taken at the open.
  const dos::FileIdentity read = dos::IdentityOf(file);
  Store.IniReadWhileChanged = read.exists && Store.IniLoadedIdentity.exists &&
                              !dos::SameFileMoved(read, Store.IniLoadedIdentity);
  dos::CloseFile(file);
  dos::CheckIO(kWhat);
  Store.IniLoadComplete = true;
  // A report of this run may name this file: what it writes there is this run's own.
  dos::FollowFile(Store.IniLoadedIdentity);
}

void FreeIniFile() {
  Store.IniLines.reset();
  Store.IniLoadFailed = false;
  Store.IniSaveFailed = false;
  Store.IniLoadComplete = false;
  Store.IniLoadedIdentity = dos::FileIdentity{};
  Store.IniLoadedBytes.reset();
  Store.IniReadWhileChanged = false;
  dos::FollowFile(dos::FileIdentity{});
}

}  // namespace inistore

// Saving the list through a temporary file with a backup, and the save at exit.
//
// Every file operation here is recorded (IOResult after each), never fail-fast: a save
// answers with a result and never ends the run.
#include <string>

#include "inistore/ini_store.h"

namespace inistore {
namespace {

bool Succeeded() { return dos::IOResult() == 0; }

// Writes the list to the temporary file, which it leaves closed. Returns whether every
// line, the flush to the disk and the close succeeded; `lines_failed` tells whether a
// line could not be written (a temporary file that could not be created fails them all).
bool WriteTemporaryFile(bool& lines_failed) {
  dos::TextFile file;
  dos::AssignFile(file, Store.IniTmpName);
  dos::RewriteFile(file);
  const bool created = Succeeded();
  lines_failed = false;
  const LineList& lines = *Store.IniLines;
  for (std::size_t pos = 0; pos < lines.Count(); ++pos) {
    bool ok = true;
    if (pos > 0 && lines.FirstChar(pos) == '[') {
      dos::WriteLine(file);
      ok = Succeeded();
    }
    dos::WriteLine(file, lines.Line(pos));
    ok = Succeeded() && ok;
    if (!ok) lines_failed = true;
  }
  // What the rotation installs must be on the disk before the old file is moved away.
  bool synced = false;
  if (created) {
    dos::SyncFile(file);
    synced = Succeeded();
  }
  dos::CloseFile(file);
  const bool closed = Succeeded();
  return created && !lines_failed && synced && closed;
}

bool EraseIfSeen(const std::string& name) {
  if (!FileExists(name)) return true;
  dos::TextFile file;
  dos::AssignFile(file, name);
  dos::EraseFile(file);
  return Succeeded();
}

bool RenameIfSeen(const std::string& from, const std::string& to) {
  if (!FileExists(from)) return true;
  dos::TextFile file;
  dos::AssignFile(file, from);
  dos::RenameFile(file, to);
  return Succeeded();
}

}  // namespace

bool SaveIniFile() {
  // A store that holds only part of its file, or none of a file that exists, would put a
  // partial or empty file in the place of one that was never wholly read.
  if (!Store.IniLines || !Store.IniLoadComplete) return false;

  bool lines_failed = false;
  // An incomplete temporary file never becomes the configuration: a failed line, flush
  // or close skips the file steps and leaves the temporary file.
  bool ok = WriteTemporaryFile(lines_failed);
  if (Store.IniLines->Count() > 0) Store.IniSaveFailed = lines_failed;

  if (ok) ok = EraseIfSeen(Store.IniBakName);
  if (ok) ok = RenameIfSeen(Store.IniFileName, Store.IniBakName);
  // The temporary file was just written: when it cannot be seen (a hidden name on this
  // host), nothing was installed, and the save has failed.
  if (ok) ok = FileExists(Store.IniTmpName) && RenameIfSeen(Store.IniTmpName, Store.IniFileName);
  return ok && !Store.IniSaveFailed;
}

void InitIniStore() {
  Store.IniLines.reset();
  Store.IniPrevExitHook = dos::CurrentExitHook();
  dos::SetExitHook(IniExitHook);
}

void IniExitHook() {
  // First, so that a run-time error inside the save below does not come back here.
  dos::SetExitHook(Store.IniPrevExitHook);
  if (Store.IniAutoSave && Store.IniLines) {
    WriteIniString(Store.IniFileName, kIniNill, kIniNill, kIniNill);
  }
  FreeIniFile();
}

}  // namespace inistore

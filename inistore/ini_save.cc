// Saving the list through a temporary file with a backup, and the save at exit.
//
// Every file operation here is recorded (IOResult after each), never fail-fast: a save
// answers with a result and never ends the run.
#include <string>

#include "inistore/ini_store.h"

namespace inistore {
namespace {

bool Succeeded() { return dos::IOResult() == 0; }

// The three names of a save.
struct SaveNames {
  std::string ini, bak, tmp;
};

// The configuration written back takes the host name of the file it replaces, and the
// backup and the temporary file the same name with their own extension: a save must not
// turn "look_cat.ini" into "LOOK_CAT.INI" and "LOOK_CAT.BAK" (a tool that keeps the
// folder's history would see one file deleted and two new ones). Without a file yet, the
// names are the store's own; so they are when the host cannot tell, since the spelling
// never decides whether the save may go on.
SaveNames NamesForSave() {
  SaveNames names{Store.IniFileName, Store.IniBakName, Store.IniTmpName};
  std::string host_name;
  if (dos::HostNameOf(names.ini, &host_name) == 0) {
    names.ini = host_name;
    names.bak = IniSiblingName(host_name, "BAK");
    names.tmp = IniSiblingName(host_name, "TMP");
  }
  return names;
}

// Writes the list to the temporary file, which it leaves closed. Returns whether every
// line, the flush to the disk and the close succeeded; `lines_failed` tells whether a
// line could not be written (a temporary file that could not be created fails them all).
bool WriteTemporaryFile(const std::string& name, bool& lines_failed) {
  dos::TextFile file;
  dos::AssignFile(file, name);
  dos::RewriteFile(file);
  const bool created = Succeeded();
  lines_failed = false;
  const LineList& lines = *Store.IniLines;
  for (std::size_t pos = 0; pos < lines.Count(); ++pos) {
    bool ok = true;
    if (pos > 0 && lines.IsSectionHeader(pos)) {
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

bool RenameIfSeen(const std::string& from, const std::string& to, bool* renamed = nullptr) {
  if (!FileExists(from)) return true;
  if (renamed != nullptr) *renamed = true;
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

  const SaveNames names = NamesForSave();
  bool lines_failed = false;
  // An incomplete temporary file never becomes the configuration: a failed line, flush
  // or close skips the file steps and leaves the temporary file.
  bool ok = WriteTemporaryFile(names.tmp, lines_failed);
  if (Store.IniLines->Count() > 0) Store.IniSaveFailed = lines_failed;

  if (ok) ok = EraseIfSeen(names.bak);
  bool backed_up = false;
  if (ok) ok = RenameIfSeen(names.ini, names.bak, &backed_up);
  // The temporary file was just written: when it cannot be seen (a hidden name on this
  // host), nothing was installed, and the save has failed.
  if (ok) ok = FileExists(names.tmp) && RenameIfSeen(names.tmp, names.ini);
  ok = ok && !Store.IniSaveFailed;
  if (ok) {
    Store.IniSavedName = names.ini;
    Store.IniSavedBakName = backed_up ? names.bak : std::string();
  }
  return ok;
}

void InitIniStore() {
  dos::RegisterErrorText(kListIndexError, "line list index out of range");
  dos::RegisterErrorText(kListFull, "line list full, more than 16380 lines");
  Store.IniLines.reset();
  Store.IniPrevExitHook = dos::CurrentExitHook();
  dos::SetExitHook(IniExitHook);
}

void IniExitHook() {
  // First, so that a run-time error inside the save below does not come back here.
  dos::SetExitHook(Store.IniPrevExitHook);
  if (Store.IniAutoSave && Store.IniLines &&
      WriteIniString(Store.IniFileName, kIniNill, kIniNill, kIniNill) == 0) {
    // The run changed nothing, yet the file is not the one the user wrote: say so, and
    // where the user's own file is.
    std::string text =
        "the configuration " + Store.IniSavedName + " was written back in normal form";
    text += Store.IniSavedBakName.empty()
                ? std::string("; there was no previous file")
                : "; the previous file is kept as " + Store.IniSavedBakName;
    dos::Warn(text);
  }
  FreeIniFile();
}

}  // namespace inistore

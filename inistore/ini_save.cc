// Saving the list through a temporary file with a backup, and the save at exit.
//
// Every file operation here is recorded (IOResult after each), never fail-fast: a save
// answers with a result and never ends the run.
#include <string>

#include "inistore/ini_store_internal.h"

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

// Why a save did not write back, and what is where afterwards.
void WarnNotWritten(const std::string& reason, const std::string& where) {
  dos::Warn("the configuration was not written back: " + reason + "; " + where);
}

// The words of the failure that a step left pending, which is cleared.
std::string FailureReason() {
  std::string text = dos::LastFailureText();
  (void)dos::IOResult();
  return text;
}

// Writes the list to the temporary file, created new, with the permissions of the
// configuration, and leaves it closed. Returns whether every line, the permissions, the
// flush to the disk and the close succeeded; `lines_failed` tells whether a line could not
// be written (a temporary file that could not be created fails them all). `written` is the
// file as it was left, `reason` the first failure.
bool WriteTemporaryFile(const SaveNames& names, bool& lines_failed, dos::FileIdentity* written,
                        bool* owner_kept, std::string* reason) {
  const auto failed = [&] {
    if (reason->empty() && dos::PendingIOCode() != 0) *reason = dos::LastFailureText();
    return !Succeeded();
  };
  dos::TextFile file;
  dos::AssignFile(file, names.tmp);
  dos::CreateNewFile(file);
  const bool created = !failed();
  lines_failed = false;
  const LineList& lines = *Store.IniLines;
  for (std::size_t pos = 0; pos < lines.Count(); ++pos) {
    bool ok = true;
    if (pos > 0 && lines.IsSectionHeader(pos)) {
      dos::WriteLine(file);
      ok = !failed();
    }
    dos::WriteLine(file, lines.Line(pos));
    ok = !failed() && ok;
    if (!ok) lines_failed = true;
  }
  // The configuration keeps who may read and write it; then what the rotation installs
  // must be on the disk before the old file is moved away.
  bool kept = false;
  bool synced = false;
  if (created && !lines_failed) {
    (void)dos::CopyPermissions(names.ini, file, owner_kept);
    kept = !failed();
  }
  if (kept) {
    dos::SyncFile(file);
    synced = !failed();
    *written = dos::IdentityOf(file);
  }
  dos::CloseFile(file);
  const bool closed = !failed();
  return created && !lines_failed && kept && synced && closed;
}

// The rotation, under the lock and once the configuration is known to be the one read.
bool ReplaceConfiguration(const SaveNames& names, bool* backed_up) {
  const std::string unchanged = names.ini + " is unchanged";
  bool lines_failed = false;
  bool owner_kept = true;
  dos::FileIdentity written;
  std::string reason;
  // A temporary file left by a run that died is no one's: it goes, whatever it is.
  if (dos::RemoveEntry(names.tmp) != 0) {
    WarnNotWritten(FailureReason(), unchanged);
    return false;
  }
  // An incomplete temporary file never becomes the configuration: a failed line, flush
  // or close skips the file steps and leaves the temporary file.
  const bool ok = WriteTemporaryFile(names, lines_failed, &written, &owner_kept, &reason);
  if (Store.IniLines->Count() > 0) Store.IniSaveFailed = lines_failed;
  if (!ok) {
    WarnNotWritten(reason.empty() ? "a line could not be written" : reason, unchanged);
    return false;
  }
  // A backup that FileExists does not see (hidden, system) stays, and the rename to its
  // name then fails, as in DOS; a link in its place is never DOS's, and goes.
  if (dos::RemoveEntry(names.bak, !FileExists(names.bak)) != 0) {
    WarnNotWritten(FailureReason(), unchanged + ", the new one is " + names.tmp);
    return false;
  }
  if (Store.IniLoadedIdentity.exists) {
    if (dos::RenameExact(names.ini, names.bak) != 0) {
      WarnNotWritten(FailureReason(), unchanged + ", the new one is " + names.tmp);
      return false;
    }
    *backed_up = true;
  }
  const std::string where = *backed_up ? "the previous file is " + names.bak + ", the new one " +
                                             names.tmp + "; rename one of them to " + names.ini
                                       : "the new file is " + names.tmp;
  // Only the file just written is moved into place, under the exact host name it takes.
  dos::FileIdentity now;
  if (dos::IdentityOfName(names.tmp, &now) != 0) {
    WarnNotWritten(FailureReason(), where);
    return false;
  }
  // The temporary file was just written: when it cannot be seen (a hidden name on this
  // host), nothing is installed, and the save has failed.
  if (!FileExists(names.tmp)) {
    WarnNotWritten(names.tmp + " cannot be seen (hidden or system)", where);
    return false;
  }
  if (!written.exists || now != written) {
    WarnNotWritten(names.tmp + " is no longer the file this run wrote",
                   *backed_up ? "the previous file is " + names.bak : unchanged);
    return false;
  }
  if (dos::RenameExact(names.tmp, names.ini) != 0) {
    WarnNotWritten(FailureReason(), where);
    return false;
  }
  // The store now holds what the configuration holds: a later save replaces this file.
  Store.IniLoadedIdentity = written;
  if (dos::SyncFolderOf(names.ini) != 0) {
    WarnNotWritten(FailureReason() + " (the renames may not survive a power cut)",
                   names.ini + " is the new file" +
                       (*backed_up ? ", " + names.bak + " the previous one" : std::string()));
    return false;
  }
  if (!owner_kept) {
    dos::Warn(names.ini +
              " was written back by this user: its previous owner or group is not "
              "kept (the previous file, " +
              names.bak + ", still has them)");
  }
  return true;
}

}  // namespace

bool SaveIniFile() {
  // A store that holds only part of its file, or none of a file that exists, would put a
  // partial or empty file in the place of one that was never wholly read.
  if (!Store.IniLines || !Store.IniLoadComplete) return false;

  const SaveNames names = NamesForSave();
  const std::string unchanged = names.ini + " is unchanged";
  std::intptr_t lock = -1;
  if (const int code = dos::LockFolderOf(names.ini, &lock); code != 0) {
    std::string reason = FailureReason();
    if (code == dos::kLockViolation) reason = "another run kept saving in this folder";
    WarnNotWritten(reason, unchanged);
    return false;
  }
  // Another run may have saved, or a user written, the configuration since this run read it.
  // A file that FileExists does not see is none, as for the load.
  dos::FileIdentity now;
  bool ok = !FileExists(names.ini) || dos::IdentityOfName(names.ini, &now) == 0;
  if (!ok) {
    WarnNotWritten(FailureReason(), unchanged);
  } else if (now != Store.IniLoadedIdentity) {
    ok = false;
    WarnNotWritten(now.exists ? names.ini + " was changed or replaced since this run read it"
                              : names.ini + " was removed since this run read it",
                   now.exists ? "it is left as it is" : "nothing was written");
  }
  bool backed_up = false;
  if (ok) ok = ReplaceConfiguration(names, &backed_up);
  dos::UnlockFolder(lock);
  ok = ok && !Store.IniSaveFailed;
  if (ok) {
    Store.IniSavedName = names.ini;
    Store.IniSavedBakName = backed_up ? names.bak : std::string();
  }
  return ok;
}

std::intptr_t IniWaitForSaves(std::string_view path) {
  // Not only when the backup or the temporary file is seen: a listing read while another
  // run renames them may miss the moving entries.
  const std::string ini = IniFileNameFor(path);
  std::intptr_t lock = -1;
  if (dos::LockFolderOf(ini, &lock) != 0) lock = -1;
  (void)dos::IOResult();
  return lock;
}

void IniEndWait(std::intptr_t lock) { dos::UnlockFolder(lock); }

void WarnOfInterruptedSave(std::string_view path) {
  const std::string ini = IniFileNameFor(path);
  std::string bak_name;
  std::string tmp_name;
  const bool has_bak = FileExists(IniSiblingName(ini, "BAK")) &&
                       dos::HostNameOf(IniSiblingName(ini, "BAK"), &bak_name) == 0;
  const bool has_tmp = FileExists(IniSiblingName(ini, "TMP")) &&
                       dos::HostNameOf(IniSiblingName(ini, "TMP"), &tmp_name) == 0;
  if (!has_bak && !has_tmp) return;
  const std::string ini_name = IniSiblingName(has_bak ? bak_name : tmp_name, "INI");
  std::string text = ini_name + " is missing, but ";
  if (has_bak && has_tmp) {
    text += bak_name + " (the previous configuration) and " + tmp_name +
            " (the one a save was writing) are there: a save was cut short; rename one of them "
            "to " +
            ini_name;
  } else {
    text += (has_bak ? bak_name + " (the previous configuration)"
                     : tmp_name + " (the one a save was writing)") +
            " is there: a save was cut short; rename it to " + ini_name;
  }
  dos::Warn(text);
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

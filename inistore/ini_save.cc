// Saving the list through a temporary file with a backup, and the save at exit.
//
// Every file operation here is recorded (IOResult after each), never fail-fast: a save
// answers with a result and never ends the run, and every line it writes on the standard
// error says truly what is where.
#include <optional>
#include <string>

#include "dos/host_names.h"
#include "dos/path_lookup.h"
#include "dos/save_files.h"
#include "inistore/ini_store_internal.h"

namespace inistore {
namespace {

bool Succeeded() { return dos::IOResult() == 0; }

constexpr std::string_view kLineEnd = "\r\n";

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

// FileExists for the steps of a save: a search that cannot tell is the save's failure
// (*reason), never the end of the run, which would cut the save off between its renames.
bool Seen(const std::string& name, bool* seen, std::string* reason) {
  dos::SearchRec rec;
  const int code = dos::FindFirst(name, dos::kAttrArchive, rec);
  *seen = code == 0;
  if (code == 0 || code == dos::kFileNotFound || code == dos::kPathNotFound ||
      code == dos::kNoMoreFiles) {
    return true;
  }
  *reason = dos::FailureTextOf(code, "looking for", name);
  return false;
}

// One save: its names, the file it may replace, and what it has done so far.
struct Save {
  SaveNames names;
  // The file in the configuration's place that this save may replace: the one the load
  // read, or the one this run's own reports left there (none after an erase).
  dos::FileIdentity expected;
  bool own = false;              // `expected` is what this run's reports left
  bool tmp_written = false;      // the temporary file holds this save's lines
  dos::FileIdentity written;     // the temporary file as this save left it
  dos::BytesHash written_bytes;  // the bytes of the lines it wrote there
  bool moved = false;            // the configuration has become the backup
  std::string bak_note;          // what the backup holds, where it is not the previous file
  // The bytes of what this run's reports left in the configuration's place, at the check
  // before the first rename.
  std::optional<dos::BytesHash> own_bytes;
  bool unlocked = false;  // the folder takes no lock: other runs may save at once
};

// Where the temporary file stands in a line about what is where: "; what this run would
// have written is left in site.tmp", or nothing when it holds none of this save's lines.
std::string TmpLeft(const Save& save) {
  return save.tmp_written ? "; what this run would have written is left in " + save.names.tmp
                          : std::string();
}

// "site.ini is unchanged".
std::string Unchanged(const Save& save) { return save.names.ini + " is unchanged"; }

// What is where before the first rename.
std::string Untouched(const Save& save) { return Unchanged(save) + TmpLeft(save); }

// Whether the entry in the configuration's place is `save.expected`; *now is that entry.
// `when` says since when ("since this run read it"); every refusal says why, and what is
// where.
bool StillInPlace(const Save& save, const std::string& when, dos::FileIdentity* now) {
  const std::string& ini = save.names.ini;
  std::string reason;
  bool seen = false;
  *now = dos::FileIdentity{};
  // A file that FileExists does not see is none, as for the load.
  if (!Seen(ini, &seen, &reason) || (seen && dos::IdentityOfName(ini, now) != 0)) {
    WarnNotWritten(reason.empty() ? FailureReason() : reason, Untouched(save));
    return false;
  }
  if (*now == save.expected) return true;
  if (!now->exists) {
    WarnNotWritten(ini + " was removed " + when,
                   save.tmp_written ? TmpLeft(save).substr(2) : "nothing was written");
  } else {
    WarnNotWritten(
        ini + (save.expected.exists ? " was changed or replaced " : " was made anew ") + when,
        "it is left as it is" + TmpLeft(save));
  }
  return false;
}

// Gives the new file, before anything is written into it, the permissions of the
// configuration: who may read and write it (its ACL and extended attributes, its mode and
// group). False, with *reason, when they could not all be given: a file that would lose an
// ACL, or keep one its folder gave it, might grant others what the old one did not, and
// the configuration is then left as it is, as for a link.
bool GivePermissions(const Save& save, dos::TextFile& file, bool* owner_kept, std::string* reason) {
  std::string not_kept;
  if (dos::CopyPermissions(save.names.ini, file, owner_kept, &not_kept) != 0) {
    *reason = FailureReason();
    return false;
  }
  if (not_kept.empty()) return true;
  *reason = "the new file cannot be given " +
            (not_kept == "system.posix_acl_access" ? std::string("the ACL")
                                                   : "the extended attribute " + not_kept) +
            " of " + save.names.ini + ": writing it back would change what it carries";
  return false;
}

// Writes the list to the temporary file, created new and given the permissions of the
// configuration before any line, forces it to the disk and closes it. Returns whether the
// permissions, every line, the flush, the file's identity and the close succeeded;
// `reason` is the first failure. Permissions that cannot be given leave no temporary file
// (nor a line written). A line that could not be written sets IniSaveFailed (for a
// non-empty list; a temporary file that could not be created fails every line).
bool WriteTemporaryFile(Save& save, bool* owner_kept, std::string* reason) {
  const auto failed = [&] {
    if (reason->empty() && dos::PendingIOCode() != 0) *reason = dos::LastFailureText();
    return !Succeeded();
  };
  dos::TextFile file;
  dos::AssignFile(file, save.names.tmp);
  const std::string note = "a save was cut short: " + Unchanged(save) +
                           "; what it was writing is left in " + save.names.tmp;
  dos::CreateNewFile(file);
  const bool created = !failed();
  if (created) dos::SetEndNote(note);
  if (created && !GivePermissions(save, file, owner_kept, reason)) {
    // Nothing of the configuration was written into a file that might grant more than it
    // does; the empty file is this save's own (created new), and goes.
    dos::CloseFile(file);
    (void)dos::IOResult();
    save.tmp_written = dos::RemoveEntry(save.names.tmp) != 0;
    (void)dos::IOResult();
    if (!save.tmp_written) dos::ClearEndNote();
    return false;
  }
  bool lines_failed = false;
  const LineList& lines = *Store.IniLines;
  for (std::size_t pos = 0; pos < lines.Count(); ++pos) {
    bool ok = true;
    if (pos > 0 && lines.IsSectionHeader(pos)) {
      dos::WriteLine(file);
      ok = !failed();
      save.written_bytes.Add(kLineEnd.data(), kLineEnd.size());
    }
    dos::WriteLine(file, lines.Line(pos));
    save.written_bytes.Add(lines.Line(pos).data(), lines.Line(pos).size());
    save.written_bytes.Add(kLineEnd.data(), kLineEnd.size());
    ok = !failed() && ok;
    if (!ok) lines_failed = true;
  }
  if (lines.Count() > 0) Store.IniSaveFailed = lines_failed;
  if (lines_failed && reason->empty()) *reason = "a line could not be written";
  // What the rotation installs must be on the disk before the old file is moved away.
  bool ok = created && !lines_failed;
  if (ok) {
    dos::SyncFile(file);
    ok = !failed();
  }
  if (ok) {
    (void)dos::IdentityOfOpen(file, &save.written);
    ok = !failed() && save.written.exists;
  }
  dos::CloseFile(file);
  const bool closed = !failed();
  save.tmp_written = created;
  return ok && closed;
}

// Whether the backup holds every byte of the file expected in the configuration's place:
// as the load read them, or, for what this run's reports left there, as they were at the
// check before the first rename (the change time misses a same-size rewrite that puts the
// modification time back, since a rename moves it too). *unreadable is the failure when
// the backup could not be read (false then too), and empty otherwise.
bool BackupHoldsWhatWasRead(const Save& save, std::string* unreadable) {
  unreadable->clear();
  const std::optional<dos::BytesHash>& expected = save.own ? save.own_bytes : Store.IniLoadedBytes;
  dos::BytesHash bytes;
  if (dos::HashOfName(save.names.bak, &bytes) != 0) {
    *unreadable = FailureReason();
    return false;
  }
  return expected && bytes == *expected;
}

// Whether the backup is the file checked in the configuration's place before the first
// rename: the same size and content's time, and the same bytes (BackupHoldsWhatWasRead).
// The file id is not compared there: a host that moves a file by a link and an unlink may
// number it anew (FUSE without use_ino), and the bytes prove more. The change time moves
// with the rename on some hosts. *reason says why not.
bool BackupIsExpected(const Save& save, const dos::FileIdentity& backup, std::string* reason) {
  const dos::FileIdentity& expected = save.expected;
  const bool same = backup.exists && backup.device == expected.device &&
                    backup.size == expected.size && backup.modified == expected.modified;
  if (same && BackupHoldsWhatWasRead(save, reason)) return true;
  if (reason->empty()) {
    *reason = save.names.ini + " was changed or replaced while this run saved it";
  }
  return false;
}

// The configuration has become the backup, and the save cannot go on: the backup goes
// back to its place at once (a rename that never replaces), and nothing else is touched.
// `reason` says why; the line says where everything is.
void PutBack(const Save& save, const std::string& reason) {
  const SaveNames& n = save.names;
  const std::string left = TmpLeft(save);
  if (dos::RenameFile(n.bak, n.ini, dos::RenameTarget::kExactSpelling) == 0) {
    (void)dos::SyncFolderOf(n.ini);
    (void)dos::IOResult();
    WarnNotWritten(reason, n.ini + " is put back as it was" + left);
    return;
  }
  const std::string why = FailureReason();
  WarnNotWritten(reason, n.ini + " could not be put back (" + why + "): it is now " + n.bak +
                             "; rename " + n.bak + " to " + n.ini + left);
}

// The rotation, under the lock and once the configuration in place is the one expected.
bool ReplaceConfiguration(Save& save, bool* owner_kept) {
  const SaveNames& n = save.names;
  if (save.unlocked) {
    // Without the lock, the temporary file is the save's turn: created new, it is no other
    // run's until it becomes the configuration, and one that is there may be another run's
    // save under way, which this run cannot tell from one cut short. So it is never removed,
    // and while it is there no other run deletes the backup or moves the configuration.
    dos::FileIdentity there;
    if (dos::IdentityOfName(n.tmp, &there) != 0) {
      WarnNotWritten(FailureReason(), Unchanged(save));
      return false;
    }
    if (there.exists) {
      WarnNotWritten(n.tmp +
                         " is there: without the folder's lock this run cannot tell another "
                         "run's save under way from one cut short (remove " +
                         n.tmp + " when no run is saving)",
                     Unchanged(save));
      return false;
    }
  } else if (dos::RemoveEntry(n.tmp) != 0) {
    // A temporary file left by a run that died is no one's: it goes, whatever it is.
    WarnNotWritten(FailureReason(), Unchanged(save));
    return false;
  }
  // An incomplete temporary file never becomes the configuration: a failed line, flush
  // or close skips the file steps and leaves the temporary file.
  std::string reason;
  if (!WriteTemporaryFile(save, owner_kept, &reason)) {
    WarnNotWritten(reason, Untouched(save));
    return false;
  }
  // The sync may have taken long: a user who saved meanwhile keeps that edit.
  dos::FileIdentity now;
  if (!StillInPlace(save, "while this run saved it", &now)) return false;
  // Of what this run's reports left, the run keeps no bytes: they are taken now, to prove
  // the backup by after the move.
  if (save.own && save.expected.exists) {
    save.own_bytes.emplace();
    if (dos::HashOfName(n.ini, &*save.own_bytes) != 0) {
      WarnNotWritten(FailureReason(), Untouched(save));
      return false;
    }
  }
  // A backup that FileExists does not see (hidden, system) stays, and the rename to its
  // name then fails, as in DOS; a link in its place is never DOS's, and goes.
  bool bak_seen = false;
  if (!Seen(n.bak, &bak_seen, &reason)) {
    WarnNotWritten(reason, Untouched(save));
    return false;
  }
  if (dos::RemoveEntry(n.bak, !bak_seen) != 0) {
    WarnNotWritten(FailureReason(), Untouched(save));
    return false;
  }
  if (save.expected.exists) {
    // Should the run end between the renames (memory runs out), the user still learns
    // where the configuration is. The backup is the one to take: it may hold an edit that
    // a put-back had not yet put back, which the new file lacks.
    dos::SetEndNote("a save was cut short: " + n.ini + " may now be " + n.bak + ", the new file " +
                    n.tmp + "; rename " + n.bak + " to " + n.ini);
    if (dos::RenameFile(n.ini, n.bak, dos::RenameTarget::kAnySpelling) != 0) {
      WarnNotWritten(FailureReason(), Untouched(save));
      return false;
    }
    save.moved = true;
    // What was moved must be the file checked a moment ago: an editor that saved in
    // between had its edit moved aside, and gets it back in its place.
    dos::FileIdentity backup;
    if (dos::IdentityOfName(n.bak, &backup) != 0) {
      PutBack(save, FailureReason());
      return false;
    }
    if (!BackupIsExpected(save, backup, &reason)) {
      PutBack(save, reason);
      return false;
    }
  }
  // Only the file just written is moved into place, under the exact host name it takes.
  // The temporary file was just written: when it cannot be seen (a hidden name on this
  // host), nothing is installed, and the save has failed.
  bool tmp_seen = false;
  bool failed = dos::IdentityOfName(n.tmp, &now) != 0 || !Seen(n.tmp, &tmp_seen, &reason);
  if (failed) {
    reason = reason.empty() ? FailureReason() : reason;
  } else if (!dos::SameFileMoved(now, save.written)) {
    // Its change time may move when the file is closed (some hosts update the times of a
    // written file then): the file, its size and its content's time say it is this one.
    failed = true;
    reason = n.tmp + " is no longer the file this run wrote";
    save.tmp_written = false;  // what is there now is no one's to name
  } else if (!tmp_seen) {
    failed = true;
    reason = n.tmp + " cannot be seen (hidden or system)";
  }
  if (failed) {
    if (save.moved) {
      PutBack(save, reason);
    } else {
      WarnNotWritten(reason, Untouched(save));
    }
    return false;
  }
  if (dos::RenameFile(n.tmp, n.ini, dos::RenameTarget::kExactSpelling) != 0) {
    reason = FailureReason();
    bool ini_seen = false;
    // A file that a user made in the configuration's place meanwhile stays, and is said.
    if (save.moved && Seen(n.ini, &ini_seen, &reason) && ini_seen) {
      WarnNotWritten(n.ini + " was made anew while this run saved it",
                     n.ini + " is left as it is; the previous file is " + n.bak +
                         ", what this run would have written " + n.tmp);
    } else if (save.moved) {
      PutBack(save, reason);
    } else {
      WarnNotWritten(reason, "there is no " + n.ini + "; the new file is " + n.tmp +
                                 ": rename it to " + n.ini);
    }
    return false;
  }
  if (dos::SyncFolderOf(n.ini) != 0) {
    WarnNotWritten(FailureReason() + " (the renames may not survive a power cut)",
                   n.ini + " is the new file" +
                       (save.moved ? ", " + n.bak + " the previous one" : std::string()));
    return false;
  }
  // A writer that held the file open may have changed it once it was the backup: then it
  // is not the previous file, and is never called so.
  if (save.moved) {
    if (!BackupHoldsWhatWasRead(save, &reason)) {
      save.bak_note = reason.empty() ? n.bak + " was changed during the save: it holds that change"
                                     : n.bak + " could not be read again (" + reason +
                                           "): it may hold a change made during the save";
    }
  }
  return true;
}

// Whether the configuration in place, `in_place`, is one that is never written back over:
// a symbolic link, or a file with other names. Says so.
bool LeftAlone(const dos::FileIdentity& in_place, const Save& save) {
  if (!in_place.exists) return false;
  std::string reason;
  if (in_place.link) {
    reason = save.names.ini +
             " is a symbolic link: writing it back would put a plain file in "
             "its place";
  } else if (in_place.links > 1) {
    reason = save.names.ini +
             " has other names (hard links): writing it back would part "
             "them";
  } else {
    return false;
  }
  WarnNotWritten(reason, "it is left as it is, with every other name of the file");
  return true;
}

bool SaveSteps() {
  Save save;
  save.names = NamesForSave();
  const SaveNames& n = save.names;
  if (Store.IniReadWhileChanged) {
    WarnNotWritten(n.ini + " was being changed while this run read it", Unchanged(save));
    return false;
  }
  std::intptr_t lock = -1;
  if (const int code = dos::LockFolderOf(n.ini, &lock); code == dos::kInvalidFunction) {
    // A folder that takes no lock at all (NFS) still saves, under the identity checks.
    save.unlocked = true;
    dos::Warn("the folder of " + n.ini + " cannot be locked (" + FailureReason() +
              "): the save goes on without keeping other runs' saves out");
  } else if (code != 0) {
    std::string reason = FailureReason();
    if (code == dos::kLockViolation) reason = "another run kept saving in this folder";
    WarnNotWritten(reason, Unchanged(save));
    return false;
  }
  // Under the lock no other run's save is between its renames, which leave no file for a
  // moment (and its spelling unknown): the names are taken again.
  save.names = NamesForSave();
  // What this run's own reports did to the file is no change by another; a file that one
  // of them erased comes back under the name it had.
  std::string erased_name;
  save.own = dos::FollowedFileLeft(&save.expected, &erased_name);
  if (!save.own) save.expected = Store.IniLoadedIdentity;
  if (!save.own && save.expected.exists && !Store.IniLoadedBytes) {
    // Without the bytes read, the backup could not be proven to be the file read.
    WarnNotWritten(n.ini + " could not be read to its end", Unchanged(save));
    dos::UnlockFolder(lock);
    return false;
  }
  if (save.own && !save.expected.exists && !erased_name.empty()) {
    save.names = SaveNames{erased_name, IniSiblingName(erased_name, "BAK"),
                           IniSiblingName(erased_name, "TMP")};
  }
  // Another run may have saved, or a user written, the configuration since this run read it.
  dos::FileIdentity in_place;
  bool ok = StillInPlace(save, "since this run read it", &in_place) && !LeftAlone(in_place, save);
  bool owner_kept = true;
  if (ok) ok = ReplaceConfiguration(save, &owner_kept);
  dos::UnlockFolder(lock);
  if (ok) {
    // The store now holds what the configuration holds: a later save replaces this file,
    // as the rename left it.
    (void)dos::IdentityOfName(n.ini, &Store.IniLoadedIdentity);
    Store.IniLoadedBytes = save.written_bytes;
    (void)dos::IOResult();
    dos::FollowFile(Store.IniLoadedIdentity);
    if (!owner_kept) {
      dos::Warn(n.ini +
                " was written back by this user: its previous owner or group is not "
                "kept (the previous file, " +
                n.bak + ", still has them)");
    }
  }
  ok = ok && !Store.IniSaveFailed;
  if (ok) {
    Store.IniSavedName = n.ini;
    Store.IniSavedBakName = save.moved ? n.bak : std::string();
    Store.IniSavedOverOwn = save.own;
    Store.IniSavedBakNote = save.bak_note;
  }
  return ok;
}

}  // namespace

bool SaveIniFile() {
  // A store that holds only part of its file, or none of a file that exists, would put a
  // partial or empty file in the place of one that was never wholly read.
  if (!Store.IniLines || !Store.IniLoadComplete) return false;
  dos::RecordLookupFailures(true);
  const bool ok = SaveSteps();
  dos::RecordLookupFailures(false);
  dos::ClearEndNote();
  return ok;
}

namespace {
// What IniWaitForSaves gives for a wait made without the lock.
constexpr std::intptr_t kWaitedUnlocked = -2;
// How long, in steps of 10 ms, a wait without the lock looks again: as long as the lock's.
constexpr int kUnlockedLooks = 300;
}  // namespace

std::intptr_t IniWaitForSaves(std::string_view path) {
  // Not only when the backup or the temporary file is seen: a listing read while another
  // run renames them may miss the moving entries.
  const std::string ini = IniFileNameFor(path);
  std::intptr_t lock = -1;
  const int code = dos::LockFolderOf(ini, &lock);
  (void)dos::IOResult();
  if (code == 0) return lock;
  if (code != dos::kInvalidFunction) return -1;
  // A folder that takes no lock: a save between its renames holds its temporary file from
  // before it moves the configuration aside until that file takes its place.
  const std::string tmp = IniSiblingName(ini, "TMP");
  for (int looked = 0; looked < kUnlockedLooks && !FileExists(ini) && FileExists(tmp); ++looked) {
    dos::Pause(10);
  }
  return kWaitedUnlocked;
}

void IniEndWait(std::intptr_t lock) {
  if (lock != kWaitedUnlocked) dos::UnlockFolder(lock);
}

bool ConfigFileFound(std::string_view name, std::string_view path, dos::FoundFile* found) {
  if (FileExists(name, found)) return true;
  const std::intptr_t wait = IniWaitForSaves(path);
  const bool exists = wait != -1 && FileExists(name, found);
  if (!exists) WarnOfInterruptedSave(path);
  IniEndWait(wait);
  return exists;
}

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
  // Only what is known is said: a save moves the configuration aside before it puts its
  // new file in place, and a run killed while it put back an edit leaves that edit in the
  // backup, beside a new file without it. So the backup is never called "the previous
  // configuration", and it is the one to take.
  const std::string bak_holds = " (what " + ini_name + " held when a save moved it aside";
  if (has_bak && has_tmp) {
    text += bak_name + bak_holds + ", with any change made to it since) and " + tmp_name +
            " (what that save wrote: the normal form of what its run had read, which may lack "
            "such a change) are there: a save was cut short; rename " +
            bak_name + " to " + ini_name;
  } else {
    text += (has_bak ? bak_name + bak_holds + ")" : tmp_name + " (what a save was writing)") +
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
    if (Store.IniSavedOverOwn) {
      text +=
          Store.IniSavedBakName.empty() ? std::string("; this run's report had erased it")
          : !Store.IniSavedBakNote.empty()
              ? "; " + Store.IniSavedBakNote
              : "; what this run's report wrote in its place is kept as " + Store.IniSavedBakName;
    } else {
      text += Store.IniSavedBakName.empty() ? std::string("; there was no previous file")
              : !Store.IniSavedBakNote.empty()
                  ? "; " + Store.IniSavedBakNote
                  : "; the previous file is kept as " + Store.IniSavedBakName;
    }
    dos::Warn(text);
  }
  FreeIniFile();
}

}  // namespace inistore

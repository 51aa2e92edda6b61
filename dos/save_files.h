// The steps of a save that other runs and programs may watch, for the configuration store:
// the lock of the folder, the identity of a file, the file followed through this run's own
// writes, and the removal and creation of entries by their exact names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace dos {

// A save writes its new file beside the one it replaces and moves it into place while
// other runs of the tool and other programs act in the same folder. Names are DOS paths
// resolved as for any file operation. A call that fails leaves its code pending, as every
// file service does, and returns it; LastFailureText says what failed.

// Which file of the host a name stands for, with its size, its last change of content and
// its last change of any kind (which a copy that puts the modification time back still
// moves): two are equal only for one unchanged file. `links` is how many names the file
// has (0 where the host does not tell); it and `link` take no part in the comparison.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t file_id = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  std::uint32_t links = 0;
  bool link = false;  // the name is a symbolic link to the file (IdentityOfName only)
  bool operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && file_id == other.file_id &&
           size == other.size && modified == other.modified && changed == other.changed;
  }
};

// The file an open disk file is; `exists` false for a device or the console, or when the
// host cannot tell.
FileIdentity IdentityOf(const TextFile& file);
// As IdentityOf, for the save: 0, or the host's code, left as the failure of examining
// the file. `exists` false for a device or the console.
int IdentityOfOpen(const TextFile& file, FileIdentity* out);
// The file the lookup finds for `name` now, a link followed (`link` set): 0, with `exists`
// false when nothing is found, or the code of the lookup.
int IdentityOfName(std::string_view name, FileIdentity* out);
// The same file, unchanged but for its change time, which a rename of it moves on some
// hosts.
inline bool SameFileMoved(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.device == b.device && a.file_id == b.file_id &&
         a.size == b.size && a.modified == b.modified;
}

// The configuration's file followed through this run's own services. After FollowFile
// (the identity of a file this run read), every open for writing, close and erase of this
// run that reaches that file, or creates a file in the place where this run erased it,
// keeps what this run left there: a report may name the configuration. FollowedFileLeft
// is false while this run has not written to or erased the file; otherwise *out is the
// file as this run left it (exists false after an erase; a file still open for writing as
// it is now; after an erase, *erased_name is the host name the file had). FollowFile with
// an identity that does not exist follows nothing.
void FollowFile(const FileIdentity& file);
bool FollowedFileLeft(FileIdentity* out, std::string* erased_name);

// Takes the lock that saves in the folder of `name` hold in turn: 0 with it in *lock, 33
// when another process held it for a few seconds, or the host's code. The host releases
// it when the process ends, however it ends; nothing is left in the folder.
int LockFolderOf(std::string_view name, std::intptr_t* lock);
void UnlockFolder(std::intptr_t lock);

// Removes the entry that the lookup finds for `name`, or, when it finds none, the entry of
// exactly that name (a link that leads nowhere): a link is removed itself, never what it
// leads to. 0 also when there is none; 5 for a folder, a device or a read-only file. With
// `links_only`, anything but a link is left as it is (0).
int RemoveEntry(std::string_view name, bool links_only = false);

// Gives the open disk file the permissions of the file `from`: its extended attributes
// (its ACL among them), its mode and group (its attributes on Windows). *owner_kept is
// false when `from` belongs to another user or to a group this user cannot give, which the
// new file then does not keep. *not_kept names an extended attribute that the new file
// could not be given, or could not lose (empty when it carries what `from` does): it then
// does not have the permissions of `from`, and its mode is left as it was made.
int CopyPermissions(std::string_view from, TextFile& file, bool* owner_kept, std::string* not_kept);

// Reads the rest of an input file to its end, beyond the Ctrl-Z where its text ended,
// adding every byte to file.hash: true when the hash then holds the whole file. These
// reads are no reads of the file's text: a failure is forgotten, never left pending.
bool HashRestOf(TextFile& file);
// The hash of every byte of the file that the lookup finds for `name` now (a link
// followed): 0, or the code of the lookup, the open or a read (2 when nothing is found),
// left as the failure. Allocates nothing.
int HashOfName(std::string_view name, BytesHash* out);

// Waits about `milliseconds`; a Ctrl-C recorded meanwhile then ends the run.
void Pause(unsigned milliseconds);

// Forces the renames made in the folder of `name` onto the disk.
int SyncFolderOf(std::string_view name);

}  // namespace dos

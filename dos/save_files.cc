// The steps of a save that other runs and programs may watch: the lock of the folder, the
// identity of a file, and the removal, creation and renaming of entries by their exact
// names, never through a link.
#include "dos/save_files.h"

#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

using internal::RecordFailure;
using internal::RecordHostFailure;
using internal::ResolveForService;

using internal::IdentityFrom;

}  // namespace

FileIdentity internal::IdentityFrom(const host::HostStat& stat) {
  return FileIdentity{true,          stat.device,  stat.file_id, stat.size,
                      stat.modified, stat.changed, stat.links};
}

FileIdentity IdentityOf(const TextFile& file) {
  internal::WriteWaitingBuffers();
  if (file.kind != TextFile::Kind::kDisk || file.mode == TextFile::Mode::kClosed) return {};
  host::HostStat stat;
  if (host::Host().stat_open(file.handle, &stat) != 0) {
    internal::ForgetHostError();
    return {};
  }
  return IdentityFrom(stat);
}

int IdentityOfOpen(const TextFile& file, FileIdentity* out) {
  internal::WriteWaitingBuffers();
  *out = FileIdentity{};
  if (file.kind != TextFile::Kind::kDisk || file.mode == TextFile::Mode::kClosed) return 0;
  host::HostStat stat;
  internal::ForgetHostError();
  if (const int code = host::Host().stat_open(file.handle, &stat); code != 0) {
    return RecordHostFailure(code, internal::kFnOpen, "examining", file.name);
  }
  *out = IdentityFrom(stat);
  return 0;
}

int IdentityOfName(std::string_view name, FileIdentity* out) {
  *out = FileIdentity{};
  ResolvedPath path;
  if (const int code = ResolveForService(name, internal::kFnOpen, "examining", &path); code != 0) {
    return code;
  }
  if (!path.exists || path.device != Device::kNone) return 0;
  host::HostStat stat;
  // The entry's own identity; a link stands for the file it leads to.
  int code = host::Host().stat_entry(path.host_path, &stat);
  const bool link = code == 0 && stat.is_link;
  if (link) code = host::Host().stat(path.host_path, &stat);
  if (code == kFileNotFound) return 0;  // gone since the lookup
  if (code != 0) return RecordHostFailure(code, internal::kFnOpen, "examining", name);
  *out = IdentityFrom(stat);
  out->link = link;
  return 0;
}

int LockFolderOf(std::string_view name, std::intptr_t* lock) {
  *lock = -1;
  ResolvedPath path;
  if (const int code = ResolveForService(name, internal::kFnOpen, "locking the folder of", &path);
      code != 0) {
    return code;
  }
  host::HostHandle handle = -1;
  if (const int code = host::Host().lock_folder(path.host_dir, &handle); code != 0) {
    return RecordHostFailure(code, internal::kFnOpen, "locking the folder of", name);
  }
  *lock = handle;
  return 0;
}

void UnlockFolder(std::intptr_t lock) {
  if (lock != -1) host::Host().close(lock);
  internal::ForgetHostError();
}

int RemoveEntry(std::string_view name, bool links_only) {
  constexpr std::string_view kVerb = "deleting";
  ResolvedPath path;
  if (const int code = ResolveForService(name, internal::kFnDelete, kVerb, &path); code != 0)
    return code;
  if (path.device != Device::kNone) {
    RecordFailure(kAccessDenied, internal::kFnDelete, kVerb, name);
    return kAccessDenied;
  }
  // Without an entry found, the exact name may still be a link that leads nowhere.
  host::HostStat stat;
  if (const int code = host::Host().stat_entry(path.host_path, &stat); code != 0) {
    if (code == kFileNotFound) return 0;
    return RecordHostFailure(code, internal::kFnDelete, kVerb, name);
  }
  if (links_only && !stat.is_link) return 0;
  if (!stat.is_link && (stat.is_dir || !stat.is_regular || stat.read_only)) {
    RecordFailure(kAccessDenied, internal::kFnDelete, kVerb, name);
    return kAccessDenied;
  }
  const int code = internal::AfterHostCall(host::Host().remove(path.host_path));
  if (code != 0 && code != kFileNotFound) {
    return RecordHostFailure(code, internal::kFnDelete, kVerb, name);
  }
  return 0;
}

int CopyPermissions(std::string_view from, TextFile& file, bool* owner_kept,
                    std::string* not_kept) {
  *owner_kept = true;
  not_kept->clear();
  ResolvedPath path;
  if (const int code = ResolveForService(from, internal::kFnOpen, "examining", &path); code != 0) {
    return code;
  }
  if (!path.exists || file.kind != TextFile::Kind::kDisk) return 0;
  // The attributes first: setting an ACL sets the mode's group bits from its mask, and
  // the mode set after it then sets the mask from those same bits.
  if (const int code = host::Host().copy_attributes(path.host_path, file.handle, not_kept);
      code != 0 || !not_kept->empty()) {
    return code == 0
               ? 0
               : RecordHostFailure(code, internal::kFnOpen, "giving the permissions of", from);
  }
  if (const int code = host::Host().copy_mode(path.host_path, file.handle, owner_kept); code != 0) {
    return RecordHostFailure(code, internal::kFnOpen, "giving the permissions of", from);
  }
  return 0;
}

int RenameFile(std::string_view from, std::string_view host_name, RenameTarget target) {
  constexpr std::string_view kVerb = "renaming";
  ResolvedPath path;
  if (const int code = ResolveForService(from, internal::kFnRename, kVerb, &path); code != 0)
    return code;
  if (!path.exists || path.device != Device::kNone) {
    const int code = path.exists ? kAccessDenied : kFileNotFound;
    RecordFailure(code, internal::kFnRename, kVerb, from);
    return code;
  }
  if (target == RenameTarget::kAnySpelling) {
    // As DOS's rename: an entry that the lookup finds under the new name, in any spelling,
    // is in the way.
    host::HostDirEntry found;
    internal::ForgetHostError();
    if (const int code = LookupName(path.host_dir, host_name, &found); code != kFileNotFound) {
      if (code != 0) return RecordHostFailure(code, internal::kFnRename, kVerb, from);
      RecordFailure(kAccessDenied, internal::kFnRename, kVerb, from, "the new name is taken");
      return kAccessDenied;
    }
  }
  const std::string to = host::JoinHostPath(path.host_dir, host_name);
  return internal::AfterHostCall(host::Host().rename(path.host_path, to), internal::kFnRename,
                                 kVerb, from);
}

int HashOfName(std::string_view name, BytesHash* out) {
  constexpr std::string_view kVerb = "reading";
  *out = BytesHash{};
  ResolvedPath path;
  if (const int code = ResolveForService(name, internal::kFnOpen, kVerb, &path); code != 0) {
    return code;
  }
  if (!path.exists || path.device != Device::kNone) {
    const int code = path.exists ? kAccessDenied : kFileNotFound;
    RecordFailure(code, internal::kFnOpen, kVerb, name);
    return code;
  }
  host::HostHandle handle = -1;
  if (const int code = internal::AfterHostCall(
          host::Host().open(path.host_path, host::HostOpenMode::kRead, &handle), internal::kFnOpen,
          kVerb, name);
      code != 0) {
    return code;
  }
  char block[4096];
  int code = 0;
  for (std::size_t got = 1; got != 0 && code == 0;) {
    code = internal::AfterHostCall(host::Host().read(handle, block, sizeof block, &got),
                                   internal::kFnRead, kVerb, name);
    if (code == 0) out->Add(block, got);
  }
  (void)host::Host().close(handle);
  internal::ForgetHostError();
  return code;
}

void Pause(unsigned milliseconds) {
  host::Host().pause(milliseconds);
  internal::EnterService();
}

int SyncFolderOf(std::string_view name) {
  ResolvedPath path;
  if (const int code = ResolveForService(name, internal::kFnCommit, "writing the folder of", &path);
      code != 0) {
    return code;
  }
  if (const int code = host::Host().sync_folder(path.host_dir); code != 0) {
    return RecordHostFailure(code, internal::kFnCommit, "writing the folder of", name);
  }
  return 0;
}

}  // namespace dos

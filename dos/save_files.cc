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

using host::HostCalls;
using internal::Call;
using internal::Frame;
using internal::IdentityFrom;
using internal::Refuse;
using internal::ResolveForService;

}  // namespace

FileIdentity internal::IdentityFrom(const host::HostStat& stat) {
  return FileIdentity{true,          stat.device,  stat.file_id, stat.size,
                      stat.modified, stat.changed, stat.links};
}

FileIdentity IdentityOf(const TextFile& file) {
  internal::WriteWaitingBuffers();
  if (file.kind != TextFile::Kind::kDisk || file.mode == TextFile::Mode::kClosed) return {};
  host::HostStat stat;
  if (internal::PassOver<&HostCalls::stat_open>(file.handle, &stat) != 0) return {};
  return IdentityFrom(stat);
}

int IdentityOfOpen(const TextFile& file, FileIdentity* out) {
  internal::WriteWaitingBuffers();
  *out = FileIdentity{};
  if (file.kind != TextFile::Kind::kDisk || file.mode == TextFile::Mode::kClosed) return 0;
  host::HostStat stat;
  internal::ForgetHostError();
  const Frame frame{internal::kFnOpen, "examining", file.name};
  if (const int code = Call<&HostCalls::stat_open>(frame, file.handle, &stat); code != 0) {
    return code;
  }
  *out = IdentityFrom(stat);
  return 0;
}

int IdentityOfName(std::string_view name, FileIdentity* out) {
  *out = FileIdentity{};
  // An entry gone since the lookup has no identity.
  const Frame frame{internal::kFnOpen, "examining", name, kFileNotFound};
  ResolvedPath path;
  if (const int code = ResolveForService(frame, &path); code != 0) return code;
  if (!path.exists || path.device != Device::kNone) return 0;
  host::HostStat stat;
  // The entry's own identity; a link stands for the file it leads to.
  int code = Call<&HostCalls::stat_entry>(frame, path.host_path, &stat);
  const bool link = code == 0 && stat.is_link;
  if (link) code = Call<&HostCalls::stat>(frame, path.host_path, &stat);
  if (code != 0) return code == kFileNotFound ? 0 : code;
  *out = IdentityFrom(stat);
  out->link = link;
  return 0;
}

int LockFolderOf(std::string_view name, std::intptr_t* lock) {
  *lock = -1;
  const Frame frame{internal::kFnOpen, "locking the folder of", name};
  ResolvedPath path;
  if (const int code = ResolveForService(frame, &path); code != 0) return code;
  host::HostHandle handle = -1;
  if (const int code = Call<&HostCalls::lock_folder>(frame, path.host_dir, &handle); code != 0) {
    return code;
  }
  *lock = handle;
  return 0;
}

void UnlockFolder(std::intptr_t lock) {
  if (lock != -1) internal::Ask<&HostCalls::close>(lock);
  internal::ForgetHostError();
}

int RemoveEntry(std::string_view name, bool links_only) {
  // An entry that is not there (or went since it was examined) is no failure.
  const Frame frame{internal::kFnDelete, "deleting", name, kFileNotFound};
  ResolvedPath path;
  if (const int code = ResolveForService(frame, &path); code != 0) return code;
  if (path.device != Device::kNone) return Refuse(kAccessDenied, frame);
  // Without an entry found, the exact name may still be a link that leads nowhere.
  host::HostStat stat;
  if (const int code = Call<&HostCalls::stat_entry>(frame, path.host_path, &stat); code != 0) {
    return code == kFileNotFound ? 0 : code;
  }
  if (links_only && !stat.is_link) return 0;
  if (!stat.is_link && (stat.is_dir || !stat.is_regular || stat.read_only)) {
    return Refuse(kAccessDenied, frame);
  }
  const int code = Call<&HostCalls::remove>(frame, path.host_path);
  return code == kFileNotFound ? 0 : code;
}

int CopyPermissions(std::string_view from, TextFile& file, bool* owner_kept,
                    std::string* not_kept) {
  *owner_kept = true;
  not_kept->clear();
  ResolvedPath path;
  if (const int code = ResolveForService({internal::kFnOpen, "examining", from}, &path);
      code != 0) {
    return code;
  }
  if (!path.exists || file.kind != TextFile::Kind::kDisk) return 0;
  const Frame frame{internal::kFnOpen, "giving the permissions of", from};
  // The attributes first: setting an ACL sets the mode's group bits from its mask, and
  // the mode set after it then sets the mask from those same bits.
  if (const int code =
          Call<&HostCalls::copy_attributes>(frame, path.host_path, file.handle, not_kept);
      code != 0 || !not_kept->empty()) {
    return code;
  }
  return Call<&HostCalls::copy_mode>(frame, path.host_path, file.handle, owner_kept);
}

int RenameFile(std::string_view from, std::string_view host_name, RenameTarget target) {
  const Frame frame{internal::kFnRename, "renaming", from};
  ResolvedPath path;
  if (const int code = ResolveForService(frame, &path); code != 0) return code;
  if (!path.exists || path.device != Device::kNone) {
    return Refuse(path.exists ? kAccessDenied : kFileNotFound, frame);
  }
  if (target == RenameTarget::kAnySpelling) {
    // As DOS's rename: an entry that the lookup finds under the new name, in any spelling,
    // is in the way.
    host::HostDirEntry found;
    internal::ForgetHostError();
    if (const int code = LookupName(path.host_dir, host_name, &found); code != kFileNotFound) {
      if (code != 0) return internal::RecordHostFailure(code, frame);
      return Refuse(kAccessDenied, frame, "the new name is taken");
    }
  }
  const std::string to = host::JoinHostPath(path.host_dir, host_name);
  return Call<&HostCalls::rename>(frame, path.host_path, to);
}

int HashOfName(std::string_view name, BytesHash* out) {
  *out = BytesHash{};
  const Frame open{internal::kFnOpen, "reading", name};
  ResolvedPath path;
  if (const int code = ResolveForService(open, &path); code != 0) return code;
  if (!path.exists || path.device != Device::kNone) {
    return Refuse(path.exists ? kAccessDenied : kFileNotFound, open);
  }
  host::HostHandle handle = -1;
  if (const int code =
          Call<&HostCalls::open>(open, path.host_path, host::HostOpenMode::kRead, &handle);
      code != 0) {
    return code;
  }
  const Frame read{internal::kFnRead, "reading", name};
  char block[4096];
  int code = 0;
  for (std::size_t got = 1; got != 0 && code == 0;) {
    code = Call<&HostCalls::read>(read, handle, block, sizeof block, &got);
    if (code == 0) out->Add(block, got);
  }
  internal::Ask<&HostCalls::close>(handle);
  internal::ForgetHostError();
  return code;
}

void Pause(unsigned milliseconds) { internal::Pass<&HostCalls::pause>(milliseconds); }

int SyncFolderOf(std::string_view name) {
  const Frame frame{internal::kFnCommit, "writing the folder of", name};
  ResolvedPath path;
  if (const int code = ResolveForService(frame, &path); code != 0) return code;
  return Call<&HostCalls::sync_folder>(frame, path.host_dir);
}

}  // namespace dos

// The configuration's file followed through this run's own writes and erase, so that the
// save knows a change of this run's own from one made by another program.
#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "dos/save_files.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

struct FollowedState {
  bool active = false;
  std::uint64_t device = 0;  // the file followed
  std::uint64_t file_id = 0;
  bool touched = false;        // this run wrote to it or erased it
  FileIdentity left;           // as this run left it, once closed or erased
  host::HostHandle open = -1;  // the handle this run writes it through, while open
  std::string erased_at;       // the host path where this run erased it
};

FollowedState g_followed;

// A stat that fails leaves an identity that no file has: the save then takes the file for
// one that another program changed, and leaves it alone.
FileIdentity Unknown() {
  FileIdentity id;
  id.exists = true;
  id.size = UINT64_MAX;
  return id;
}

FileIdentity OfHandle(host::HostHandle handle) {
  host::HostStat stat;
  if (internal::PassOver<&host::HostCalls::stat_open>(handle, &stat) != 0) return Unknown();
  return internal::IdentityFrom(stat);
}

bool SameEntry(const host::HostStat& stat) {
  return stat.file_id != 0 && stat.device == g_followed.device &&
         stat.file_id == g_followed.file_id;
}

}  // namespace

void FollowFile(const FileIdentity& file) {
  g_followed = FollowedState{};
  g_followed.active = file.exists && file.file_id != 0;
  g_followed.device = file.device;
  g_followed.file_id = file.file_id;
}

bool FollowedFileLeft(FileIdentity* out, std::string* erased_name) {
  if (!g_followed.touched) return false;
  internal::WriteWaitingBuffers();
  *out = g_followed.open != -1 ? OfHandle(g_followed.open) : g_followed.left;
  const std::string& path = g_followed.erased_at;
  *erased_name = path.substr(path.find_last_of("/\\") + 1);
  return true;
}

namespace internal {

void FollowOpened(host::HostHandle handle, const ResolvedPath& path) {
  if (!g_followed.active) return;
  bool same = false;
  if (path.exists) {
    host::HostStat stat = path.stat;
    // A host whose listing gives no file numbers: the open file tells.
    if (stat.file_id == 0) internal::PassOver<&host::HostCalls::stat_open>(handle, &stat);
    same = SameEntry(stat);
  } else {
    same = !g_followed.erased_at.empty() && path.host_path == g_followed.erased_at;
  }
  if (!same) return;
  g_followed.touched = true;
  g_followed.open = handle;
}

void FollowClosing(host::HostHandle handle) {
  if (handle != g_followed.open || handle == -1) return;
  g_followed.left = OfHandle(handle);
  g_followed.open = -1;
  g_followed.device = g_followed.left.device;
  g_followed.file_id = g_followed.left.file_id;
  g_followed.erased_at.clear();
}

bool ErasesFollowed(const ResolvedPath& path) {
  if (!g_followed.active || !path.exists) return false;
  host::HostStat stat = path.stat;
  // A host whose stat by name gives no file numbers (Windows): the entry itself tells.
  if (stat.file_id == 0) internal::PassOver<&host::HostCalls::stat_entry>(path.host_path, &stat);
  return SameEntry(stat);
}

void FollowErased(const ResolvedPath& path, bool followed) {
  if (!followed) return;
  g_followed.touched = true;
  g_followed.left = FileIdentity{};
  g_followed.erased_at = path.host_path;
}

}  // namespace internal
}  // namespace dos

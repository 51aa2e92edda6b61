// The host's names of DOS paths, for the standard error and the names a save gives its
// files.
#include "dos/host_names.h"

#include <string>

#include "dos/dir_listing.h"
#include "dos/host_paths.h"
#include "dos/path_lookup.h"
#include "dos/service_call.h"
#include "host/host.h"
#include "host/host_rules.h"

namespace dos {

int HostNameOf(std::string_view path, std::string* name) {
  ResolvedPath resolved;
  if (const int code = ResolvePath(path, &resolved); code != 0) return code;
  if (!resolved.exists || resolved.device != Device::kNone) return kFileNotFound;
  const std::size_t slash = resolved.host_path.find_last_of("\\/");
  const std::string found = resolved.host_path.substr(slash + 1);
  // The names alone: no entry of the folder needs a stat for this.
  OpenNames listed;
  if (const int code =
          internal::Pass<&host::HostCalls::list_names>(resolved.host_dir, &listed.names);
      code != 0) {
    return code;
  }
  const std::size_t index = ListedIndexOf(listed.names, found);
  name->assign(index != listed.names.size() ? listed.names.name(index) : found);
  return 0;
}

std::string HostPathOf(std::string_view dos_path) {
  ResolvedPath resolved;
  if (ResolvePath(dos_path, &resolved) != 0 || resolved.host_path.empty()) {
    return std::string(dos_path);
  }
  std::string path = resolved.host_path;
  std::string name;
  if (resolved.exists && HostNameOf(dos_path, &name) == 0) {
    path = host::JoinHostPath(resolved.host_dir, name);
  }
  return ShownHostPath(path);
}

std::string HostCurrentDir() {
  std::string dir;
  if (internal::Pass<&host::HostCalls::current_dir_host>(&dir) != 0) dir.clear();
  return dir;
}

}  // namespace dos

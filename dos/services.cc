// Start-up, the command line, the current directory and the date.
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/host_paths.h"
#include "dos/internal.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

std::vector<std::string> g_params;

}  // namespace

namespace internal {

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> params;
  std::size_t pos = 0;
  while (pos < tail.size()) {
    while (pos < tail.size() && static_cast<unsigned char>(tail[pos]) <= 0x20) ++pos;
    std::size_t end = pos;
    while (end < tail.size() && static_cast<unsigned char>(tail[end]) > 0x20) ++end;
    if (end > pos) params.emplace_back(tail.substr(pos, end - pos));
    pos = end;
  }
  return params;
}

}  // namespace internal

void StartUp(int argc, char** argv) {
  // The new handler first: start-up itself allocates.
  internal::StartServiceCalls();
  host::SetCtrlBreakAction(internal::EnterService);
  host::HostStartUp(argc, argv);
  g_params = internal::SplitCommandTail(internal::Ask<&host::HostCalls::command_tail>());
  AssignFile(Output(), "");
  RewriteFile(Output());
}

int ParamCount() { return static_cast<int>(g_params.size()); }

std::string ParamStr(int index) {
  if (index == 0) {
    const std::string path = internal::Ask<&host::HostCalls::program_path_host>();
    return path.empty() ? path : DosPathOf(internal::HostDrive(), path);
  }
  if (index < 0 || index > ParamCount()) return {};
  return g_params[static_cast<std::size_t>(index - 1)];
}

// The host may be unable to give it (a folder that another process removed): the run
// ends then, since every relative name would be built on a stand-in.
std::string CurrentDir() {
  internal::EnterService();
  std::string dir;
  if (const int code = internal::Pass<&host::HostCalls::current_dir_host>(&dir); code != 0) {
    RunError(code, "getting the current directory");
  }
  return DosCurrentDirOf(internal::HostDrive(), dir);
}

Date GetDate() {
  internal::EnterService();
  return internal::Ask<&host::HostCalls::today>();
}

}  // namespace dos

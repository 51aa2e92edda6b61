#include "host/host_rules.h"

#include <new>
#include <system_error>
#include <thread>

#include "host/host.h"

namespace host {

int StartStdThread(std::thread* out, void (*body)(void*), void* arg) {
  // std::thread says only by exceptions that it could not start one.
  try {
    *out = std::thread(body, arg);
    return 0;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  } catch (const std::system_error&) {
    return kGeneralFailure;
  }
}

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  return path;
}

int DeviceFaultCode(Direction direction) {
  return direction == Direction::kRead ? kReadFault : kWriteFault;
}

int NotOpenCode(Direction direction) {
  return direction == Direction::kRead ? kFileNotOpenForInput : kFileNotOpenForOutput;
}

std::string HostFolderOf(const std::string& path, HostPathForm form) {
  const std::size_t slash = path.find_last_of(form.separators);
  if (slash == std::string::npos) return ".";
  // "C:\name" has the root "C:\" as its folder.
  if (form.drives && slash == 2 && path[1] == ':') return path.substr(0, 3);
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

int MissingEntryCode(const std::string& path, HostPathForm form,
                     bool (*folder_exists)(const std::string& folder)) {
  if (path.empty() || folder_exists(HostFolderOf(path, form))) return kFileNotFound;
  return kPathNotFound;
}

namespace {

// One record per thread: the listing's worker threads map the failures of their own stats,
// and only the thread that asked reads its record. A worker's words are then not shown,
// but no thread ever reads what another is writing.
thread_local std::int64_t g_last_error = 0;
thread_local int g_last_code = 0;

}  // namespace

int RecordHostError(std::int64_t error, int code) {
  g_last_error = error;
  g_last_code = code;
  return code;
}

bool TakeHostError(int code, std::int64_t* error) {
  const bool same = g_last_error != 0 && g_last_code == code;
  *error = g_last_error;
  g_last_error = 0;
  return same;
}

}  // namespace host

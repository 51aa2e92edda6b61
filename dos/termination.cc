// The termination sequence: the exit hooks, the standard files, the run-time error report
// and the exit status; and the pending I/O code that the hooks run without.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "host/host.h"

namespace dos {
namespace {

int g_pending = 0;
ExitHook g_exit_hook = nullptr;

// Memory held back from the start, and given back when the run ends, so that the exit
// hooks (the save of the configuration) still have some when the heap ran out.
constexpr std::size_t kReserveSize = 1 << 20;
void* g_reserve = nullptr;

void ReleaseReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
}

// Nothing here allocates: a run-time error may be the heap running out, and the new
// handler that brought it here is still installed.
// The warning that an end of the run in the middle of a save writes (SetEndNote).
char g_end_note[1024];
std::size_t g_end_note_size = 0;

}  // namespace

namespace internal {

void SetPendingCode(int code) { g_pending = code; }

bool StartTermination() {
  if (g_reserve == nullptr) g_reserve = std::malloc(kReserveSize);
  return g_reserve != nullptr;
}

void EndRun(int code, bool run_time_error, int function, unsigned line,
            std::string_view description) {
  host::BeginTermination();
  ReleaseReserve();
  // The standard error follows the order of events: the error first, then whatever the
  // exit hooks say of what they did about it.
  if (run_time_error) {
    static LineBuffer diagnostic;
    diagnostic.Clear();
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    diagnostic << kDiagnosticPrefix << "run-time error " << number << " (" << ErrorText(code)
               << ")";
    if (!description.empty()) diagnostic << " " << description;
    WriteDiagnostic(diagnostic.View());
  }
  // Last registered first; each hook puts back the one it replaced. A run-time error
  // inside a hook comes back here and goes on with the hooks that are left.
  while (ExitHook hook = g_exit_hook) {
    g_exit_hook = nullptr;
    g_pending = 0;
    hook();
  }
  g_pending = 0;
  if (g_end_note_size != 0) {
    WriteDiagnostic({g_end_note, g_end_note_size});
    g_end_note_size = 0;
  }
  // The standard output is written at the end of every statement, so closing it has
  // nothing left to flush; a report file's buffer is not written (its bytes are lost).
  if (run_time_error) {
    char report[40];
    const int size = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n",
                                   code, static_cast<unsigned>(function) & 0xFFFFu, line & 0xFFFFu);
    const host::HostHandle out = host::Host().std_handle(host::HostStdHandle::kOutput);
    if (out != -1) host::Host().write(out, report, static_cast<std::size_t>(size));
  }
  host::HostExit(code & 0xFF);
}

}  // namespace internal

int IOResult() {
  const int code = g_pending;
  g_pending = 0;
  return code;
}

int PendingIOCode() { return g_pending; }

ExitHook CurrentExitHook() { return g_exit_hook; }
void SetExitHook(ExitHook hook) { g_exit_hook = hook; }

void SetEndNote(std::string_view warning) {
  constexpr std::string_view kPrefix = internal::kDiagnosticPrefix;
  constexpr std::string_view kWarning = internal::kWarningWord;
  const std::size_t room = sizeof g_end_note - kPrefix.size() - kWarning.size();
  const std::size_t size = std::min(warning.size(), room);
  char* out = std::copy(kPrefix.begin(), kPrefix.end(), g_end_note);
  out = std::copy(kWarning.begin(), kWarning.end(), out);
  std::copy(warning.begin(), warning.begin() + static_cast<std::ptrdiff_t>(size), out);
  g_end_note_size = kPrefix.size() + kWarning.size() + size;
}

void ClearEndNote() { g_end_note_size = 0; }

}  // namespace dos

// The termination sequence: exit hooks, the standard files, the run-time error report and
// the exit status; the pending I/O code and Ctrl-C polling that lead into it.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "host/host.h"

namespace dos {
namespace {

// What the last failed service was about, kept in fixed storage: the termination that
// reports it may run because memory ran out.
struct FailureRecord {
  int code = 0;
  int function = 0;  // int 21h function of the last failed service
  char verb[32] = {};
  char name[512] = {};
  char reason[256] = {};  // the host's own words, when the host made the failure
};

int g_pending = 0;
FailureRecord g_failure;
ExitHook g_exit_hook = nullptr;

// Memory held back from the start, and given back when the run ends, so that the exit
// hooks (the save of the configuration) still have some when the heap ran out.
constexpr std::size_t kReserveSize = 1 << 20;
void* g_reserve = nullptr;

void ReleaseReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
}

void CopyCut(std::string_view text, char* out, std::size_t size) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Appends to a fixed buffer, cutting what does not fit.
class LineBuffer {
 public:
  LineBuffer& operator<<(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof text_ - 1 - size_);
    std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  std::string_view View() const { return {text_, size_}; }
  void Clear() { size_ = 0; }

 private:
  char text_[2048];
  std::size_t size_ = 0;
};

// Nothing here allocates: a run-time error may be the heap running out, and the new
// handler that brought it here is still installed.
// The warning that an end of the run in the middle of a save writes (SetEndNote).
char g_end_note[1024];
std::size_t g_end_note_size = 0;

[[noreturn]] void Terminate(int code, bool run_time_error, int function, unsigned line,
                            std::string_view description) {
  // The buffers that checked lines left waiting were written, as far as DOS is concerned,
  // at the statements that filled them: before this end. Should one fail, that failure
  // came first and ends the run in this one's place.
  internal::WriteWaitingBuffers();
  BeginTermination();
  ReleaseReserve();
  // The standard error follows the order of events: the error first, then whatever the
  // exit hooks say of what they did about it.
  if (run_time_error) {
    static LineBuffer diagnostic;
    diagnostic.Clear();
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    diagnostic << "look_cat: run-time error " << number << " (" << ErrorText(code) << ")";
    if (!description.empty()) diagnostic << " " << description;
    internal::WriteDiagnostic(diagnostic.View());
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
    internal::WriteDiagnostic({g_end_note, g_end_note_size});
    g_end_note_size = 0;
  }
  // The standard output is written at the end of every statement, so closing it has
  // nothing left to flush; a report file's buffer is not written (its bytes are lost).
  if (run_time_error) {
    char report[40];
    const int size = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n",
                                   code, static_cast<unsigned>(function) & 0xFFFFu, line & 0xFFFFu);
    const HostHandle out = Host().std_handle(HostStdHandle::kOutput);
    if (out != -1) Host().write(out, report, static_cast<std::size_t>(size));
  }
  HostExit(code & 0xFF);
}

// Installed as the new handler: every allocation that fails ends the run with 203. During
// the termination the exit hooks that are left run with the reserve given back.
void OutOfMemory() { RunError(kHeapOverflow, "allocating memory"); }

}  // namespace

namespace internal {

void SetIOFailure(int code, int dos_function, std::string_view verb, std::string_view name,
                  const char* reason) {
  g_pending = code;
  g_failure.code = code;
  g_failure.function = dos_function;
  CopyCut(verb, g_failure.verb, sizeof g_failure.verb);
  CopyCut(name, g_failure.name, sizeof g_failure.name);
  CopyCut(reason != nullptr ? reason : "", g_failure.reason, sizeof g_failure.reason);
}

void StartTermination() {
  std::set_new_handler(OutOfMemory);
  if (g_reserve == nullptr) g_reserve = std::malloc(kReserveSize);
  if (g_reserve == nullptr) RunError(kHeapOverflow, "starting up");
}

}  // namespace internal

int IOResult() {
  const int code = g_pending;
  g_pending = 0;
  return code;
}

int PendingIOCode() { return g_pending; }

std::string LastFailureText() {
  std::string text = g_failure.verb;
  if (g_failure.name[0] != '\0') text.append(" ").append(g_failure.name);
  text.append(": ").append(ErrorText(g_failure.code));
  if (g_failure.reason[0] != '\0') text.append(" (").append(g_failure.reason).append(")");
  return text;
}

void CheckIO(std::string_view what, SourceLine where) {
  if (g_pending == 0) return;
  static LineBuffer description;
  description.Clear();
  description << g_failure.verb;
  if (g_failure.name[0] == '\0') {
    description << " the standard output";
  } else {
    if (!what.empty()) description << " " << what;
    description << " " << g_failure.name;
  }
  if (g_failure.reason[0] != '\0') description << ": " << g_failure.reason;
  Terminate(g_pending, true, g_failure.function, where.line, description.View());
}

ExitHook CurrentExitHook() { return g_exit_hook; }
void SetExitHook(ExitHook hook) { g_exit_hook = hook; }

void Halt(int code) { Terminate(code, false, 0, 0, {}); }

void SetEndNote(std::string_view warning) {
  constexpr std::string_view kHead = "look_cat: warning: ";
  const std::size_t size = std::min(warning.size(), sizeof g_end_note - kHead.size());
  std::copy(kHead.begin(), kHead.end(), g_end_note);
  std::copy(warning.begin(), warning.begin() + static_cast<std::ptrdiff_t>(size),
            g_end_note + kHead.size());
  g_end_note_size = kHead.size() + size;
}

void ClearEndNote() { g_end_note_size = 0; }

void RunError(int code, std::string_view what, SourceLine where) {
  static LineBuffer description;
  description.Clear();
  description << what;
  if (const char* reason = Host().error_text(code); reason != nullptr) {
    description << ": " << reason;
  }
  Terminate(code, true, 0, where.line, description.View());
}

void PollCtrlBreak() {
  internal::WriteWaitingBuffers();
  if (CtrlBreakStops()) Halt(kCtrlBreakCode);
}

namespace internal {

void PollCtrlBreakKeepingWaits() {
  if (CtrlBreakStops()) Halt(kCtrlBreakCode);
}

}  // namespace internal

}  // namespace dos

// The termination sequence: exit hooks, the standard files, the run-time error report and
// the exit status; the pending I/O code and Ctrl-C polling that lead into it.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace dos {
namespace {

struct FailureRecord {
  int function = 0;  // int 21h function of the last failed service
  std::string verb;
  std::string name;
};

int g_pending = 0;
FailureRecord g_failure;
ExitHook g_exit_hook = nullptr;
bool g_terminating = false;
volatile std::sig_atomic_t g_ctrl_break = 0;

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

std::string Dec3(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", code);
  return text;
}

[[noreturn]] void Terminate(int code, bool run_time_error, int function, unsigned line,
                            std::string_view description) {
  g_terminating = true;
  // Last registered first; each hook puts back the one it replaced. A run-time error
  // inside a hook comes back here and goes on with the hooks that are left.
  while (ExitHook hook = g_exit_hook) {
    g_exit_hook = nullptr;
    g_pending = 0;
    hook();
  }
  g_pending = 0;
  // The standard output is written at the end of every statement, so closing it has
  // nothing left to flush; a report file's buffer is not written (its bytes are lost).
  if (run_time_error) {
    std::string diagnostic = "look_cat: run-time error " + std::to_string(code) + " (" +
                             std::string(ErrorText(code)) + ")";
    if (!description.empty()) diagnostic += " " + std::string(description);
    Host().diagnostic(diagnostic);
    const std::string report = "Runtime error " + Dec3(code) + " at " +
                               Hex4(static_cast<unsigned>(function)) + ":" + Hex4(line) +
                               ".\r\n";
    const HostHandle out = Host().std_handle(HostStdHandle::kOutput);
    if (out != -1) Host().write(out, report.data(), report.size());
  }
  Host().exit_process(code & 0xFF);
}

void OutOfMemory() {
  RunError(kHeapOverflow, "allocating memory");
}

}  // namespace

namespace internal {

void SetIOFailure(int code, int dos_function, std::string_view verb, std::string_view name) {
  g_pending = code;
  g_failure.function = dos_function;
  g_failure.verb.assign(verb);
  g_failure.name.assign(name);
}

void StartTermination() {
  std::set_new_handler(OutOfMemory);
}

}  // namespace internal

int IOResult() {
  const int code = g_pending;
  g_pending = 0;
  return code;
}

int PendingIOCode() { return g_pending; }

void CheckIO(std::string_view what, std::source_location where) {
  if (g_pending == 0) return;
  std::string description = g_failure.verb;
  if (g_failure.name.empty()) {
    description += " the standard output";
  } else {
    if (!what.empty()) description += " " + std::string(what);
    description += " " + g_failure.name;
  }
  Terminate(g_pending, true, g_failure.function, static_cast<unsigned>(where.line()),
            description);
}

ExitHook CurrentExitHook() { return g_exit_hook; }
void SetExitHook(ExitHook hook) { g_exit_hook = hook; }

void Halt(int code) { Terminate(code, false, 0, 0, {}); }

void RunError(int code, std::string_view what, std::source_location where) {
  Terminate(code, true, 0, static_cast<unsigned>(where.line()), what);
}

bool Terminating() { return g_terminating; }

bool CtrlBreakRecorded() { return g_ctrl_break != 0; }
void RecordCtrlBreak() { g_ctrl_break = 1; }

void PollCtrlBreak() {
  if (g_ctrl_break != 0 && !g_terminating) Halt(kCtrlBreakCode);
}

}  // namespace dos

// The table in force, and the Ctrl-C state that the backends and the services share.
#include "host/host.h"

#include <atomic>
#include <cstdlib>

namespace host {
namespace {

bool g_terminating = false;
// Written by the backend's Ctrl-C handler (a signal handler on POSIX, the console-event
// thread on Windows) and read by the main thread: a lock-free atomic serves both.
std::atomic<bool> g_ctrl_break{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<void (*)()> g_ctrl_break_action{nullptr};

}  // namespace

HostCalls& Host() {
  static HostCalls calls = DefaultHostCalls();
  return calls;
}

void HostExit(int status) {
  Host().exit_process(status);
  std::abort();  // a replaced entry that came back
}

bool CtrlBreakRecorded() { return g_ctrl_break.load(); }
void RecordCtrlBreak() { g_ctrl_break.store(true); }

bool Terminating() { return g_terminating; }
void BeginTermination() { g_terminating = true; }

void SetCtrlBreakAction(void (*action)()) { g_ctrl_break_action.store(action); }
void RunCtrlBreakAction() {
  if (void (*action)() = g_ctrl_break_action.load(); action != nullptr) action();
}

}  // namespace host

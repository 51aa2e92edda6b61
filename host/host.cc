// The table in force, and the Ctrl-C state that the backends and the services share.
#include "host/host.h"

#include <atomic>
#include <cstdlib>

namespace host {
namespace {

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

void SetCtrlBreakAction(void (*action)()) { g_ctrl_break_action.store(action); }
void RunCtrlBreakAction() {
  if (void (*action)() = g_ctrl_break_action.load(); action != nullptr) action();
}

}  // namespace host

// The one way through a DOS service: the Ctrl-C check, the record of the last failure with
// the host's words for it, and the ends of the run that a failure or a program asks for.
#include "dos/service_call.h"

#include <cstring>
#include <new>
#include <string>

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

FailureRecord g_failure;

void CopyCut(std::string_view text, char* out, std::size_t size) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Installed as the new handler: every allocation that fails ends the run with 203. During
// the termination the exit hooks that are left run with the reserve given back.
void OutOfMemory() { RunError(kHeapOverflow, "allocating memory"); }

}  // namespace

namespace internal {

void EnterService() {
  WriteWaitingBuffers();
  if (host::CtrlBreakStops()) Halt(kCtrlBreakCode);
}

int AfterHostCall(int code) {
  EnterService();
  return code;
}

int RecordHostFailure(int code, const Frame& frame) { return Refuse(code, frame, HostWords(code)); }

int Refuse(int code, const Frame& frame, const char* reason) {
  SetPendingCode(code);
  g_failure.code = code;
  g_failure.function = frame.function;
  CopyCut(frame.verb, g_failure.verb, sizeof g_failure.verb);
  CopyCut(frame.name, g_failure.name, sizeof g_failure.name);
  CopyCut(reason != nullptr ? reason : "", g_failure.reason, sizeof g_failure.reason);
  return code;
}

const char* HostWords(int code) { return host::Host().error_text(code); }

void ForgetHostError() { host::Host().error_text(0); }

void StartServiceCalls() {
  std::set_new_handler(OutOfMemory);
  if (!StartTermination()) RunError(kHeapOverflow, "starting up");
}

}  // namespace internal

std::string LastFailureText() {
  std::string text = g_failure.verb;
  if (g_failure.name[0] != '\0') text.append(" ").append(g_failure.name);
  text.append(": ").append(ErrorText(g_failure.code));
  if (g_failure.reason[0] != '\0') text.append(" (").append(g_failure.reason).append(")");
  return text;
}

std::string FailureTextOf(int code, std::string_view verb, std::string_view name) {
  std::string text(verb);
  text.append(" ").append(name).append(": ").append(ErrorText(code));
  if (const char* words = internal::HostWords(code); words != nullptr) {
    text.append(" (").append(words).append(")");
  }
  return text;
}

void CheckIO(std::string_view what, SourceLine where) {
  const int pending = PendingIOCode();
  if (pending == 0) return;
  static internal::LineBuffer description;
  description.Clear();
  description << g_failure.verb;
  if (g_failure.name[0] == '\0') {
    description << " the standard output";
  } else {
    if (!what.empty()) description << " " << what;
    description << " " << g_failure.name;
  }
  if (g_failure.reason[0] != '\0') description << ": " << g_failure.reason;
  // The buffers that checked lines left waiting were written, as far as DOS is concerned,
  // at the statements that filled them: before this end. Should one fail, that failure
  // came first and ends the run in this one's place.
  internal::WriteWaitingBuffers();
  internal::EndRun(pending, true, g_failure.function, where.line, description.View());
}

void Halt(int code) {
  internal::WriteWaitingBuffers();
  internal::EndRun(code, false, 0, 0, {});
}

void RunError(int code, std::string_view what, SourceLine where) {
  static internal::LineBuffer description;
  description.Clear();
  description << what;
  if (const char* reason = internal::HostWords(code); reason != nullptr) {
    description << ": " << reason;
  }
  internal::WriteWaitingBuffers();
  internal::EndRun(code, true, 0, where.line, description.View());
}

}  // namespace dos

// The one way through a DOS service, for the files of this folder only: the frame that
// every host call of a service goes through (the call, the Ctrl-C check after it, its
// failure recorded or handed up), the record of the last failure (its code is the pending
// I/O code) with the host's own words for it, and a service's own refusals. The buffers
// that checked lines leave waiting belong here too: every service writes them before it
// asks the host anything.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "dos/dos.h"
#include "dos/source_line.h"
#include "host/host.h"

namespace dos::internal {

// int 21h function numbers, used as the segment of a run-time error's place.
inline constexpr int kFnCreate = 0x3C;
inline constexpr int kFnOpen = 0x3D;
inline constexpr int kFnClose = 0x3E;
inline constexpr int kFnRead = 0x3F;
inline constexpr int kFnWrite = 0x40;
inline constexpr int kFnDelete = 0x41;
inline constexpr int kFnRename = 0x56;
inline constexpr int kFnCreateNew = 0x5B;
inline constexpr int kFnCommit = 0x68;

// ---- The Ctrl-C check ----------------------------------------------------------------

// Writes the waiting buffers, then ends the run with code 255 when Ctrl-C was recorded and
// termination has not begun. Every service calls it before its first host call.
void EnterService();
// EnterService for the calls that leave the waiting buffers waiting: the checked lines of
// their own file, and FindNext. Ctrl-C still ends the run (after they are written).
// Inline: the checked lines of a report make two of these a line.
inline void EnterServiceKeepingWaits() {
  if (host::CtrlBreakStops()) Halt(kCtrlBreakCode);
}
// EnterService after a host call made without it (Ask) where the run may end now: a folder
// read while the stat threads examined it, once they have stopped. Returns `code`.
int AfterHostCall(int code);

// ---- The failure record ----------------------------------------------------------------

// What a failure of a service is recorded under: the int 21h function, a verb ("creating")
// and the DOS name of the object. `answer` is a code that answers a host call's question
// instead of failing it (2, for a stat that looks whether an entry is there): Call
// returns it and records nothing.
struct Frame {
  int function = 0;
  std::string_view verb;
  std::string_view name;
  int answer = 0;
};

// Leaves `code` pending as the failure of the service of `frame`, for the run-time error
// report, with the host's own words for it: for a code that a host call gave and handed
// up (Pass). Returns `code`.
int RecordHostFailure(int code, const Frame& frame);
// A service's own refusal, without a host call: leaves `code` pending under `frame`, with
// `reason` as its words (null: none). Returns `code`.
int Refuse(int code, const Frame& frame, const char* reason = nullptr);
// The host's own words for its last failure, when that failure gave `code`; null otherwise.
// The host forgets the failure either way.
const char* HostWords(int code);
// The host forgets its last failure: a failure that a service passes over (a read-ahead
// that falls back, a stat that only informs) never lends its words to a later one.
void ForgetHostError();

// ---- The frame of a host call ----------------------------------------------------------
//
// The services reach the host through these calls alone, each naming its entry of the
// host table: `Call<&host::HostCalls::open>(frame, path, mode, &handle)`. The call is made,
// then Ctrl-C is checked (EnterService), and its code taken one of three ways: recorded as
// the service's failure (Call), handed up to the service that records it (Pass), or passed
// over (PassOver). Ask makes a call without the check.

// The host call of `entry`, then the Ctrl-C check: a code that is neither 0 nor the
// frame's answer is recorded as the service's failure. Returns the code.
template <auto entry, typename... Args>
int Call(const Frame& frame, Args&&... args) {
  const int code = (host::Host().*entry)(std::forward<Args>(args)...);
  EnterService();
  if (code != 0 && code != frame.answer) RecordHostFailure(code, frame);
  return code;
}

// Call, with `settle(code)` run between the host call and the Ctrl-C check: what the run
// must know of the call before it may end (the followed file, erased).
template <auto entry, typename Settle, typename... Args>
int CallThen(const Frame& frame, Settle settle, Args&&... args) {
  const int code = (host::Host().*entry)(std::forward<Args>(args)...);
  settle(code);
  EnterService();
  if (code != 0 && code != frame.answer) RecordHostFailure(code, frame);
  return code;
}

// The host call of `entry`, then the Ctrl-C check. Its answer is handed up as it is; a
// failure keeps the host's words for the service that records it (the steps of a lookup).
template <auto entry, typename... Args>
decltype(auto) Pass(Args&&... args) {
  using Answer = decltype((host::Host().*entry)(std::forward<Args>(args)...));
  if constexpr (std::is_void_v<Answer>) {
    (host::Host().*entry)(std::forward<Args>(args)...);
    EnterService();
  } else {
    Answer answer = (host::Host().*entry)(std::forward<Args>(args)...);
    EnterService();
    return answer;
  }
}

// The host call of `entry`, then the Ctrl-C check, for a call whose failure the service
// passes over (a read-ahead that falls back, a stat that only informs): the host forgets
// it, so that it lends its words to no later one. Returns the code.
template <auto entry, typename... Args>
int PassOver(Args&&... args) {
  const int code = (host::Host().*entry)(std::forward<Args>(args)...);
  if (code != 0) ForgetHostError();
  EnterService();
  return code;
}

// The host call of `entry` alone, without the Ctrl-C check: a query that cannot fail (a
// standard handle, the date, the command tail), a line of the standard error, a buffer
// written by the check itself (the waiting buffers), and a call made where the run must
// not end yet (a folder handle given back by a destructor, a folder read while the stat
// threads examine it). The service around it checks.
template <auto entry, typename... Args>
decltype(auto) Ask(Args&&... args) {
  return (host::Host().*entry)(std::forward<Args>(args)...);
}

// The drive that the host's paths are given on ("C:").
inline std::string_view HostDrive() { return host::Host().dos_drive; }

// ---- Waiting buffers -------------------------------------------------------------------

// The check of a statement that filled a buffer: what CheckIO of that statement is given.
struct Check {
  std::string_view what;
  SourceLine where;
};

// Writes the waiting buffers of checked lines (WriteLineChecked) to their file. Does
// nothing when none wait. A write that fails ends the run as the check of the line that
// filled the failing buffer. Allocates nothing; a call made while it writes does nothing.
void WriteWaitingBuffers();
// True when the buffers of `file` wait.
bool WaitsFor(const TextFile& file);
// True when no buffers wait but those of `file`: a statement to `file` then writes none.
bool NoneWaitButFor(const TextFile& file);
// Keeps the full buffer of a checked line of `file` for a later write. Returns false when
// this file's buffers cannot wait; the caller then writes the buffer now.
bool KeepWaiting(TextFile& file, const Check& check);

// ---- Start -----------------------------------------------------------------------------

// Called by StartUp: makes exhausted memory run-time error 203 and sets the memory that the
// end of the run gives back to the exit hooks.
void StartServiceCalls();

}  // namespace dos::internal

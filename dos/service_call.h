// The one way through a DOS service, for the files of this folder only: the Ctrl-C check
// that begins and follows every host call, the record of the last failure (its code is the
// pending I/O code), and the host's own words for it. The buffers that checked lines leave
// waiting belong here too: every service writes them before it asks the host anything.
#pragma once

#include <cstddef>
#include <string_view>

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
// EnterService after a host call that gave `code`. Returns `code`.
int AfterHostCall(int code);
// AfterHostCall, then, for a `code` that is not 0, the failure recorded as RecordHostFailure
// records it. Returns `code`.
int AfterHostCall(int code, int dos_function, std::string_view verb, std::string_view name);

// ---- The failure record ----------------------------------------------------------------

// Leaves `code` pending and remembers what failed, for the run-time error report: the int
// 21h function, a verb ("creating"), the DOS name of the object and, when the host made the
// failure, its own words for it (null: none).
void RecordFailure(int code, int dos_function, std::string_view verb, std::string_view name,
                   const char* reason = nullptr);
// RecordFailure for a failure that a host call gave: the host's own words go with it.
// Returns `code`.
int RecordHostFailure(int code, int dos_function, std::string_view verb, std::string_view name);
// The host's own words for its last failure, when that failure gave `code`; null otherwise.
// The host forgets the failure either way.
const char* HostWords(int code);
// The host forgets its last failure: a failure that a service passes over (a read-ahead
// that falls back, a stat that only informs) never lends its words to a later one.
void ForgetHostError();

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

// Shared state of the DOS services, for the files of this folder only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Writes the buffers that checked lines left waiting, then ends the run with code 255
// when Ctrl-C was recorded and termination has not begun.
void PollCtrlBreak();

struct ResolvedPath;  // dos/path_lookup.h

}  // namespace dos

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

// Leaves `code` as the pending I/O code and remembers what failed, for the run-time error
// report: the int 21h function, a verb ("creating"), the DOS name of the object and, when
// the host made the failure, its own words for it (null: none).
void SetIOFailure(int code, int dos_function, std::string_view verb, std::string_view name,
                  const char* reason = nullptr);
// As SetIOFailure, for a failure that a host call gave: the host's own words go with it.
// Returns `code`.
int SetHostFailure(int code, int dos_function, std::string_view verb, std::string_view name);
// Resolves `name` for a service (after a Ctrl-C check): 0, or the lookup's code, left as
// the failure of `verb` with the host's words when the host made it.
int ResolveForService(std::string_view name, int dos_function, std::string_view verb,
                      ResolvedPath* path);

// DOS's command tail split into arguments: every character at or below 20h separates;
// there is no quoting.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// The standard error's one way out: `line` with every control byte (below 20h, 7Fh, the
// C1 controls C2 80 to C2 9F of UTF-8, and the single bytes 80h to 9Fh that are no part of
// a UTF-8 character) shown as \xHH (ESC as \x1B, CSI as \xC2\x9B or \x9B), every other
// byte as it is, in one host write. Allocates nothing.
void WriteDiagnostic(std::string_view line);
// Writes `text` so escaped into `out`, as much as fits in `size` bytes (an escape or a
// character is never cut), and returns the bytes used.
std::size_t EscapeControlBytes(std::string_view text, char* out, std::size_t size);

// The waiting buffers of checked lines (WriteLineChecked) written to their file: nothing
// when none wait. A write that fails ends the run as the check of the line that filled
// the failing buffer. Allocates nothing; a call made while it writes does nothing.
void WriteWaitingBuffers();
// PollCtrlBreak for the calls that leave those buffers waiting: the checked lines of the
// file itself and FindNext. Ctrl-C still ends the run (after they are written).
void PollCtrlBreakKeepingWaits();

// The file services' part in following the configuration's file (FollowFile): an open for
// writing that succeeded through `handle`, a file about to be closed, an erase that
// succeeded. Allocate nothing but the path of an erase that reached the file.
void FollowOpened(std::intptr_t handle, const ResolvedPath& path);
void FollowClosing(std::intptr_t handle);
void FollowErased(const ResolvedPath& path);

// Called by StartUp: installs the out-of-memory handler.
void StartTermination();

}  // namespace dos::internal

// Shared state and steps of the DOS services, for the files of this folder only. The way
// through a service (the Ctrl-C check, a name's resolution, the failure record) is
// dos/service_call.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace host {
struct HostStat;  // host/host.h
}  // namespace host

namespace dos {
struct ResolvedPath;  // dos/path_lookup.h
struct TextFile;      // dos/dos.h
struct FileIdentity;  // dos/save_files.h
}  // namespace dos

namespace dos::internal {

// The identity of an existing file, from what the host said of it (save_files.cc).
FileIdentity IdentityFrom(const host::HostStat& stat);

// ---- The standard error ----------------------------------------------------------------

// How every line of ours on the standard error begins, and a warning's word after it.
inline constexpr std::string_view kDiagnosticPrefix = "look_cat: ";
inline constexpr std::string_view kWarningWord = "warning: ";

// The standard error's one way out: `line` with every control byte (below 20h, 7Fh, the
// C1 controls C2 80 to C2 9F of UTF-8, and the single bytes 80h to 9Fh that are no part of
// a UTF-8 character) shown as \xHH (ESC as \x1B, CSI as \xC2\x9B or \x9B), every other
// byte as it is, in one host write. Allocates nothing.
void WriteDiagnostic(std::string_view line);
// Writes `text` so escaped into `out`, as much as fits in `size` bytes (an escape or a
// character is never cut), and returns the bytes used.
std::size_t EscapeControlBytes(std::string_view text, char* out, std::size_t size);

// Appends to a fixed buffer, cutting what does not fit: the lines of the run's end, which
// may come because memory ran out.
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

// ---- Termination (termination.cc) ------------------------------------------------------

// Leaves `code` as the pending I/O code (Refuse of dos/service_call.h says what
// failed).
void SetPendingCode(int code);
// Ends the run: the termination begins, the reserve is given back, the run-time error's
// line goes to the standard error when `run_time_error` is set, the exit hooks run (each
// with the pending code reset to 0), then the end note, the "Runtime error" line on the
// standard output, and the exit with the low byte of `code`. The waiting buffers must be
// written before.
[[noreturn]] void EndRun(int code, bool run_time_error, int function, unsigned line,
                         std::string_view description);
// Holds back the memory that EndRun gives the exit hooks. Returns false when it cannot.
bool StartTermination();

// ---- Start-up (services.cc) ------------------------------------------------------------

// DOS's command tail split into arguments: every character at or below 20h separates;
// there is no quoting.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// ---- Text files (text_files.cc, text_input.cc) -----------------------------------------

// Hands the buffer of an output file to the host. Returns false when the write failed (its
// failure then recorded).
bool FlushBuffer(TextFile& file);
// Fills an input file's buffer from the host. Returns false at the end or on a failure.
bool FillBuffer(TextFile& file);
// The reads of large blocks below an input file's buffer: taken at the open of a regular
// file (by one file at a time), dropped when the file is closed or named again.
void TakeReadAhead(const TextFile& file);
void DropReadAhead(const TextFile& file);

// ---- The configuration's file followed (followed_file.cc) ------------------------------

// The file services' part in following the configuration's file (FollowFile): an open for
// writing that succeeded through `handle`, a file about to be closed, an erase that
// succeeded. Allocate nothing but the path of an erase that reached the file.
// ErasesFollowed is asked before the erase, while the entry can still tell what file it is
// (a host whose stat by name gives no file number opens it), and its answer handed to
// FollowErased after it.
void FollowOpened(std::intptr_t handle, const ResolvedPath& path);
void FollowClosing(std::intptr_t handle);
bool ErasesFollowed(const ResolvedPath& path);
void FollowErased(const ResolvedPath& path, bool followed);

}  // namespace dos::internal

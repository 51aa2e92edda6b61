// Text files with their 128-byte buffers, over the host calls.
#include <algorithm>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "host/host.h"

namespace dos {
namespace {

using internal::SetIOFailure;
using Kind = TextFile::Kind;
using Mode = TextFile::Mode;

constexpr char kCtrlZ = 0x1A;

TextFile g_output;

// The reads below the 128-byte buffer of one input file at a time, a regular file: the
// host is asked for large blocks, and the buffer still takes from them the 128 bytes (or
// the fewer at the end) that a read of its size would give. A block read that fails is
// forgotten and that file goes back to reads of the buffer's size from where it is, so
// that a failure comes at the read, and with the code, that it comes at without blocks.
constexpr std::size_t kReadAhead = std::size_t{64} << 10;
struct ReadAhead {
  const TextFile* owner = nullptr;
  std::size_t pos = 0;
  std::size_t used = 0;
  bool at_end = false;  // a read gave 0: the file has no more bytes
  char block[kReadAhead];
};
ReadAhead g_ahead;

void TakeReadAhead(const TextFile& file) {
  if (g_ahead.owner != nullptr) return;
  g_ahead.owner = &file;
  g_ahead.pos = g_ahead.used = 0;
  g_ahead.at_end = false;
}

void DropReadAhead(const TextFile& file) {
  if (g_ahead.owner == &file) g_ahead.owner = nullptr;
}

// Fills the buffer from the blocks; false when a block read failed and the buffer's own
// read must be made instead.
bool FillFromReadAhead(TextFile& file, std::size_t* got) {
  const std::size_t unit = file.buffer.size();
  if (g_ahead.used - g_ahead.pos < unit && !g_ahead.at_end) {
    const std::size_t left = g_ahead.used - g_ahead.pos;
    std::copy_n(g_ahead.block + g_ahead.pos, left, g_ahead.block);
    g_ahead.pos = 0;
    g_ahead.used = left;
    while (g_ahead.used < unit && !g_ahead.at_end) {
      std::size_t more = 0;
      if (Host().read(file.handle, g_ahead.block + g_ahead.used, kReadAhead - g_ahead.used,
                      &more) != 0) {
        Host().error_text(0);
        DropReadAhead(file);
        if (g_ahead.used == 0) return false;
        break;
      }
      g_ahead.used += more;
      g_ahead.at_end = more == 0;
    }
  }
  *got = std::min(unit, g_ahead.used - g_ahead.pos);
  std::copy_n(g_ahead.block + g_ahead.pos, *got, file.buffer.data());
  g_ahead.pos += *got;
  return true;
}

void Fail(TextFile& file, int code, int function, std::string_view verb) {
  SetIOFailure(code, function, verb, file.name);
}

// A failure that a host call gave: the host's own words for it go with it.
void HostFail(TextFile& file, int code, int function, std::string_view verb) {
  internal::SetHostFailure(code, function, verb, file.name);
}

// Hands the buffer of an output file to the host.
bool FlushBuffer(TextFile& file) {
  if (file.buffer_used == 0) return true;
  const std::size_t used = file.buffer_used;
  file.buffer_used = 0;
  if (file.kind == Kind::kNull) return true;
  const int code = Host().write(file.handle, file.buffer.data(), used);
  if (code != 0) {
    file.may_wait = false;
  } else {
    file.position += used;
  }
  PollCtrlBreak();
  if (code != 0) {
    HostFail(file, code, internal::kFnWrite, "writing to");
    return false;
  }
  return true;
}

// The full buffers of one file's checked lines, waiting to reach the host in one write,
// each with the check of the statement that filled it. Fixed storage: the run may end
// because memory ran out, and these are still written then.
struct Check {
  std::string_view what;
  SourceLine where;
};
constexpr std::size_t kWaitingBuffers = 512;
struct WaitingBuffers {
  const TextFile* owner = nullptr;  // null: none wait
  HostHandle handle = -1;
  std::uint64_t start = 0;  // where the first of them lands in the file
  std::size_t count = 0;
  char name[kMaxFileName + 1] = {};  // the file's name, for the failure
  Check checks[kWaitingBuffers];
  char bytes[kWaitingBuffers * kTextBufferSize];
};
WaitingBuffers g_waiting;

bool WaitsFor(const TextFile& file) {
  return g_waiting.owner == &file && g_waiting.handle == file.handle;
}

// Ends the run as the check of waiting buffer `i` would have, `code` being the failure of
// its write.
[[noreturn]] void FailWaiting(std::size_t i, int code) {
  internal::SetHostFailure(code, internal::kFnWrite, "writing to", g_waiting.name);
  CheckIO(g_waiting.checks[i].what, g_waiting.checks[i].where);
  // CheckIO returns only for a pending code of 0, which a failure never is.
  RunError(code, "writing to a report file");
}

// Keeps the full buffer of a checked line for a later write; false when this file's
// buffers cannot wait (then it is written now).
bool KeepWaiting(TextFile& file, const Check& check) {
  if (!file.may_wait || file.kind != Kind::kDisk) return false;
  if (!WaitsFor(file)) {
    internal::WriteWaitingBuffers();
    g_waiting.handle = file.handle;
    g_waiting.start = file.position;
    g_waiting.count = 0;
    const std::size_t size = std::min(file.name.size(), kMaxFileName);
    std::copy_n(file.name.data(), size, g_waiting.name);
    g_waiting.name[size] = '\0';
    g_waiting.owner = &file;
  }
  std::copy_n(file.buffer.data(), kTextBufferSize,
              g_waiting.bytes + g_waiting.count * kTextBufferSize);
  g_waiting.checks[g_waiting.count++] = check;
  file.position += kTextBufferSize;
  file.buffer_used = 0;
  if (g_waiting.count == kWaitingBuffers) internal::WriteWaitingBuffers();
  return true;
}

// Hands a full buffer on: kept waiting for a checked line of a file that allows it, else
// written (after any that wait, which came first).
bool EmitFullBuffer(TextFile& file, const Check* check) {
  if (check != nullptr && KeepWaiting(file, *check)) return true;
  internal::WriteWaitingBuffers();
  return FlushBuffer(file);
}

void OpenConsole(TextFile& file, Mode mode) {
  const HostHandle handle =
      Host().std_handle(mode == Mode::kInput ? HostStdHandle::kInput : HostStdHandle::kOutput);
  file.kind = mode == Mode::kInput ? Kind::kConsoleIn : Kind::kConsoleOut;
  file.handle = handle;
  file.buffer_used = file.buffer_pos = 0;
  file.host_eof = false;
  file.mode = handle == -1 ? Mode::kClosed : mode;
}

void OpenNull(TextFile& file, Mode mode) {
  file.kind = Kind::kNull;
  file.handle = -1;
  file.buffer_used = file.buffer_pos = 0;
  file.host_eof = true;
  file.mode = mode;
}

// Opens a device named by the path; false when the path names no device.
bool OpenDevice(TextFile& file, const ResolvedPath& path, Mode mode) {
  if (path.device == Device::kNul) {
    OpenNull(file, mode);
    return true;
  }
  if (path.device == Device::kCon) {
    OpenConsole(file, mode);
    return true;
  }
  return false;
}

// `position` is where the file stands; `regular` whether it is a regular file.
void OpenDisk(TextFile& file, HostHandle handle, Mode mode, bool regular, std::uint64_t position) {
  file.kind = Kind::kDisk;
  file.handle = handle;
  file.buffer_used = file.buffer_pos = 0;
  file.host_eof = false;
  file.mode = mode;
  file.may_wait = mode == Mode::kOutput && regular;
  file.position = position;
}

// Resolves the file's name for an open; false (with the failure left) when it fails.
bool Resolve(TextFile& file, int function, std::string_view verb, ResolvedPath* path) {
  return internal::ResolveForService(file.name, function, verb, path) == 0;
}

// Cuts an appended file at the first Ctrl-Z of its last 128 bytes and goes to its end,
// which *end receives.
int PositionForAppend(HostHandle handle, std::uint64_t* end) {
  std::uint64_t size = 0;
  if (const int code = Host().file_size(handle, &size); code != 0) return code;
  const std::uint64_t tail = std::min<std::uint64_t>(size, kTextBufferSize);
  if (tail > 0) {
    char block[kTextBufferSize];
    if (const int code = Host().seek(handle, size - tail); code != 0) return code;
    std::size_t got = 0;
    if (const int code = Host().read(handle, block, static_cast<std::size_t>(tail), &got);
        code != 0) {
      return code;
    }
    const char* stop = std::find(block, block + got, kCtrlZ);
    if (stop != block + got) {
      size = size - tail + static_cast<std::uint64_t>(stop - block);
      if (const int code = Host().truncate(handle, size); code != 0) return code;
    }
  }
  *end = size;
  return Host().seek(handle, size);
}

bool FillBuffer(TextFile& file) {
  if (file.host_eof) return false;
  file.buffer_pos = file.buffer_used = 0;
  if (file.kind == Kind::kNull) {
    file.host_eof = true;
    return false;
  }
  std::size_t got = 0;
  int code = 0;
  if (g_ahead.owner != &file || !FillFromReadAhead(file, &got)) {
    code = Host().read(file.handle, file.buffer.data(), file.buffer.size(), &got);
  }
  PollCtrlBreak();
  if (code != 0) {
    HostFail(file, code, internal::kFnRead, "reading");
    return false;
  }
  if (got == 0) {
    file.host_eof = true;
    return false;
  }
  file.buffer_used = got;
  return true;
}

// What each way of opening a text file asks of the named entry.
struct OpenRule {
  int function;
  std::string_view verb;
  Mode mode;
  HostOpenMode host_mode;
  bool must_exist;        // a missing file is 2; otherwise it is created
  bool refuse_read_only;  // read-only files are 5, for every user
  bool to_end;            // positioned for appending (after the Ctrl-Z cut)
};

constexpr OpenRule kRewrite{
    internal::kFnCreate, "creating", Mode::kOutput, HostOpenMode::kCreate, false, true, false};
constexpr OpenRule kReset{
    internal::kFnOpen, "opening", Mode::kInput, HostOpenMode::kRead, true, false, false};
constexpr OpenRule kCreateNew{internal::kFnCreateNew,
                              "creating",
                              Mode::kOutput,
                              HostOpenMode::kCreateNew,
                              false,
                              true,
                              false};
constexpr OpenRule kAppend{
    internal::kFnOpen, "appending to", Mode::kOutput, HostOpenMode::kReadWrite, true, true, true};

void OpenText(TextFile& file, const OpenRule& rule) {
  if (file.mode != Mode::kClosed) CloseFile(file);
  PollCtrlBreak();
  if (file.name.empty()) return OpenConsole(file, rule.mode);
  ResolvedPath path;
  if (!Resolve(file, rule.function, rule.verb, &path)) return;
  const bool create_new = rule.host_mode == HostOpenMode::kCreateNew;
  if (create_new && (path.exists || path.device != Device::kNone)) {
    return Fail(file, kAccessDenied, rule.function, rule.verb);
  }
  if (OpenDevice(file, path, rule.mode)) return;
  if (rule.must_exist && !path.exists) {
    return Fail(file, kFileNotFound, rule.function, rule.verb);
  }
  if (path.exists && (path.stat.is_dir || (rule.refuse_read_only && path.stat.read_only))) {
    return Fail(file, kAccessDenied, rule.function, rule.verb);
  }
  HostHandle handle = -1;
  int code = Host().open(path.host_path, rule.host_mode, &handle);
  PollCtrlBreak();
  if (code != 0) return HostFail(file, code, rule.function, rule.verb);
  std::uint64_t position = 0;
  if (rule.to_end && path.stat.is_regular) code = PositionForAppend(handle, &position);
  if (code != 0) {
    const char* reason = Host().error_text(code);
    Host().close(handle);
    return SetIOFailure(code, rule.function, rule.verb, file.name, reason);
  }
  // A file that did not exist is created regular.
  OpenDisk(file, handle, rule.mode, !path.exists || path.stat.is_regular, position);
  if (rule.mode == Mode::kOutput) internal::FollowOpened(handle, path);
  if (rule.mode == Mode::kInput && path.stat.is_regular) TakeReadAhead(file);
}

}  // namespace

namespace internal {

void WriteWaitingBuffers() {
  if (g_waiting.owner == nullptr) return;
  // Taken first: a call made from here on (the end of the run, a Ctrl-C) finds none.
  g_waiting.owner = nullptr;
  const std::size_t count = g_waiting.count;
  g_waiting.count = 0;
  if (int code = Host().write(g_waiting.handle, g_waiting.bytes, count * kTextBufferSize);
      code != 0) {
    // Written again as the 128-byte writes would have been, from where the first began;
    // the bytes the failed write did leave are rewritten with themselves.
    Host().error_text(0);
    if (Host().seek(g_waiting.handle, g_waiting.start) != 0) {
      Host().error_text(0);
      FailWaiting(0, code);
    }
    for (std::size_t i = 0; i < count; ++i) {
      code = Host().write(g_waiting.handle, g_waiting.bytes + i * kTextBufferSize, kTextBufferSize);
      if (code != 0) FailWaiting(i, code);
    }
  }
  PollCtrlBreak();
}

int SetHostFailure(int code, int dos_function, std::string_view verb, std::string_view name) {
  SetIOFailure(code, dos_function, verb, name, Host().error_text(code));
  return code;
}

int ResolveForService(std::string_view name, int dos_function, std::string_view verb,
                      ResolvedPath* path) {
  PollCtrlBreak();
  // A failure is the host's only when the host said so during the lookup.
  Host().error_text(0);
  if (const int code = ResolvePath(name, path); code != 0) {
    return SetHostFailure(code, dos_function, verb, name);
  }
  return 0;
}

}  // namespace internal

TextFile& Output() { return g_output; }

void AssignFile(TextFile& file, std::string_view name) {
  internal::WriteWaitingBuffers();
  DropReadAhead(file);
  file = TextFile();
  file.name = Cut(name, kMaxFileName);
}

void RewriteFile(TextFile& file) { OpenText(file, kRewrite); }

void ResetFile(TextFile& file) { OpenText(file, kReset); }

void AppendFile(TextFile& file) { OpenText(file, kAppend); }

void CreateNewFile(TextFile& file) { OpenText(file, kCreateNew); }

namespace {

// One output statement; `check` is that of a checked line, null for any other.
void WriteStatement(TextFile& file, std::string_view text, const Check* check) {
  if (WaitsFor(file)) {
    internal::PollCtrlBreakKeepingWaits();
  } else {
    PollCtrlBreak();
  }
  if (PendingIOCode() != 0) return;
  if (file.mode != Mode::kOutput) {
    return Fail(file, kFileNotOpenForOutput, internal::kFnWrite, "writing to");
  }
  if (file.kind == Kind::kNull) return;
  if (file.kind == Kind::kConsoleOut) {
    // Console output is shown at the end of each statement: one host write for it.
    if (text.empty()) return;
    const int code = Host().write(file.handle, text.data(), text.size());
    PollCtrlBreak();
    if (code != 0) HostFail(file, code, internal::kFnWrite, "writing to");
    return;
  }
  while (!text.empty()) {
    const std::size_t room = file.buffer.size() - file.buffer_used;
    const std::size_t take = std::min(room, text.size());
    std::copy_n(text.data(), take, file.buffer.data() + file.buffer_used);
    file.buffer_used += take;
    text.remove_prefix(take);
    if (file.buffer_used == file.buffer.size() && !EmitFullBuffer(file, check)) return;
  }
}

void WriteLineStatement(TextFile& file, std::string_view text, const Check* check) {
  if (file.kind == Kind::kConsoleOut && file.mode == Mode::kOutput) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    return WriteStatement(file, line, check);
  }
  WriteStatement(file, text, check);
  if (PendingIOCode() == 0) WriteStatement(file, "\r\n", check);
}

}  // namespace

void WriteText(TextFile& file, std::string_view text) { WriteStatement(file, text, nullptr); }

void WriteLine(TextFile& file, std::string_view text) { WriteLineStatement(file, text, nullptr); }

void WriteLineChecked(TextFile& file, std::string_view text, std::string_view what,
                      SourceLine where) {
  const Check check{what, where};
  WriteLineStatement(file, text, &check);
  CheckIO(what, where);
}

char ReadChar(TextFile& file) {
  if (AtEof(file)) return kCtrlZ;
  return file.buffer[file.buffer_pos++];
}

bool AtEof(TextFile& file) {
  PollCtrlBreak();
  if (PendingIOCode() != 0) return true;
  if (file.mode != Mode::kInput) {
    Fail(file, kFileNotOpenForInput, internal::kFnRead, "reading");
    return true;
  }
  if (file.buffer_pos == file.buffer_used && !FillBuffer(file)) return true;
  return file.buffer[file.buffer_pos] == kCtrlZ;
}

std::size_t SkipEmptyBufferedLines(TextFile& file) {
  if (file.mode != Mode::kInput) return 0;
  std::size_t lines = 0;
  std::size_t taken = file.buffer_pos;
  for (std::size_t at = file.buffer_pos; at < file.buffer_used; ++at) {
    const char c = file.buffer[at];
    if (c == '\n') {
      ++lines;
      taken = at + 1;
    } else if (c != '\r') {
      break;
    }
  }
  file.buffer_pos = taken;
  return lines;
}

bool SkipBufferedLineRest(TextFile& file) {
  if (file.mode != Mode::kInput) return false;
  bool dropped = false;
  std::size_t at = file.buffer_pos;
  // The last byte stays, so that the test after it is the one that fills the buffer.
  for (; at + 1 < file.buffer_used; ++at) {
    const char c = file.buffer[at];
    if (c == '\n' || c == kCtrlZ) break;
    dropped = dropped || c != '\r';
  }
  file.buffer_pos = at;
  return dropped;
}

void CloseFile(TextFile& file) {
  PollCtrlBreak();
  if (file.mode == Mode::kClosed) {
    return Fail(file, kFileNotOpen, internal::kFnClose, "closing");
  }
  if (file.mode == Mode::kOutput) FlushBuffer(file);
  const bool standard = file.kind == Kind::kConsoleIn || file.kind == Kind::kConsoleOut;
  if (file.kind == Kind::kDisk) {
    internal::FollowClosing(file.handle);
    const int code = Host().close(file.handle);
    if (code != 0) HostFail(file, code, internal::kFnClose, "closing");
  }
  if (!standard) file.handle = -1;
  DropReadAhead(file);
  file.mode = Mode::kClosed;
  file.buffer_used = file.buffer_pos = 0;
}

void EraseFile(TextFile& file) {
  PollCtrlBreak();
  if (file.name.empty()) return Fail(file, kFileNotFound, internal::kFnDelete, "deleting");
  ResolvedPath path;
  if (!Resolve(file, internal::kFnDelete, "deleting", &path)) return;
  if (path.device != Device::kNone) {
    return Fail(file, kAccessDenied, internal::kFnDelete, "deleting");
  }
  if (!path.exists) return Fail(file, kFileNotFound, internal::kFnDelete, "deleting");
  // Only a regular file is deleted: a device, FIFO or socket under any name is refused
  // as NUL is, since removing it would take it from every other program.
  if (!path.stat.is_regular || path.stat.read_only) {
    return Fail(file, kAccessDenied, internal::kFnDelete, "deleting");
  }
  const int code = Host().remove(path.host_path);
  if (code == 0) internal::FollowErased(path);
  PollCtrlBreak();
  if (code != 0) HostFail(file, code, internal::kFnDelete, "deleting");
}

void RenameFile(TextFile& file, std::string_view new_name) {
  PollCtrlBreak();
  ResolvedPath from;
  if (!Resolve(file, internal::kFnRename, "renaming", &from)) return;
  if (from.device != Device::kNone) {
    return Fail(file, kAccessDenied, internal::kFnRename, "renaming");
  }
  if (!from.exists) return Fail(file, kFileNotFound, internal::kFnRename, "renaming");
  ResolvedPath to;
  // A failure here names the file being renamed, as every failure of the rename does.
  Host().error_text(0);
  if (const int code = ResolvePath(new_name, &to); code != 0) {
    return HostFail(file, code, internal::kFnRename, "renaming");
  }
  if (to.exists || to.device != Device::kNone) {
    return Fail(file, kAccessDenied, internal::kFnRename, "renaming");
  }
  const int code = Host().rename(from.host_path, to.host_path);
  PollCtrlBreak();
  if (code != 0) return HostFail(file, code, internal::kFnRename, "renaming");
  file.name = Cut(new_name, kMaxFileName);
}

void SyncFile(TextFile& file) {
  PollCtrlBreak();
  if (file.mode != Mode::kOutput) {
    return Fail(file, kFileNotOpenForOutput, internal::kFnCommit, "writing to");
  }
  if (!FlushBuffer(file) || file.kind != Kind::kDisk) return;
  if (const int code = Host().sync(file.handle); code != 0) {
    HostFail(file, code, internal::kFnCommit, "writing to");
  }
}

}  // namespace dos

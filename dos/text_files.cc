// Text files with their 128-byte buffers: opening, writing, closing, erasing, over the host
// calls.
#include <algorithm>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

using host::HostCalls;
using internal::Call;
using internal::CallThen;
using internal::Check;
using internal::Frame;
using Kind = TextFile::Kind;
using Mode = TextFile::Mode;

constexpr char kCtrlZ = 0x1A;

TextFile g_output;

void Fail(TextFile& file, int code, int function, std::string_view verb) {
  internal::Refuse(code, {function, verb, file.name});
}

// Hands a full buffer on: kept waiting for a checked line of a file that allows it, else
// written (after any that wait, which came first).
bool EmitFullBuffer(TextFile& file, const Check* check) {
  if (check != nullptr && internal::KeepWaiting(file, *check)) return true;
  internal::WriteWaitingBuffers();
  return internal::FlushBuffer(file);
}

void OpenConsole(TextFile& file, Mode mode) {
  const host::HostHandle handle = internal::Ask<&HostCalls::std_handle>(
      mode == Mode::kInput ? host::HostStdHandle::kInput : host::HostStdHandle::kOutput);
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
void OpenDisk(TextFile& file, host::HostHandle handle, Mode mode, bool regular,
              std::uint64_t position) {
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
  return internal::ResolveForService({function, verb, file.name}, path) == 0;
}

// Cuts an appended file at the first Ctrl-Z of its last 128 bytes and goes to its end,
// which *end receives. A failure is that of the open of `frame`.
int PositionForAppend(const Frame& frame, host::HostHandle handle, std::uint64_t* end) {
  std::uint64_t size = 0;
  if (const int code = Call<&HostCalls::file_size>(frame, handle, &size); code != 0) return code;
  const std::uint64_t tail = std::min<std::uint64_t>(size, kTextBufferSize);
  if (tail > 0) {
    char block[kTextBufferSize];
    if (const int code = Call<&HostCalls::seek>(frame, handle, size - tail); code != 0) {
      return code;
    }
    std::size_t got = 0;
    if (const int code =
            Call<&HostCalls::read>(frame, handle, block, static_cast<std::size_t>(tail), &got);
        code != 0) {
      return code;
    }
    const char* stop = std::find(block, block + got, kCtrlZ);
    if (stop != block + got) {
      size = size - tail + static_cast<std::uint64_t>(stop - block);
      if (const int code = Call<&HostCalls::truncate>(frame, handle, size); code != 0) {
        return code;
      }
    }
  }
  *end = size;
  return Call<&HostCalls::seek>(frame, handle, size);
}

// What each way of opening a text file asks of the named entry.
struct OpenRule {
  int function;
  std::string_view verb;
  Mode mode;
  host::HostOpenMode host_mode;
  bool must_exist;        // a missing file is 2; otherwise it is created
  bool refuse_read_only;  // read-only files are 5, for every user
  bool to_end;            // positioned for appending (after the Ctrl-Z cut)
};

constexpr OpenRule kRewrite{internal::kFnCreate,
                            "creating",
                            Mode::kOutput,
                            host::HostOpenMode::kCreate,
                            false,
                            true,
                            false};
constexpr OpenRule kReset{
    internal::kFnOpen, "opening", Mode::kInput, host::HostOpenMode::kRead, true, false, false};
constexpr OpenRule kCreateNew{internal::kFnCreateNew,
                              "creating",
                              Mode::kOutput,
                              host::HostOpenMode::kCreateNew,
                              false,
                              true,
                              false};
constexpr OpenRule kAppend{internal::kFnOpen,
                           "appending to",
                           Mode::kOutput,
                           host::HostOpenMode::kReadWrite,
                           true,
                           true,
                           true};

void OpenResolved(TextFile& file, const OpenRule& rule, const ResolvedPath& path);

void OpenText(TextFile& file, const OpenRule& rule) {
  if (file.mode != Mode::kClosed) CloseFile(file);
  if (file.name.empty()) {
    internal::EnterService();
    return OpenConsole(file, rule.mode);
  }
  ResolvedPath path;
  if (!Resolve(file, rule.function, rule.verb, &path)) return;
  OpenResolved(file, rule, path);
}

// The open of the entry that the file's name resolved to.
void OpenResolved(TextFile& file, const OpenRule& rule, const ResolvedPath& path) {
  const bool create_new = rule.host_mode == host::HostOpenMode::kCreateNew;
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
  const Frame frame{rule.function, rule.verb, file.name};
  host::HostHandle handle = -1;
  if (Call<&HostCalls::open>(frame, path.host_path, rule.host_mode, &handle) != 0) return;
  std::uint64_t position = 0;
  if (rule.to_end && path.stat.is_regular && PositionForAppend(frame, handle, &position) != 0) {
    // The failure is recorded; the file is given back unopened.
    internal::Ask<&HostCalls::close>(handle);
    return;
  }
  // A file that did not exist is created regular.
  OpenDisk(file, handle, rule.mode, !path.exists || path.stat.is_regular, position);
  if (rule.mode == Mode::kOutput) internal::FollowOpened(handle, path);
  if (rule.mode == Mode::kInput && path.stat.is_regular) internal::TakeReadAhead(file);
}

// Copies `bytes` into the file's buffer; each buffer they fill is handed to `full`, which
// empties it, or returns false to stop the copy.
template <typename Full>
void PutBytes(TextFile& file, std::string_view bytes, Full full) {
  while (!bytes.empty()) {
    const std::size_t take = std::min(file.buffer.size() - file.buffer_used, bytes.size());
    std::copy_n(bytes.data(), take, file.buffer.data() + file.buffer_used);
    file.buffer_used += take;
    bytes.remove_prefix(take);
    if (file.buffer_used == file.buffer.size() && !full()) return;
  }
}

// One output statement; `check` is that of a checked line, null for any other.
void WriteStatement(TextFile& file, std::string_view text, const Check* check) {
  if (internal::WaitsFor(file)) {
    internal::EnterServiceKeepingWaits();
  } else {
    internal::EnterService();
  }
  if (PendingIOCode() != 0) return;
  if (file.mode != Mode::kOutput) {
    return Fail(file, kFileNotOpenForOutput, internal::kFnWrite, "writing to");
  }
  if (file.kind == Kind::kNull) return;
  if (file.kind == Kind::kConsoleOut) {
    // Console output is shown at the end of each statement: one host write for it.
    if (text.empty()) return;
    Call<&HostCalls::write>(Frame{internal::kFnWrite, "writing to", file.name}, file.handle,
                            text.data(), text.size());
    return;
  }
  PutBytes(file, text, [&] { return EmitFullBuffer(file, check); });
}

// A checked line that may go into the file's buffer whole, its full buffers kept waiting:
// a disk file whose buffers may wait, while no failure is pending and no other file's
// buffers wait.
bool LineMayWaitWhole(const TextFile& file) {
  return file.kind == Kind::kDisk && file.mode == Mode::kOutput && file.may_wait &&
         PendingIOCode() == 0 && internal::NoneWaitButFor(file);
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

namespace internal {

bool FlushBuffer(TextFile& file) {
  if (file.buffer_used == 0) return true;
  const std::size_t used = file.buffer_used;
  file.buffer_used = 0;
  if (file.kind == Kind::kNull) return true;
  // Where the file stands is known before a Ctrl-C may end the run.
  const auto settle = [&](int code) {
    if (code != 0) {
      file.may_wait = false;
    } else {
      file.position += used;
    }
  };
  return CallThen<&HostCalls::write>(Frame{kFnWrite, "writing to", file.name}, settle, file.handle,
                                     file.buffer.data(), used) == 0;
}

}  // namespace internal

TextFile& Output() { return g_output; }

void AssignFile(TextFile& file, std::string_view name) {
  internal::WriteWaitingBuffers();
  internal::DropReadAhead(file);
  file = TextFile();
  file.name = Cut(name, kMaxFileName);
}

void RewriteFile(TextFile& file) { OpenText(file, kRewrite); }

void ResetFile(TextFile& file) { OpenText(file, kReset); }

void ResetFile(TextFile& file, const FoundFile& found) {
  if (found.host_path.empty() || file.name.empty()) return OpenText(file, kReset);
  if (file.mode != Mode::kClosed) CloseFile(file);
  internal::EnterService();
  ResolvedPath path;
  path.exists = true;
  path.host_path = found.host_path;
  path.stat.is_regular = found.regular;
  OpenResolved(file, kReset, path);
}

void AppendFile(TextFile& file) { OpenText(file, kAppend); }

void CreateNewFile(TextFile& file) { OpenText(file, kCreateNew); }

void WriteText(TextFile& file, std::string_view text) { WriteStatement(file, text, nullptr); }

void WriteLine(TextFile& file, std::string_view text) { WriteLineStatement(file, text, nullptr); }

void WriteLineChecked(TextFile& file, std::string_view text, std::string_view what,
                      SourceLine where) {
  const Check check{what, where};
  // The two statements are then their Ctrl-C checks and their copies into the buffer, and
  // the check after them finds nothing: a failed write of the waiting buffers ends the run
  // in KeepWaiting, as the check of the line that filled the first of them. A report line
  // so takes 161 instructions against 310 (callgrind; bench/README.md), about 12 % of a
  // listing's user time.
  if (LineMayWaitWhole(file)) {
    const auto keep = [&] {
      internal::KeepWaiting(file, check);
      return true;
    };
    internal::EnterServiceKeepingWaits();
    PutBytes(file, text, keep);
    internal::EnterServiceKeepingWaits();
    PutBytes(file, "\r\n", keep);
    return;
  }
  WriteLineStatement(file, text, &check);
  CheckIO(what, where);
}

void CloseFile(TextFile& file) {
  internal::EnterService();
  if (file.mode == Mode::kClosed) {
    return Fail(file, kFileNotOpen, internal::kFnClose, "closing");
  }
  if (file.mode == Mode::kOutput) internal::FlushBuffer(file);
  const host::HostHandle handle = file.handle;
  // The file is closed, as far as the run knows, before a Ctrl-C may end it: the end of
  // the run then never closes its handle a second time.
  const auto settle = [&](int) {
    const bool standard = file.kind == Kind::kConsoleIn || file.kind == Kind::kConsoleOut;
    if (!standard) file.handle = -1;
    internal::DropReadAhead(file);
    file.mode = Mode::kClosed;
    file.buffer_used = file.buffer_pos = 0;
  };
  if (file.kind != Kind::kDisk) return settle(0);
  internal::FollowClosing(handle);
  CallThen<&HostCalls::close>(Frame{internal::kFnClose, "closing", file.name}, settle, handle);
}

void EraseFile(TextFile& file) {
  if (file.name.empty()) {
    internal::EnterService();
    return Fail(file, kFileNotFound, internal::kFnDelete, "deleting");
  }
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
  const bool followed = internal::ErasesFollowed(path);
  CallThen<&HostCalls::remove>(
      Frame{internal::kFnDelete, "deleting", file.name},
      [&](int code) {
        if (code == 0) internal::FollowErased(path, followed);
      },
      path.host_path);
}

void SyncFile(TextFile& file) {
  internal::EnterService();
  if (file.mode != Mode::kOutput) {
    return Fail(file, kFileNotOpenForOutput, internal::kFnCommit, "writing to");
  }
  if (!internal::FlushBuffer(file) || file.kind != Kind::kDisk) return;
  Call<&HostCalls::sync>(Frame{internal::kFnCommit, "writing to", file.name}, file.handle);
}

}  // namespace dos

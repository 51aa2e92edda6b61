// Reading a text file: the 128-byte buffer filled from the host, through large blocks for
// a regular file, and the tests and takes of what it holds.
#include <algorithm>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

using Kind = TextFile::Kind;
using Mode = TextFile::Mode;

constexpr char kCtrlZ = 0x1A;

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
      if (internal::PassOver<&host::HostCalls::read>(file.handle, g_ahead.block + g_ahead.used,
                                                     kReadAhead - g_ahead.used, &more) != 0) {
        internal::DropReadAhead(file);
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

}  // namespace

namespace internal {

void TakeReadAhead(const TextFile& file) {
  if (g_ahead.owner != nullptr) return;
  g_ahead.owner = &file;
  g_ahead.pos = g_ahead.used = 0;
  g_ahead.at_end = false;
}

void DropReadAhead(const TextFile& file) {
  if (g_ahead.owner == &file) g_ahead.owner = nullptr;
}

bool FillBuffer(TextFile& file) {
  if (file.host_eof) return false;
  file.buffer_pos = file.buffer_used = 0;
  if (file.kind == Kind::kNull) {
    file.host_eof = true;
    return false;
  }
  std::size_t got = 0;
  if ((g_ahead.owner != &file || !FillFromReadAhead(file, &got)) &&
      Call<&host::HostCalls::read>(Frame{kFnRead, "reading", file.name}, file.handle,
                                   file.buffer.data(), file.buffer.size(), &got) != 0) {
    return false;
  }
  if (got == 0) {
    file.host_eof = true;
    return false;
  }
  file.buffer_used = got;
  if (file.hash != nullptr) file.hash->Add(file.buffer.data(), got);
  return true;
}

}  // namespace internal

bool HashRestOf(TextFile& file) {
  if (file.hash == nullptr || file.mode != Mode::kInput || file.kind != Kind::kDisk) return false;
  // These reads are no reads of the DOS tool's, which stopped at the Ctrl-Z: their failure
  // is forgotten, never pending.
  while (!file.host_eof) {
    file.buffer_pos = file.buffer_used = 0;
    std::size_t got = 0;
    if (g_ahead.owner != &file || !FillFromReadAhead(file, &got)) {
      if (internal::PassOver<&host::HostCalls::read>(file.handle, file.buffer.data(),
                                                     file.buffer.size(), &got) != 0) {
        return false;
      }
    }
    file.host_eof = got == 0;
    file.buffer_used = got;
    file.hash->Add(file.buffer.data(), got);
  }
  return true;
}

char ReadChar(TextFile& file) {
  if (AtEof(file)) return kCtrlZ;
  return file.buffer[file.buffer_pos++];
}

bool AtEof(TextFile& file) {
  internal::EnterService();
  if (PendingIOCode() != 0) return true;
  if (file.mode != Mode::kInput) {
    internal::Refuse(kFileNotOpenForInput, {internal::kFnRead, "reading", file.name});
    return true;
  }
  if (file.buffer_pos == file.buffer_used && !internal::FillBuffer(file)) return true;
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

}  // namespace dos

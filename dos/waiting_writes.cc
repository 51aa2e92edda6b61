// The full buffers of one file's checked lines (WriteLineChecked), waiting to reach the
// host in one write, each with the check of the statement that filled it.
#include <algorithm>

#include "dos/dos.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

// Fixed storage: the run may end because memory ran out, and these are still written then.
constexpr std::size_t kWaitingBuffers = 512;
struct WaitingBuffers {
  const TextFile* owner = nullptr;  // null: none wait
  host::HostHandle handle = -1;
  std::uint64_t start = 0;  // where the first of them lands in the file
  std::size_t count = 0;
  char name[kMaxFileName + 1] = {};  // the file's name, for the failure
  internal::Check checks[kWaitingBuffers];
  char bytes[kWaitingBuffers * kTextBufferSize];
};
WaitingBuffers g_waiting;

// Ends the run as the check of waiting buffer `i` would have, `code` being the failure of
// its write.
[[noreturn]] void FailWaiting(std::size_t i, int code) {
  internal::RecordHostFailure(code, {internal::kFnWrite, "writing to", g_waiting.name});
  CheckIO(g_waiting.checks[i].what, g_waiting.checks[i].where);
  // CheckIO returns only for a pending code of 0, which a failure never is.
  RunError(code, "writing to a report file");
}

}  // namespace

namespace internal {

bool WaitsFor(const TextFile& file) {
  return g_waiting.owner == &file && g_waiting.handle == file.handle;
}

bool NoneWaitButFor(const TextFile& file) { return g_waiting.owner == nullptr || WaitsFor(file); }

bool KeepWaiting(TextFile& file, const Check& check) {
  if (!file.may_wait || file.kind != TextFile::Kind::kDisk) return false;
  if (!WaitsFor(file)) {
    WriteWaitingBuffers();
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
  if (g_waiting.count == kWaitingBuffers) WriteWaitingBuffers();
  return true;
}

void WriteWaitingBuffers() {
  if (g_waiting.owner == nullptr) return;
  // Taken first: a call made from here on (the end of the run, a Ctrl-C) finds none.
  g_waiting.owner = nullptr;
  const std::size_t count = g_waiting.count;
  g_waiting.count = 0;
  // No Ctrl-C check between these writes: as far as DOS is concerned the buffers were
  // written at the statements that filled them, all before any check to come.
  if (int code =
          Ask<&host::HostCalls::write>(g_waiting.handle, g_waiting.bytes, count * kTextBufferSize);
      code != 0) {
    // Written again as the 128-byte writes would have been, from where the first began;
    // the bytes the failed write did leave are rewritten with themselves.
    ForgetHostError();
    if (Ask<&host::HostCalls::seek>(g_waiting.handle, g_waiting.start) != 0) {
      ForgetHostError();
      FailWaiting(0, code);
    }
    for (std::size_t i = 0; i < count; ++i) {
      code = Ask<&host::HostCalls::write>(g_waiting.handle, g_waiting.bytes + i * kTextBufferSize,
                                          kTextBufferSize);
      if (code != 0) FailWaiting(i, code);
    }
  }
  // None wait now: only the Ctrl-C check is left.
  EnterServiceKeepingWaits();
}

}  // namespace internal
}  // namespace dos

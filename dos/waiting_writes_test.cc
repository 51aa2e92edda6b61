// The checked lines of a report whose full buffers wait and reach the host together, held
// against the same statements written as plain lines each followed by its check, whose
// buffers reach the host one by one: on a disk that fills up at any byte, with a Ctrl-C
// at any line, the run must end with the same code, the same standard output and the same
// report. Each run is a process of its own (the end of a run ends it), over a host held in
// memory; it gives what it left on its standard error for the comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "testing/memory_host.h"

namespace dos {
namespace {

using testing::MemoryHost;

constexpr std::string_view kReport = "report file";
constexpr int kLines = 2600;  // about 80 KiB: more than the buffers that can wait at once

enum class Way { kPlainLines, kCheckedLines };

MemoryHost* g_host = nullptr;
HostCalls g_memory;
// How a write that goes past the room fails.
enum class Failure {
  kFull,     // it writes what fits, as a full disk does (101)
  kRefused,  // it writes nothing, as a device error does (160)
};

std::size_t g_room = 0;  // the bytes of a file the disk takes
Failure g_failure = Failure::kFull;
std::size_t g_file_writes = 0;

int WriteWithRoom(HostHandle handle, const char* data, std::size_t size) {
  if (handle == MemoryHost::kConsoleHandle) return g_memory.write(handle, data, size);
  ++g_file_writes;
  const std::size_t at =
      g_host->handles[static_cast<std::size_t>(handle - MemoryHost::kFirstHandle)]->pos;
  const std::size_t fits = at >= g_room ? 0 : std::min(size, g_room - at);
  if (fits == size) return g_memory.write(handle, data, size);
  if (g_failure == Failure::kRefused) return kWriteFault;
  if (fits > 0 && g_memory.write(handle, data, fits) != 0) return kGeneralFailure;
  return kDiskWriteError;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

// What the run left, on the standard error of its process: the code, the standard output
// and the report, and apart from them the count of the file's host writes.
[[noreturn]] void ShowAndExit(int status) {
  const std::string* report = g_host->File("REPORT.TXT");
  const std::string shown = "[code " + std::to_string(status) + " stdout " + Hex(g_host->console) +
                            " report " + Hex(report != nullptr ? *report : "") + "]" + " writes " +
                            std::to_string(g_file_writes) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  std::_Exit(status);
}

std::string LineOf(int i) {
  return std::string(static_cast<std::size_t>(1 + i * 7 % 60), static_cast<char>('a' + i % 26));
}

// A report of kLines lines from two statements in turn, a search stepped between them, one
// console line a third of the way; Ctrl-C is recorded after line `ctrl_c_after` (negative:
// never).
[[noreturn]] void Run(Way way, Failure failure, std::size_t room, int ctrl_c_after) {
  static MemoryHost host;
  testing::InstallMemoryHost(&host);
  g_host = &host;
  g_memory = Host();
  g_room = room;
  g_failure = failure;
  Host().write = WriteWithRoom;
  Host().exit_process = ShowAndExit;
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) host.PutFile(name, "ab");
  AssignFile(Output(), "");
  RewriteFile(Output());
  TextFile report;
  AssignFile(report, "REPORT.TXT");
  RewriteFile(report);
  CheckIO(kReport, SourceLine{1});
  SearchRec search;
  (void)FindFirst("*.DAT", kAttrAnyFile, search);
  for (int i = 0; i < kLines; ++i) {
    const SourceLine statement{i % 2 == 0 ? 2u : 5u};
    if (way == Way::kCheckedLines) {
      WriteLineChecked(report, LineOf(i), kReport, statement);
    } else {
      WriteLine(report, LineOf(i));
      CheckIO(kReport, statement);
    }
    (void)FindNext(search);
    if (i == kLines / 3) {
      WriteLine(Output(), "a third of the lines");
      CheckIO("standard output", SourceLine{3});
    }
    if (i == ctrl_c_after) RecordCtrlBreak();
  }
  CloseFile(report);
  CheckIO(kReport, SourceLine{4});
  Halt(0);
}

struct Outcome {
  std::string left;  // code, standard output and report
  std::size_t writes = 0;
};

// Takes the standard error of the run's process, which must show what the run left.
class Shown : public ::testing::MatcherInterface<const std::string&> {
 public:
  explicit Shown(std::string* out) : out_(out) {}
  bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override {
    *out_ = text;
    return text.find("[code ") != std::string::npos;
  }
  void DescribeTo(std::ostream* os) const override { *os << "shows what the run left"; }

 private:
  std::string* out_;
};

Outcome OutcomeOf(Way way, Failure failure, std::size_t room, int ctrl_c_after) {
  std::string err;
  const auto documented = [](int status) {
#ifdef WIFEXITED
    if (!WIFEXITED(status)) return false;
    status = WEXITSTATUS(status);
#endif
    return status == 0 || status == kDiskWriteError || status == kWriteFault ||
           status == kCtrlBreakCode;
  };
  EXPECT_EXIT(Run(way, failure, room, ctrl_c_after), documented,
              ::testing::MakeMatcher(new Shown(&err)));
  Outcome outcome;
  const std::size_t end = err.rfind(']');
  if (end == std::string::npos) return outcome;
  const std::size_t begin = err.rfind('[', end);
  outcome.left = err.substr(begin, end + 1 - begin);
  outcome.writes = std::strtoul(err.c_str() + end + sizeof " writes", nullptr, 10);
  return outcome;
}

std::size_t ReportSize() {
  std::size_t size = 0;
  for (int i = 0; i < kLines; ++i) size += LineOf(i).size() + 2;
  return size;
}

TEST(WaitingWritesTest, EndAsTheBufferedWritesOnAFullDiskAndOnCtrlC) {
  const std::size_t size = ReportSize();
  const std::size_t full = size / kTextBufferSize;  // buffers written before the close
  std::vector<std::size_t> rooms = {size, size + 1, size - 1, static_cast<std::size_t>(-1)};
  for (const std::size_t buffer :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{300}, std::size_t{511},
        std::size_t{512}, std::size_t{513}, full - 1, full}) {
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{127}}) {
      rooms.push_back(buffer * kTextBufferSize + offset);
    }
  }
  for (const Failure failure : {Failure::kFull, Failure::kRefused}) {
    for (const int ctrl_c_after : {-1, 40, kLines / 2, kLines - 1}) {
      for (const std::size_t room : rooms) {
        if (room > size + 1 && ctrl_c_after != -1) continue;
        const Outcome plain = OutcomeOf(Way::kPlainLines, failure, room, ctrl_c_after);
        const Outcome checked = OutcomeOf(Way::kCheckedLines, failure, room, ctrl_c_after);
        EXPECT_EQ(checked.left, plain.left) << "room " << room << ", Ctrl-C after " << ctrl_c_after
                                            << ", failure " << static_cast<int>(failure);
      }
    }
  }
}

TEST(WaitingWritesTest, CheckedLinesReachTheHostInLargeWrites) {
  const std::size_t none = static_cast<std::size_t>(-1);
  const Outcome plain = OutcomeOf(Way::kPlainLines, Failure::kFull, none, -1);
  const Outcome checked = OutcomeOf(Way::kCheckedLines, Failure::kFull, none, -1);
  EXPECT_EQ(checked.left, plain.left);
  const std::size_t size = ReportSize();
  EXPECT_EQ(plain.writes, size / kTextBufferSize + 1);
  // The search and the console line write what waits; 512 buffers go at most in one write.
  EXPECT_LE(checked.writes, 4 + size / (512 * kTextBufferSize) + 1);
}

}  // namespace
}  // namespace dos

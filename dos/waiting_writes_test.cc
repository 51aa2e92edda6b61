// The checked lines of a report whose full buffers wait and reach the host together, held
// against the same statements written as plain lines each followed by its check, whose
// buffers reach the host one by one: on a disk that fills up or refuses a write at any
// byte, with a Ctrl-C at any line, the run must end with the same code, the same standard
// output and the same report. The runs are over a host held in memory, whose end of a run
// throws; those with a Ctrl-C run each in a process of its own, which shows what it left
// on its standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "testing/memory_host.h"
#include "testing/test_support.h"

namespace dos {
namespace {

using testing::MemoryHost;

constexpr std::string_view kReport = "report file";
constexpr int kLines = 2600;  // about 80 KiB: more than the buffers that can wait at once

enum class Way { kPlainLines, kCheckedLines };

MemoryHost* g_host = nullptr;
host::HostCalls g_memory;
// How a write that goes past the room fails.
enum class Failure {
  kFull,     // it writes what fits, as a full disk does (101)
  kRefused,  // it writes nothing, as a device error does (160)
};

std::size_t g_room = 0;  // the bytes of a file the disk takes
Failure g_failure = Failure::kFull;
std::size_t g_file_writes = 0;

int WriteWithRoom(host::HostHandle handle, const char* data, std::size_t size) {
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

std::string LineOf(int i) {
  return std::string(static_cast<std::size_t>(1 + i * 7 % 60), static_cast<char>('a' + i % 26));
}

// A report of kLines lines from two statements in turn, a search stepped between them, one
// console line a third of the way; Ctrl-C is recorded after line `ctrl_c_after` (negative:
// never).
void Run(Way way, Failure failure, std::size_t room, int ctrl_c_after) {
  static MemoryHost host;
  testing::InstallMemoryHost(&host);
  g_host = &host;
  g_memory = host::Host();
  g_room = room;
  g_failure = failure;
  g_file_writes = 0;
  host::Host().write = WriteWithRoom;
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
    if (i == ctrl_c_after) host::RecordCtrlBreak();
  }
  CloseFile(report);
  CheckIO(kReport, SourceLine{4});
  Halt(0);
}

// What a run left: its code, the standard output and the report, and apart from them the
// count of the report's host writes.
struct Outcome {
  std::string left;
  std::size_t writes = 0;
};

Outcome Left(int status) {
  const std::string* report = g_host->File("REPORT.TXT");
  return {"[code " + std::to_string(status) + " stdout " + Hex(g_host->console) + " report " +
              Hex(report != nullptr ? *report : "") + "]",
          g_file_writes};
}

// The run in this process: the memory host's end of a run throws. (The termination's own
// flag stays set afterwards, so that a Ctrl-C no longer stops a later run here.)
Outcome RunHere(Way way, Failure failure, std::size_t room) {
  try {
    Run(way, failure, room, -1);
  } catch (const testing::ProcessExit& exit) {
    return Left(exit.status);
  }
  return {};
}

// The run in a process of its own, which shows what it left on its standard error.
[[noreturn]] void RunAndShow(Way way, Failure failure, std::size_t room, int ctrl_c_after) {
  int status = 99;  // a run that did not end
  try {
    Run(way, failure, room, ctrl_c_after);
  } catch (const testing::ProcessExit& exit) {
    status = exit.status;
  }
  const std::string shown = Left(status).left + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  std::_Exit(status);
}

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

std::string LeftInAProcess(Way way, Failure failure, std::size_t room, int ctrl_c_after) {
  std::string err;
  const auto documented = [](int status) {
#ifdef WIFEXITED
    if (!WIFEXITED(status)) return false;
    status = WEXITSTATUS(status);
#endif
    return status == 0 || status == kDiskWriteError || status == kWriteFault ||
           status == kCtrlBreakCode;
  };
  EXPECT_EXIT(RunAndShow(way, failure, room, ctrl_c_after), documented,
              ::testing::MakeMatcher(new Shown(&err)));
  const std::size_t end = err.rfind(']');
  const std::size_t begin = err.rfind('[', end);
  return end == std::string::npos || begin == std::string::npos
             ? std::string()
             : err.substr(begin, end + 1 - begin);
}

std::size_t ReportSize() {
  std::size_t size = 0;
  for (int i = 0; i < kLines; ++i) size += LineOf(i).size() + 2;
  return size;
}

// Every run puts the memory host in place; the host's own table comes back after each case.
class WaitingWritesTest : public ::testing::Test {
 protected:
  void TearDown() override { host::Host() = host::DefaultHostCalls(); }
};

// The rooms that show the most: the first buffers, the ends of one larger write, the last
// whole buffers and the close's part, each full, one byte into it and one byte short.
std::vector<std::size_t> Rooms() {
  const std::size_t size = ReportSize();
  const std::size_t whole = size / kTextBufferSize;
  std::vector<std::size_t> rooms = {size, size + 1, size - 1, static_cast<std::size_t>(-1)};
  for (const std::size_t buffer :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{300}, std::size_t{511},
        std::size_t{512}, std::size_t{513}, whole - 1, whole}) {
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{127}}) {
      rooms.push_back(buffer * kTextBufferSize + offset);
    }
  }
  return rooms;
}

TEST_F(WaitingWritesTest, EndAsTheBufferedWritesOnAFullDisk) {
  for (const Failure failure : {Failure::kFull, Failure::kRefused}) {
    for (const std::size_t room : Rooms()) {
      const Outcome plain = RunHere(Way::kPlainLines, failure, room);
      const Outcome checked = RunHere(Way::kCheckedLines, failure, room);
      ASSERT_FALSE(plain.left.empty());
      EXPECT_EQ(checked.left, plain.left)
          << "room " << room << ", failure " << static_cast<int>(failure);
    }
  }
}

// Ctrl-C ends the run at the next statement: the waiting buffers are written first, as the
// plain lines wrote them at theirs; on a full disk the failure that came first ends it.
TEST_F(WaitingWritesTest, EndAsTheBufferedWritesOnCtrlC) {
  testing::UseFreshProcessForDeathTests();  // each run in a fresh process
  const std::size_t size = ReportSize();
  for (const int ctrl_c_after : {40, kLines / 2, kLines - 1}) {
    for (const std::size_t room : {size + 1, size / 2, std::size_t{1000}}) {
      const std::string plain =
          LeftInAProcess(Way::kPlainLines, Failure::kFull, room, ctrl_c_after);
      const std::string checked =
          LeftInAProcess(Way::kCheckedLines, Failure::kFull, room, ctrl_c_after);
      EXPECT_EQ(checked, plain) << "room " << room << ", Ctrl-C after " << ctrl_c_after;
    }
  }
}

TEST_F(WaitingWritesTest, CheckedLinesReachTheHostInLargeWrites) {
  const std::size_t none = static_cast<std::size_t>(-1);
  const Outcome plain = RunHere(Way::kPlainLines, Failure::kFull, none);
  const Outcome checked = RunHere(Way::kCheckedLines, Failure::kFull, none);
  EXPECT_EQ(checked.left, plain.left);
  const std::size_t size = ReportSize();
  EXPECT_EQ(plain.writes, size / kTextBufferSize + 1);
  // The search and the console line write what waits; 512 buffers go at most in one write.
  EXPECT_LE(checked.writes, 4 + size / (512 * kTextBufferSize) + 1);
}

}  // namespace
}  // namespace dos

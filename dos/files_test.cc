/*
 * Drives the text-file calls on files in a scratch directory, then checks the code they leave and
 * the bytes on the disk. To watch or provoke the host, a test puts its own function into the
 * `Host()` table, which records, alters or fails the call and may pass it on to
 * `DefaultHostCalls()`. These functions capture nothing, so they share counters and settings with
 * the tests through globals or a static, set before the calls begin. A failure stays pending, and
 * stops later writes, until `IOResult` returns and clears it, so where `IOResult` is called
 * matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dos/dos.h"
#include "dos/save_files.h"
#include "host/host.h"
#include "testing/test_support.h"

namespace dos {
namespace {

using testing::MakeReadOnly;
using testing::ReadBytes;
using testing::WriteBytes;

class FilesTest : public testing::ScratchDirTest {
 protected:
  // The pending code outlives a test's files; reading it here keeps a failed test from handing its
  // code to the next one.
  void TearDown() override {
    IOResult();
    testing::ScratchDirTest::TearDown();
  }
};

// Records the size of every host write, and fails the Nth one when asked.
std::vector<std::size_t> g_writes;
// Counted from 1; -1 matches no write.
int g_fail_write_at = -1;
int g_fail_code = 0;
// The size is recorded before the failure is decided, so a failed attempt counts too, though none
// of its bytes reach the disk.
int RecordingWrite(host::HostHandle handle, const char* data, std::size_t size) {
  g_writes.push_back(size);
  if (static_cast<int>(g_writes.size()) == g_fail_write_at) return g_fail_code;
  return host::DefaultHostCalls().write(handle, data, size);
}

TEST_F(FilesTest, DiskOutputReachesTheHostIn128ByteBlocks) {
  g_writes.clear();
  g_fail_write_at = -1;
  host::Host().write = RecordingWrite;
  TextFile file;
  AssignFile(file, "out.txt");
  RewriteFile(file);
  ASSERT_EQ(IOResult(), 0);
  const std::string line(60, 'x');
  // `WriteLine` adds CR LF to the 60 characters. Two lines leave 124 bytes waiting; the third
  // fills the buffer with 4 more and leaves 58. The fifth fills it again and leaves 54, which stay
  // in the buffer until the close.
  for (int i = 0; i < 5; ++i) WriteLine(file, line);  // 5 * 62 = 310 bytes
  EXPECT_EQ(g_writes, (std::vector<std::size_t>{128, 128}));
  CloseFile(file);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(g_writes, (std::vector<std::size_t>{128, 128, 54}));
  EXPECT_EQ(ReadBytes("out.txt").size(), 310u);
}

TEST_F(FilesTest, FailedWriteLeavesItsCodeAndStopsLaterWrites) {
  g_writes.clear();
  g_fail_write_at = 1;
  g_fail_code = kDiskWriteError;
  host::Host().write = RecordingWrite;
  TextFile file;
  AssignFile(file, "out.txt");
  RewriteFile(file);
  // The first 128 bytes fill the buffer and its write fails; the statement returns there and the
  // other 72 are never buffered. `FlushBuffer` marks the buffer empty before it writes, so the
  // close below has nothing to hand on.
  WriteText(file, std::string(200, 'a'));
  EXPECT_EQ(PendingIOCode(), kDiskWriteError);
  WriteText(file, std::string(200, 'b'));  // does nothing while the code is pending
  EXPECT_EQ(g_writes.size(), 1u);
  CloseFile(file);  // closing still runs; the failed block is not written again
  EXPECT_EQ(IOResult(), kDiskWriteError);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(g_writes.size(), 1u);
}

TEST_F(FilesTest, OperationsOnAFileNotOpen) {
  TextFile file;
  AssignFile(file, "x.txt");
  WriteText(file, "a");
  EXPECT_EQ(IOResult(), kFileNotOpenForOutput);
  CloseFile(file);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  // A failure also counts as the end of the file, so a loop on `AtEof` stops; only the pending
  // code tells the two apart.
  EXPECT_TRUE(AtEof(file));
  EXPECT_EQ(IOResult(), kFileNotOpenForInput);
  // `ReadChar` asks `AtEof` first, so on a failure it gives Ctrl-Z and leaves the same code.
  EXPECT_EQ(ReadChar(file), '\x1A');
  EXPECT_EQ(IOResult(), kFileNotOpenForInput);
}

TEST_F(FilesTest, ReadingStopsBeforeCtrlZWithoutConsumingIt) {
  // The literal is split because a hex escape takes every hex digit that follows: `\x1Ac` would be
  // one escape, not Ctrl-Z and a "c". The 200 characters put the Ctrl-Z in the second 128-byte
  // buffer.
  WriteBytes("in.txt", std::string(200, 'a') + "b\x1A" + "c");
  TextFile file;
  AssignFile(file, "IN.TXT");
  ResetFile(file);
  ASSERT_EQ(IOResult(), 0);
  std::string read;
  while (!AtEof(file)) read += ReadChar(file);
  EXPECT_EQ(read, std::string(200, 'a') + "b");
  // Still at the end: neither `AtEof` nor `ReadChar` moves past the Ctrl-Z, so the "c" after it is
  // never delivered.
  EXPECT_TRUE(AtEof(file));
  EXPECT_EQ(ReadChar(file), '\x1A');
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(FilesTest, AppendCutsAtCtrlZInTheLastBlock) {
  const std::string head(300, 'h');
  // The file has 310 bytes, so its last 128 start at 182. The first Ctrl-Z is at 304, index 122 of
  // that block, and the cut there removes both Ctrl-Z and "junk".
  WriteBytes("log.txt", head + "tail\x1A\x1Ajunk");
  TextFile file;
  AssignFile(file, "log.txt");
  AppendFile(file);
  ASSERT_EQ(IOResult(), 0);
  WriteLine(file, "more");
  CloseFile(file);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadBytes("log.txt"), head + "tailmore\r\n");
}

TEST_F(FilesTest, OpeningFailuresGiveDosCodes) {
  WriteBytes("ro.txt", "keep");
  MakeReadOnly("ro.txt");
  std::filesystem::create_directory("adir");
  // The empty name is tried only with `EraseFile`, since the opening calls take it as the console.
  // `RewriteFile` creates a missing file, so its "file not found" for `*.txt` comes from resolving
  // the name.
  const struct {
    const char* name;
    void (*open)(TextFile&);
    int code;
  } cases[] = {
      {"ro.txt", RewriteFile, kAccessDenied},
      {"ro.txt", AppendFile, kAccessDenied},
      {"ro.txt", EraseFile, kAccessDenied},
      {"adir", RewriteFile, kAccessDenied},
      {"adir", ResetFile, kAccessDenied},
      {"missing.txt", ResetFile, kFileNotFound},
      {"missing.txt", AppendFile, kFileNotFound},
      {"missing.txt", EraseFile, kFileNotFound},
      {"nodir\\a.txt", RewriteFile, kPathNotFound},
      {"", EraseFile, kFileNotFound},
      {"nul", EraseFile, kAccessDenied},
      {"*.txt", RewriteFile, kFileNotFound},
  };
  for (const auto& c : cases) {
    TextFile file;
    AssignFile(file, c.name);
    c.open(file);
    EXPECT_EQ(IOResult(), c.code) << c.name;
  }
  // The refusal comes before the host's open, which for a rewrite would have emptied the file.
  EXPECT_EQ(ReadBytes("ro.txt"), "keep");
}

// An entry that is neither a regular file nor a folder (a device, FIFO or socket, under any
// name) is refused as NUL is, and the host is never asked to remove it.
TEST_F(FilesTest, OnlyRegularFilesAreDeleted) {
  WriteBytes("special", "");
  WriteBytes("plain.txt", "");
  host::Host().stat = [](const std::string& path, host::HostStat* out) {
    const int code = host::DefaultHostCalls().stat(path, out);
    if (code == 0 && path.ends_with("special")) {
      out->is_regular = false;
      out->system = true;
    }
    return code;
  };
  // Static so that the lambda, which captures nothing, can reach it; set to 0 separately because a
  // static is initialised only once, even if the test runs again.
  static int removed;
  removed = 0;
  host::Host().remove = [](const std::string& path) {
    ++removed;
    return host::DefaultHostCalls().remove(path);
  };
  TextFile file;
  AssignFile(file, "special");
  EraseFile(file);
  EXPECT_EQ(IOResult(), kAccessDenied);
  EXPECT_EQ(removed, 0);
  EXPECT_TRUE(std::filesystem::exists(dir() / "special"));
  // The counterpart: a regular file does reach the replaced `remove`, which shows that the 0 above
  // was a refusal and not a call that went uncounted.
  AssignFile(file, "plain.txt");
  EraseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(removed, 1);
}

TEST_F(FilesTest, CreateEmptiesTheEntryFoundInAnyCase) {
  WriteBytes("REPORT.TXT", "old content");
  TextFile file;
  AssignFile(file, "report.txt");
  RewriteFile(file);
  WriteLine(file, "new");
  CloseFile(file);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadBytes("REPORT.TXT"), "new\r\n");
  // On a file system that ignores case both names exist for one file, so existence alone proves
  // nothing. This fails only when the two names are separate entries.
  EXPECT_FALSE(std::filesystem::exists(dir() / "report.txt") &&
               std::filesystem::exists(dir() / "REPORT.TXT") &&
               !std::filesystem::equivalent(dir() / "report.txt", dir() / "REPORT.TXT"));
}

TEST_F(FilesTest, NulDiscardsAndReadsAsEmpty) {
  TextFile file;
  AssignFile(file, "NUL.TXT");
  // The extension does not matter: the name still resolves to the NUL device, which is opened
  // without a host call that would create a file.
  RewriteFile(file);
  WriteLine(file, "gone");
  CloseFile(file);
  ResetFile(file);
  // `OpenNull` sets `host_eof`, so the first test for the end is already true.
  EXPECT_TRUE(AtEof(file));
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir()));
}

TEST_F(FilesTest, RenameNeverReplaces) {
  WriteBytes("a.tmp", "new");
  // Differs in case from the new name below, so the refusal also shows that the target is looked
  // up without regard to case.
  WriteBytes("A.INI", "old");
  // This form takes names instead of a `TextFile`; it returns the code and leaves it pending as
  // well, so both are checked.
  EXPECT_EQ(RenameFile("a.tmp", "a.ini"), kAccessDenied);
  EXPECT_EQ(IOResult(), kAccessDenied);
  EXPECT_EQ(ReadBytes("A.INI"), "old");
  RenameFile("a.tmp", "b.ini");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadBytes("b.ini"), "new");
  EXPECT_FALSE(std::filesystem::exists("a.tmp"));
}

TEST_F(FilesTest, SyncWritesTheBuffer) {
  TextFile file;
  AssignFile(file, "s.txt");
  RewriteFile(file);
  WriteText(file, "abc");
  SyncFile(file);
  EXPECT_EQ(IOResult(), 0);
  // Read before the close: three bytes do not fill the buffer, so only `SyncFile` can have written
  // them.
  EXPECT_EQ(ReadBytes("s.txt"), "abc");
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
}

// Every host call that appending and reading make can fail: the code is left pending, the
// file on the disk is as it was, and a handle opened for it is closed again.
int g_failing_code = 0;
int g_opened = 0;

// Each of these four replaces one host call. The code is read when the call is made, so a test can
// change `g_failing_code` without replacing the call again.
void FailSize(host::HostCalls& h) {
  h.file_size = [](host::HostHandle, std::uint64_t*) { return g_failing_code; };
}
void FailSeek(host::HostCalls& h) {
  h.seek = [](host::HostHandle, std::uint64_t) { return g_failing_code; };
}
void FailRead(host::HostCalls& h) {
  h.read = [](host::HostHandle, char*, std::size_t, std::size_t*) { return g_failing_code; };
}
void FailTruncate(host::HostCalls& h) {
  h.truncate = [](host::HostHandle, std::uint64_t) { return g_failing_code; };
}

TEST_F(FilesTest, FailingReadSeekSizeAndTruncateLeaveTheirCode) {
  // The Ctrl-Z lies within the last 128 of the 309 bytes; without it the append would cut nothing
  // and the truncate case would never fail.
  const std::string bytes = std::string(300, 'h') + "tail\x1A" + "junk";
  const struct {
    const char* label;
    void (*fail)(host::HostCalls&);
    bool when_appending;  // else when reading
  } cases[] = {
      {"size", FailSize, true},         {"seek", FailSeek, true},  {"read tail", FailRead, true},
      {"truncate", FailTruncate, true}, {"read", FailRead, false},
  };
  for (const auto& c : cases) {
    for (const int code : {kAccessDenied, 30, kHeapOverflow}) {
      WriteBytes("log.txt", bytes);
      g_failing_code = code;
      g_opened = 0;
      c.fail(host::Host());
      host::Host().open = [](const std::string& path, host::HostOpenMode mode,
                             host::HostHandle* out) {
        // Opens less closes, so 0 at the end means that no handle was left open.
        ++g_opened;
        return host::DefaultHostCalls().open(path, mode, out);
      };
      host::Host().close = [](host::HostHandle handle) {
        --g_opened;
        return host::DefaultHostCalls().close(handle);
      };
      TextFile file;
      AssignFile(file, "log.txt");
      if (c.when_appending) {
        AppendFile(file);
      } else {
        ResetFile(file);
        // Opening for input reads nothing, so the failure shows only at the first `ReadChar`.
        ASSERT_EQ(IOResult(), 0) << c.label;
        EXPECT_EQ(ReadChar(file), '\x1A') << c.label;
      }
      EXPECT_EQ(IOResult(), code) << c.label;
      // After a failed append the file is not open, so this leaves a code of its own, which the
      // next line discards. In the reading case it closes the handle.
      CloseFile(file);
      IOResult();
      EXPECT_EQ(g_opened, 0) << c.label;
      EXPECT_EQ(ReadBytes("log.txt"), bytes) << c.label;
      // Puts the whole table back, so that one case's failing call is not still in place for the
      // next.
      host::Host() = host::DefaultHostCalls();
    }
  }
}

// A file whose bytes from g_bad_from on cannot be read: a read that would reach them fails.
std::uint64_t g_read_offset = 0;
std::uint64_t g_bad_from = 0;
int ReadBeforeBadBytes(host::HostHandle handle, char* data, std::size_t size, std::size_t* got) {
  // The size asked for counts, not the bytes the file has. A refused read moves neither the offset
  // nor the host's file position, so the smaller read that follows a failed block read starts at
  // the same place.
  if (g_read_offset + size > g_bad_from) return kReadFault;
  const int code = host::DefaultHostCalls().read(handle, data, size, got);
  g_read_offset += *got;
  return code;
}

// The host may be read in larger blocks below the 128-byte buffer, but a failing read comes
// where the buffer's own reads meet it, with its code: the bytes before it are delivered,
// in whole buffers.
TEST_F(FilesTest, ReadFailuresComeWhereTheBufferMeetsThem) {
  const std::string bytes = std::string(1000, 'r');
  // Only at 70000 does the 65536-byte block read succeed; the other cases fall back to reads of
  // 128. At 300, reads ending at 128 and 256 pass and the one to 384 fails, so 256 bytes arrive.
  // At 1000, seven buffers give 896 and the read to 1024 fails. At 1128 that read passes with the
  // last 104 bytes, and the next, from 1000 to 1128, just fits and finds the end.
  const struct {
    std::uint64_t bad_from;
    std::size_t delivered;
    int code;
  } cases[] = {{0, 0, kReadFault},      {128, 128, kReadFault}, {300, 256, kReadFault},
               {1000, 896, kReadFault}, {1128, 1000, 0},        {70000, 1000, 0}};
  WriteBytes("in.txt", bytes);
  host::Host().read = ReadBeforeBadBytes;
  for (const auto& c : cases) {
    g_read_offset = 0;
    g_bad_from = c.bad_from;
    TextFile file;
    AssignFile(file, "in.txt");
    ResetFile(file);
    ASSERT_EQ(IOResult(), 0);
    std::size_t delivered = 0;
    while (!AtEof(file)) {
      ReadChar(file);
      ++delivered;
    }
    EXPECT_EQ(delivered, c.delivered) << c.bad_from;
    // `AtEof` ended the loop in either case; the code tells a read failure from the true end.
    EXPECT_EQ(IOResult(), c.code) << c.bad_from;
    CloseFile(file);
    IOResult();
  }
}

// The configuration's file followed through this run's own writes and erase, also on a
// host whose stat by name gives no file number (Windows: only an open entry tells it).
TEST_F(FilesTest, TheFollowedFileIsFollowedThroughItsWritesAndErase) {
  for (const bool numbered_by_name : {true, false}) {
    SCOPED_TRACE(numbered_by_name ? "stat gives file numbers" : "stat gives none");
    host::Host() = host::DefaultHostCalls();
    WriteBytes("CFG.INI", "[common]\r\n");
    FileIdentity loaded;
    ASSERT_EQ(IdentityOfName("CFG.INI", &loaded), 0);
    FollowFile(loaded);
    // Done after `IdentityOfName`, so in both passes the followed identity comes from the default
    // host calls and only later lookups lose the number.
    if (!numbered_by_name) {
      host::Host().stat = [](const std::string& path, host::HostStat* out) {
        const int code = host::DefaultHostCalls().stat(path, out);
        out->file_id = 0;
        return code;
      };
      host::Host().stat_at = [](const host::HostNames& names, std::size_t i, host::HostStat* out) {
        const int code = host::DefaultHostCalls().stat_at(names, i, out);
        out->file_id = 0;
        return code;
      };
    }
    FileIdentity left;
    std::string erased;
    // Nothing has been written or erased by this run yet, so there is nothing to report.
    EXPECT_FALSE(FollowedFileLeft(&left, &erased));
    TextFile report;
    AssignFile(report, "CFG.INI");
    RewriteFile(report);
    WriteLine(report, "a report");
    CloseFile(report);
    ASSERT_EQ(IOResult(), 0);
    ASSERT_TRUE(FollowedFileLeft(&left, &erased));
    EXPECT_TRUE(left.exists);
    // "a report" is 8 bytes, and CR LF makes 10.
    EXPECT_EQ(left.size, 10u);
    // Erasing needs only the assigned name, so the closed file serves again.
    EraseFile(report);
    ASSERT_EQ(IOResult(), 0);
    ASSERT_TRUE(FollowedFileLeft(&left, &erased));
    EXPECT_FALSE(left.exists);
    EXPECT_EQ(erased, "CFG.INI");
    // The followed identity outlives the pass; an empty one takes its place so that CFG.INI is not
    // carried into what runs next.
    FollowFile(FileIdentity{});
  }
}

}  // namespace
}  // namespace dos

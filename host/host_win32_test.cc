// What only the Win32 backend does: its error map, the command tail cut from the host's
// command line, UTF-8 names on a UTF-16 host, and console bytes without translation.
#include "host/host_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "testing/test_support.h"

namespace dos::win32 {
namespace {

// The calls pass no path, so the missing-file row stays kFileNotFound: MapError has no directory
// to look at. MissingFileOrMissingDirectory covers the choice that needs a path. ERROR_IO_DEVICE
// and ERROR_INVALID_HANDLE stand in two rows because the direction decides their code: a device
// error is kReadFault for a read and kWriteFault for a write, and a bad handle is reported as not
// open for input or for output.
TEST(Win32ErrorMapTest, HostErrorsBecomeDosCodes) {
  const struct {
    DWORD error;
    Direction direction;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, Direction::kRead, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, Direction::kRead, kPathNotFound},
      {ERROR_INVALID_NAME, Direction::kWrite, kPathNotFound},
      {ERROR_DIRECTORY, Direction::kOther, kPathNotFound},
      {ERROR_INVALID_DRIVE, Direction::kOther, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, Direction::kRead, kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, Direction::kWrite, kAccessDenied},
      {ERROR_SHARING_VIOLATION, Direction::kRead, kAccessDenied},
      {ERROR_LOCK_VIOLATION, Direction::kWrite, kAccessDenied},
      {ERROR_ALREADY_EXISTS, Direction::kOther, kAccessDenied},
      {ERROR_FILE_EXISTS, Direction::kOther, kAccessDenied},
      {ERROR_DISK_FULL, Direction::kWrite, kDiskWriteError},
      {ERROR_HANDLE_DISK_FULL, Direction::kWrite, kDiskWriteError},
      {1295 /* ERROR_DISK_QUOTA_EXCEEDED */, Direction::kWrite, kDiskWriteError},
      {ERROR_WRITE_PROTECT, Direction::kWrite, kWriteProtected},
      {ERROR_BAD_UNIT, Direction::kRead, 151},
      {ERROR_NOT_READY, Direction::kRead, kDriveNotReady},
      {ERROR_CRC, Direction::kRead, 154},
      {ERROR_SEEK, Direction::kRead, 156},
      {ERROR_SECTOR_NOT_FOUND, Direction::kRead, 158},
      {ERROR_WRITE_FAULT, Direction::kWrite, kWriteFault},
      {ERROR_READ_FAULT, Direction::kRead, kReadFault},
      {ERROR_GEN_FAILURE, Direction::kOther, kGeneralFailure},
      {ERROR_DEV_NOT_EXIST, Direction::kOther, kDriveNotReady},
      {ERROR_IO_DEVICE, Direction::kRead, kReadFault},
      {ERROR_IO_DEVICE, Direction::kWrite, kWriteFault},
      {ERROR_BROKEN_PIPE, Direction::kWrite, kWriteFault},
      {ERROR_PIPE_NOT_CONNECTED, Direction::kWrite, kWriteFault},
      {ERROR_NOT_ENOUGH_MEMORY, Direction::kOther, kHeapOverflow},
      {ERROR_NO_DATA, Direction::kWrite, kWriteFault},
      {ERROR_INVALID_HANDLE, Direction::kRead, kFileNotOpenForInput},
      {ERROR_INVALID_HANDLE, Direction::kWrite, kFileNotOpenForOutput},
      {ERROR_INVALID_PARAMETER, Direction::kWrite, kGeneralFailure},
  };
  // EXPECT lets the later rows run after a failure, and the printed error number tells which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(MapError(c.error, c.direction), c.code) << c.error;
}

// The tail starts right behind the name, so its separator stays in front: two blanks remain two
// and a tab remains a tab. A closing quote ends a quoted name even when no blank follows, and an
// opening quote without a partner takes the whole line, which leaves an empty tail. A quote in the
// middle of an unquoted name opens nothing: `look"cat x` is still cut at the blank.
TEST(Win32CommandTailTest, ProgramNameIsCutAsWindowsFindsIt) {
  const struct {
    const wchar_t* command_line;
    const wchar_t* tail;
  } cases[] = {
      {L"look_cat.exe", L""},
      {L"look_cat.exe cfg.ini", L" cfg.ini"},
      {L"look_cat.exe\tcfg.ini", L"\tcfg.ini"},
      {L"C:\\tools\\look_cat  a  b", L"  a  b"},
      // A quoted name ends at its closing quote, blanks inside and all.
      {L"\"C:\\Program Files\\look_cat.exe\" cfg.ini", L" cfg.ini"},
      {L"\"C:\\Program Files\\look_cat.exe\"cfg.ini", L"cfg.ini"},
      {L"\"C:\\a b\\look_cat.exe", L""},
      // Quotes after the name are the tail's own.
      {L"look_cat \"my cfg.ini\"", L" \"my cfg.ini\""},
      {L"look\"cat x", L" x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandTailOf(c.command_line), std::wstring_view(c.tail)) << c.command_line;
  }
}

// Host names as WTF-8: UTF-8 for every valid UTF-16 name, a lone surrogate as the three
// bytes of its code point; each text comes back as the same UTF-16.
TEST(Win32TextTest, Wtf8AndUtf16) {
  const auto units = [](std::initializer_list<unsigned> list) {
    std::wstring wide;
    for (unsigned unit : list) wide.push_back(static_cast<wchar_t>(unit));
    return wide;
  };
  // A pair is joined before anything is encoded alone: D83D DE00 D83D gives the four bytes of
  // U+1F600, then ED A0 BD for the D83D left over. The last row walks the edges of the lengths: 7F
  // takes one byte, 80 and 7FF take two, 800 and FFFF take three.
  const struct {
    std::wstring wide;
    std::string_view bytes;
  } cases[] = {
      {L"", ""},
      {L"plain.txt", "plain.txt"},
      {L"caf\u00E9 \u20AC.txt", "caf\xC3\xA9 \xE2\x82\xAC.txt"},
      {L"\U0001F600.ini", "\xF0\x9F\x98\x80.ini"},
      {units({'a', 0xD800, '.', 't'}), "a\xED\xA0\x80.t"},    // a lone high surrogate
      {units({0xDFFF}), "\xED\xBF\xBF"},                      // a lone low surrogate
      {units({0xDC00, 0xD800}), "\xED\xB0\x80\xED\xA0\x80"},  // low, then high: no pair
      {units({0xD83D, 0xDE00, 0xD83D}), "\xF0\x9F\x98\x80\xED\xA0\xBD"},
      {units({0xFFFF, 0x7F, 0x80, 0x7FF, 0x800}), "\xEF\xBF\xBF\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.wide), c.bytes) << c.bytes;
    std::wstring wide;
    // Both directions are tested on the same row. A refusal ends the test here, as there would be
    // no converted name to compare.
    ASSERT_TRUE(ToWide(c.bytes, &wide)) << c.bytes;
    EXPECT_EQ(wide, c.wide) << c.bytes;
  }
  // No WTF-8: bytes that are no UTF-8, overlong and out-of-range forms, cut sequences, and
  // a pair written as its two halves (its one form is the four bytes).
  for (const std::string_view bytes :
       {"caf\xE9.txt", "\xFF", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",
        "\xF4\x90\x80\x80", "\xE2\x82", "ab\xF0\x9F\x98", "\xED\xA0\xBD\xED\xB8\x80"}) {
    std::wstring wide;
    // C0 AF would be an overlong "/" and F4 90 80 80 would be 110000 hex, one past the last code
    // point. ED A0 BD ED B8 80 spells D83D and DE00 apart; if it were accepted, one host name
    // would have two texts.
    EXPECT_FALSE(ToWide(bytes, &wide)) << bytes;
  }
}

class Win32HostTest : public dos::testing::ScratchDirTest {
 protected:
  // Joins the name to the scratch directory byte for byte, so it may hold separators of its own
  // ("nodir\\nothing") or bytes that are no UTF-8.
  std::string Here(std::string_view name) const {
    return dir().string() + "\\" + std::string(name);
  }
};

TEST_F(Win32HostTest, MissingFileOrMissingDirectory) {
  // One error number, two codes: the scratch directory exists, so only the file is missing here,
  // while "nodir" in the next call does not exist and makes it a missing path.
  EXPECT_EQ(MapError(ERROR_FILE_NOT_FOUND, Direction::kRead, Here("nothing")), kFileNotFound);
  EXPECT_EQ(MapError(ERROR_FILE_NOT_FOUND, Direction::kRead, Here("nodir\\nothing")),
            kPathNotFound);
  HostHandle handle = -1;
  EXPECT_EQ(Host().open(Here("nothing"), HostOpenMode::kRead, &handle), kFileNotFound);
  // Creating needs no existing file, so only the absent folder can fail this call. The forward
  // slash must be taken as a separator too.
  EXPECT_EQ(Host().open(Here("nodir/nothing"), HostOpenMode::kCreate, &handle), kPathNotFound);
  HostStat stat;
  EXPECT_EQ(Host().stat(Here("nodir/nothing"), &stat), kPathNotFound);
}

TEST_F(Win32HostTest, RenameNeverReplaces) {
  dos::testing::WriteBytes(dir() / "old.txt", "old");
  dos::testing::WriteBytes(dir() / "new.txt", "new");
  // A taken target name is an error, not an overwrite. The read after it shows that the target
  // kept its bytes, and the second rename, to a free name, shows that the refused one left the
  // source in place.
  EXPECT_EQ(Host().rename(Here("old.txt"), Here("new.txt")), kAccessDenied);
  EXPECT_EQ(dos::testing::ReadBytes(dir() / "new.txt"), "new");
  EXPECT_EQ(Host().rename(Here("old.txt"), Here("other.txt")), 0);
  EXPECT_EQ(dos::testing::ReadBytes(dir() / "other.txt"), "old");
}

TEST_F(Win32HostTest, DirectoriesAndLockedFilesAreDenied) {
  std::filesystem::create_directory(dir() / "sub");
  HostHandle handle = -1;
  // A folder exists, so neither opening it as a file nor removing it as one may report it as
  // missing.
  EXPECT_EQ(Host().open(Here("sub"), HostOpenMode::kRead, &handle), kAccessDenied);
  EXPECT_EQ(Host().remove(Here("sub")), kAccessDenied);
  // A file another program holds without sharing.
  dos::testing::WriteBytes(dir() / "locked.txt", "x");
  const std::wstring locked = (dir() / "locked.txt").wstring();
  // Share mode 0 makes any other open of the file fail with a sharing violation for as long as
  // this handle lives. The file is opened through Win32 directly so that the sharing is set here
  // and not by the host table.
  const HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without the holder the open below would meet no lock and would test nothing.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // EXPECT and not ASSERT, so that a failure still reaches CloseHandle; the file cannot be deleted
  // while it is held.
  EXPECT_EQ(Host().open(Here("locked.txt"), HostOpenMode::kRead, &handle), kAccessDenied);
  ::CloseHandle(holder);
}

// The name goes to disk as UTF-16 and must come back from the listing as the UTF-8 that ToUtf8
// gives.
TEST_F(Win32HostTest, ListsLongUnicodeNamesWithHostAttributes) {
  const std::wstring name = L"\u00C4rger mit \u20AC und einem sehr langen Namen.txt";
  dos::testing::WriteBytes(dir() / name, "12345");
  dos::testing::WriteBytes(dir() / "plain.txt", "");
  dos::testing::MakeReadOnly(dir() / "plain.txt");
  std::vector<HostDirEntry> entries;
  ASSERT_EQ(dos::testing::ListEntries(dir().string(), &entries), 0);
  // Exactly the two files: the folder's own "." and ".." entries must not be listed.
  ASSERT_EQ(entries.size(), 2u);
  const std::string utf8 = ToUtf8(name);
  // The loop assumes no order of the entries. This flag catches a listing in which the long name
  // never turns up.
  bool saw_long = false;
  for (const HostDirEntry& entry : entries) {
    if (entry.name == utf8) {
      saw_long = true;
      EXPECT_EQ(entry.stat.size, 5u);
      EXPECT_FALSE(entry.stat.read_only);
    } else {
      EXPECT_EQ(entry.name, "plain.txt");
      EXPECT_TRUE(entry.stat.read_only);
    }
  }
  EXPECT_TRUE(saw_long);
  // The long name opens as it is written.
  HostHandle handle = -1;
  ASSERT_EQ(Host().open(Here(utf8), HostOpenMode::kRead, &handle), 0);
  EXPECT_EQ(Host().close(handle), 0);
}

// Bytes that are no WTF-8 name nothing: 2 from every call on a file, 3 where a folder is
// asked for or a folder on the way is such a name; the host is never asked.
TEST_F(Win32HostTest, BytesThatAreNoWtf8NameNothing) {
  // E9 opens a three-byte UTF-8 sequence, but here the name ends or a backslash follows, so ToWide
  // refuses it.
  const std::string bad = "caf\xE9";
  HostHandle handle = -1;
  HostStat stat;
  std::vector<HostDirEntry> entries;
  for (const HostOpenMode mode :
       {HostOpenMode::kRead, HostOpenMode::kCreate, HostOpenMode::kReadWrite}) {
    // kCreate is held to the same answer: it must not make a file under some replacement name.
    EXPECT_EQ(Host().open(Here(bad), mode, &handle), kFileNotFound);
    EXPECT_EQ(Host().open(Here(bad + "\\x.txt"), mode, &handle), kPathNotFound);
  }
  EXPECT_EQ(Host().stat(Here(bad), &stat), kFileNotFound);
  EXPECT_EQ(Host().remove(Here(bad)), kFileNotFound);
  EXPECT_EQ(Host().rename(Here(bad), Here("x.txt")), kFileNotFound);
  // The source exists from here on, so the next rename can fail only for its target name.
  dos::testing::WriteBytes(dir() / "x.txt", "");
  EXPECT_EQ(Host().rename(Here("x.txt"), Here(bad)), kFileNotFound);
  EXPECT_EQ(Host().stat(Here(bad + "\\x.txt"), &stat), kPathNotFound);
  EXPECT_EQ(Host().stat_entry(Here(bad), &stat), kFileNotFound);
  EXPECT_EQ(Host().stat_entry(Here(bad + "\\x.txt"), &stat), kPathNotFound);
  EXPECT_EQ(Host().remove(Here(bad + "\\x.txt")), kPathNotFound);
  EXPECT_EQ(dos::testing::ListEntries(Here(bad), &entries), kPathNotFound);
  HostNames names;
  EXPECT_EQ(Host().list_names(Here(bad), &names), kPathNotFound);
  EXPECT_TRUE(dos::testing::ReadBytes(dir() / "x.txt").empty());
}

// A folder deeper than the host's classic 260-character limit still works.
TEST_F(Win32HostTest, PathsBeyondTheClassicLimit) {
  std::string deep = dir().string();
  std::wstring wide_deep = L"\\\\?\\" + dir().wstring();
  // Five parts of 60 characters, each with its separator, add 305 to the scratch path, which puts
  // it past the limit wherever that directory lies.
  for (int i = 0; i < 5; ++i) {
    const std::string part = std::string(60, static_cast<char>('a' + i));
    deep += (i % 2 == 0 ? "/" : "\\") + part;
    wide_deep += L"\\" + std::wstring(part.begin(), part.end());
    // Each folder is the parent of the next, so going on after a failure would be pointless.
    ASSERT_TRUE(::CreateDirectoryW(wide_deep.c_str(), nullptr)) << ::GetLastError();
  }
  ASSERT_GT(deep.size(), 300u);
  const std::string file = deep + "/f.txt";
  HostHandle handle = -1;
  ASSERT_EQ(Host().open(file, HostOpenMode::kCreate, &handle), 0);
  EXPECT_EQ(Host().write(handle, "abc", 3), 0);
  EXPECT_EQ(Host().close(handle), 0);
  HostStat stat;
  ASSERT_EQ(Host().stat(file, &stat), 0);
  EXPECT_EQ(stat.size, 3u);
  std::vector<HostDirEntry> entries;
  ASSERT_EQ(dos::testing::ListEntries(deep, &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "f.txt");
  // The choice between a missing folder and a missing file must also hold at this depth, where
  // looking up the directory needs the long form of the path as well.
  EXPECT_EQ(Host().open(deep + "/nothing/f.txt", HostOpenMode::kCreate, &handle), kPathNotFound);
  EXPECT_EQ(Host().open(deep + "/nothing.txt", HostOpenMode::kRead, &handle), kFileNotFound);
  EXPECT_EQ(Host().remove(file), 0);
}

}  // namespace
}  // namespace dos::win32

// What only the Win32 backend does: its error map, the command tail cut from the host's
// command line, UTF-8 names on a UTF-16 host, and console bytes without translation.
#include "platform/dos_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/test_support.h"

namespace dos::win32 {
namespace {

// ERROR_IO_DEVICE and ERROR_INVALID_HANDLE stand twice because the direction decides the code: a
// bad handle is kFileNotOpenForInput for a read and kFileNotOpenForOutput for a write.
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
  for (const auto& c : cases) EXPECT_EQ(MapError(c.error, c.direction), c.code) << c.error;
}

// The blank or tab that ends an unquoted name belongs to the tail. Only a quote at the very start
// counts: look"cat x has one inside the name, so the name ends at the blank and the tail is " x".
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

// The quotes around the program name guard the blank in C:\x y, because CommandTailOf cuts the
// name before any splitting. SplitCommandTail then treats quotes as ordinary characters, so "my
// cfg.ini" falls into two parameters.
TEST(Win32CommandTailTest, QuotesStayInTheArgumentsAsDosHasThem) {
  const std::wstring_view tail = CommandTailOf(L"\"C:\\x y\\look_cat.exe\"  \"my cfg.ini\" b");
  std::string utf8;
  ASSERT_TRUE(ToUtf8(tail, &utf8));
  const std::vector<std::string> params = internal::SplitCommandTail(utf8);
  const std::vector<std::string> expected = {"\"my", "cfg.ini\"", "b"};
  EXPECT_EQ(params, expected);
}

TEST(Win32TextTest, Utf8AndUtf16) {
  std::wstring wide;
  // The two bytes C3 A9 become the single unit 00E9, the three bytes E2 82 AC the unit 20AC.
  ASSERT_TRUE(ToWide("caf\xC3\xA9 \xE2\x82\xAC.txt", &wide));
  EXPECT_EQ(wide, L"caf\u00E9 \u20AC.txt");
  std::string utf8;
  // U+1F600 lies above FFFF, so in UTF-16 it is the surrogate pair D83D DE00, which has to be
  // joined into one sequence of four bytes.
  ASSERT_TRUE(ToUtf8(L"\U0001F600.ini", &utf8));
  EXPECT_EQ(utf8, "\xF0\x9F\x98\x80.ini");
  // Bytes that are no UTF-8 name no host file; nor does a lone surrogate have UTF-8.
  EXPECT_FALSE(ToWide("caf\xE9.txt", &wide));
  EXPECT_FALSE(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)), &utf8));
}

class Win32HostTest : public dos::testing::ScratchDirTest {
 protected:
  // The name is appended as given, so a test can put either separator inside it, as in
  // nodir/nothing.
  std::string Here(std::string_view name) const {
    return dir().string() + "\\" + std::string(name);
  }
};

// The same ERROR_FILE_NOT_FOUND gives two codes, decided by whether the parent directory exists.
// The calls through Host() must follow the same rule, for opening, creating and stat alike.
TEST_F(Win32HostTest, MissingFileOrMissingDirectory) {
  EXPECT_EQ(MapError(ERROR_FILE_NOT_FOUND, Direction::kRead, Here("nothing")), kFileNotFound);
  EXPECT_EQ(MapError(ERROR_FILE_NOT_FOUND, Direction::kRead, Here("nodir\\nothing")),
            kPathNotFound);
  HostHandle handle = -1;
  EXPECT_EQ(Host().open(Here("nothing"), HostOpenMode::kRead, &handle), kFileNotFound);
  EXPECT_EQ(Host().open(Here("nodir/nothing"), HostOpenMode::kCreate, &handle), kPathNotFound);
  HostStat stat;
  EXPECT_EQ(Host().stat(Here("nodir/nothing"), &stat), kPathNotFound);
}

TEST_F(Win32HostTest, RenameNeverReplaces) {
  dos::testing::WriteBytes(dir() / "old.txt", "old");
  dos::testing::WriteBytes(dir() / "new.txt", "new");
  // The existing target is reported as kAccessDenied, the code the error map expects for
  // ERROR_ALREADY_EXISTS.
  EXPECT_EQ(Host().rename(Here("old.txt"), Here("new.txt")), kAccessDenied);
  EXPECT_EQ(dos::testing::ReadBytes(dir() / "new.txt"), "new");
  // This can only succeed if the refused rename left old.txt where it was.
  EXPECT_EQ(Host().rename(Here("old.txt"), Here("other.txt")), 0);
  EXPECT_EQ(dos::testing::ReadBytes(dir() / "other.txt"), "old");
}

TEST_F(Win32HostTest, DirectoriesAndLockedFilesAreDenied) {
  std::filesystem::create_directory(dir() / "sub");
  HostHandle handle = -1;
  EXPECT_EQ(Host().open(Here("sub"), HostOpenMode::kRead, &handle), kAccessDenied);
  EXPECT_EQ(Host().remove(Here("sub")), kAccessDenied);
  // A file another program holds without sharing.
  dos::testing::WriteBytes(dir() / "locked.txt", "x");
  const std::wstring locked = (dir() / "locked.txt").wstring();
  // Share mode 0 refuses other opens as long as the handle lives, even from this process, so the
  // test can play both programs.
  const HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // An EXPECT, so that a failure still reaches CloseHandle; the file cannot be deleted while the
  // handle holds it.
  EXPECT_EQ(Host().open(Here("locked.txt"), HostOpenMode::kRead, &handle), kAccessDenied);
  ::CloseHandle(holder);
}

TEST_F(Win32HostTest, ListsLongUnicodeNamesWithHostAttributes) {
  const std::wstring name = L"\u00C4rger mit \u20AC und einem sehr langen Namen.txt";
  dos::testing::WriteBytes(dir() / name, "12345");
  dos::testing::WriteBytes(dir() / "plain.txt", "");
  dos::testing::MakeReadOnly(dir() / "plain.txt");
  std::vector<HostDirEntry> entries;
  ASSERT_EQ(Host().list_dir(dir().string(), &entries), 0);
  // Exactly the two files: the entries . and .. must not be listed.
  ASSERT_EQ(entries.size(), 2u);
  std::string utf8;
  ASSERT_TRUE(ToUtf8(name, &utf8));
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
  // Without this, two entries called plain.txt would pass the loop.
  EXPECT_TRUE(saw_long);
  // The long name opens as it is written.
  HostHandle handle = -1;
  ASSERT_EQ(Host().open(Here(utf8), HostOpenMode::kRead, &handle), 0);
  EXPECT_EQ(Host().close(handle), 0);
}

// A folder deeper than the host's classic 260-character limit still works.
TEST_F(Win32HostTest, PathsBeyondTheClassicLimit) {
  std::string deep = dir().string();
  std::wstring wide_deep = L"\\\\?\\" + dir().wstring();
  // Five parts of 60 letters with a separator each add 305 characters, so the 300 checked below is
  // passed whatever the scratch path is. CreateDirectoryW makes one level at a time, hence a call
  // in each round.
  for (int i = 0; i < 5; ++i) {
    const std::string part = std::string(60, static_cast<char>('a' + i));
    deep += (i % 2 == 0 ? "/" : "\\") + part;
    // Widening char by char is right only because the parts are ASCII letters.
    wide_deep += L"\\" + std::wstring(part.begin(), part.end());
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
  ASSERT_EQ(Host().list_dir(deep, &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "f.txt");
  // The check whether the parent directory exists has to work beyond the limit too, or nothing.txt
  // below would come back as kPathNotFound.
  EXPECT_EQ(Host().open(deep + "/nothing/f.txt", HostOpenMode::kCreate, &handle), kPathNotFound);
  EXPECT_EQ(Host().open(deep + "/nothing.txt", HostOpenMode::kRead, &handle), kFileNotFound);
  EXPECT_EQ(Host().remove(file), 0);
}

TEST_F(Win32HostTest, TruncateKeepsThePosition) {
  dos::testing::WriteBytes(dir() / "f.txt", "abcdef");
  HostHandle handle = -1;
  ASSERT_EQ(Host().open(Here("f.txt"), HostOpenMode::kReadWrite, &handle), 0);
  ASSERT_EQ(Host().seek(handle, 5), 0);
  // The position, 5, lies beyond the new end when the file is cut to abc.
  ASSERT_EQ(Host().truncate(handle, 3), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(Host().file_size(handle, &size), 0);
  EXPECT_EQ(size, 3u);
  // Sets the position explicitly, so XY goes right behind abc without a gap.
  ASSERT_EQ(Host().seek(handle, 3), 0);
  ASSERT_EQ(Host().write(handle, "XY", 2), 0);
  EXPECT_EQ(Host().close(handle), 0);
  EXPECT_EQ(dos::testing::ReadBytes(dir() / "f.txt"), "abcXY");
}

// The standard output is written byte for byte: a line ends in CR LF, never CR CR LF.
TEST_F(Win32HostTest, ConsoleLinesEndInCrLf) {
  const std::wstring path = (dir() / "console.out").wstring();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The redirection has to stand from before the console file is opened until after it is closed.
  // The old handle is put back before console.out is closed, so the standard output is not left on
  // a closed handle.
  const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  TextFile console;
  AssignFile(console, "");
  RewriteFile(console);
  WriteLine(console, "first");
  // WriteText passes line ends on as they are: the CR LF stays and the lone LF gets no CR. In
  // these calls only WriteLine adds CR LF.
  WriteText(console, "second\r\nthird\n");
  WriteLine(console);
  CloseFile(console);
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(dos::testing::ReadBytes(dir() / "console.out"), "first\r\nsecond\r\nthird\n\r\n");
}

}  // namespace
}  // namespace dos::win32

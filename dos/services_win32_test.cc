// The DOS services over the Win32 backend: the command line, names that are no UTF-16,
// names that Win32 takes for devices, and the console.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/internal.h"
#include "host/host.h"
#include "host/host_win32.h"
#include "testing/test_support.h"

namespace dos::win32 {
namespace {

class Win32ServicesTest : public dos::testing::ScratchDirTest {
 protected:
  std::string Here(std::string_view name) const {
    return dir().string() + "\\" + std::string(name);
  }
};

TEST(Win32CommandTailTest, QuotesStayInTheArgumentsAsDosHasThem) {
  const std::wstring_view tail =
      host::win32::CommandTailOf(L"\"C:\\x y\\look_cat.exe\"  \"my cfg.ini\" b");
  const std::vector<std::string> params = internal::SplitCommandTail(host::win32::ToUtf8(tail));
  const std::vector<std::string> expected = {"\"my", "cfg.ini\"", "b"};
  EXPECT_EQ(params, expected);
}

// A name that is not valid UTF-16 (a lone surrogate, which Windows allows) is listed under
// its WTF-8 form, has a DOS name and opens under that form. Where the host makes no such
// file (Wine does not), the conversion table above stands for this test.
TEST_F(Win32ServicesTest, NamesThatAreNoUtf16AreKept) {
  std::wstring lone = L"lone";
  lone.push_back(static_cast<wchar_t>(0xD800));
  lone += L".txt";
  const HANDLE made = ::CreateFileW((dir().wstring() + L"\\" + lone).c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "the host makes no file named with a lone surrogate (" << ::GetLastError()
                 << ")";
  }
  DWORD written = 0;
  ::WriteFile(made, "abc", 3, &written, nullptr);
  ::CloseHandle(made);
  const std::string wtf8 = "lone\xED\xA0\x80.txt";
  std::vector<host::HostDirEntry> entries;
  ASSERT_EQ(dos::testing::ListEntries(dir().string(), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, wtf8);
  EXPECT_EQ(entries[0].stat.size, 3u);
  host::HostHandle handle = -1;
  ASSERT_EQ(host::Host().open(Here(wtf8), host::HostOpenMode::kRead, &handle), 0);
  EXPECT_EQ(host::Host().close(handle), 0);
  SearchRec rec;
  ASSERT_EQ(FindFirst(Here("*.*"), kAttrArchive, rec), 0);
  // Bytes from 80h up are DOS name characters: the name fits 8.3 as it is.
  EXPECT_EQ(rec.name, "LONE\xED\xA0\x80.TXT");
  EXPECT_EQ(rec.size, 3u);
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
  EXPECT_EQ(host::Host().rename(Here(wtf8), Here("back.txt")), 0);
  EXPECT_EQ(host::Host().remove(Here("back.txt")), 0);
}

// The names that Win32 takes for devices are files for the DOS services, as on every
// host: created, read, appended to, renamed and erased; NUL and CON stay the DOS devices.
TEST_F(Win32ServicesTest, DeviceNamesOfWin32AreFiles) {
  const auto as_file = [&](std::wstring_view name) {
    return std::filesystem::path(L"\\\\?\\" + dir().wstring() + L"\\" + std::wstring(name));
  };
  TextFile file;
  AssignFile(file, "com1.log");
  RewriteFile(file);
  WriteLine(file, "first");
  CloseFile(file);
  AppendFile(file);
  WriteLine(file, "second");
  CloseFile(file);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(dos::testing::ReadBytes(as_file(L"com1.log")), "first\r\nsecond\r\n");
  ResetFile(file);
  EXPECT_EQ(ReadChar(file), 'f');
  CloseFile(file);
  EXPECT_EQ(RenameFile("com1.log", "LPT1.TXT"), 0);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(dos::testing::ReadBytes(as_file(L"LPT1.TXT")), "first\r\nsecond\r\n");
  AssignFile(file, "lpt1.txt");
  EraseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(std::filesystem::exists(as_file(L"LPT1.TXT")));

  // NUL.TXT is the null device: written, it makes no file; erased, it is refused.
  AssignFile(file, "nul.txt");
  RewriteFile(file);
  WriteLine(file, "gone");
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EraseFile(file);
  EXPECT_EQ(IOResult(), kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_empty(dir()));
}

// The standard output is written byte for byte: a line ends in CR LF, never CR CR LF.
TEST_F(Win32ServicesTest, ConsoleLinesEndInCrLf) {
  const std::wstring path = (dir() / "console.out").wstring();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  TextFile console;
  AssignFile(console, "");
  RewriteFile(console);
  WriteLine(console, "first");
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

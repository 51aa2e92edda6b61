// Loading: the format rules of the reader, and the states a load leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "inistore/ini_store_internal.h"
#include "testing/ini_test_support.h"

namespace inistore {
namespace {

using testing::HeldLines;
using testing::IniStoreTest;
using testing::UseLines;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

// Each load here goes through the real reader on a file written for the case, so the tests see
// both the lines kept and the flags left in Store.
class LoadTest : public IniStoreTest {
 protected:
  // LoadIniFile frees the store before it reads, so one test can call this for case after case and
  // nothing of the last file remains.
  Lines Load(const std::string& bytes) {
    WriteBytes("CFG.INI", bytes);
    SetIniFileNames("CFG");
    LoadIniFile();
    return HeldLines();
  }
};

TEST_F(LoadTest, FormatRules) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  };
  // A CR is dropped and ends no line, so these 100 pieces form a single line of 690 characters, of
  // which the first 255 are kept.
  std::string cr_only;
  for (int i = 0; i < 100; ++i) cr_only += "line " + std::to_string(i) + "\r";
  std::string joined;
  for (int i = 0; i < 100; ++i) joined += "line " + std::to_string(i);
  // Literals are split after "\x1A" where a hex digit follows, since the escape would otherwise
  // take it in. The NUL case passes its length, because a plain C string would end at the NUL.
  // Sizes are chosen around the 128-byte buffer: 383 characters put the next byte at offset 383,
  // the last of the third buffer, and 384 put it first in the fourth.
  const Case cases[] = {
      {"CR LF", "[A]\r\nk=1\r\n", {"[A]", "k=1"}},
      {"LF", "[A]\nk=1\n", {"[A]", "k=1"}},
      {"CR inside a line", "k=a\rb\r\r\n", {"k=ab"}},
      {"CR alone ends no line", cr_only, {joined.substr(0, 255)}},
      {"last line without LF", "a\nlast", {"a", "last"}},
      {"last line ends in CR", "a\nlast\r", {"a", "last"}},
      {"Ctrl-Z mid-line",
       "k=1\nab\x1A"
       "cd\nz=2\n",
       {"k=1", "ab"}},
      {"Ctrl-Z at a line start",
       "a\n\x1A"
       "b\n",
       {"a"}},
      {"only Ctrl-Z", "\x1A\x1A", {}},
      {"empty file", "", {}},
      {"only line ends", "\n\n\r\n\r\r\n\n", {}},
      // Runs of empty lines across the 128-byte buffers, CRs on either side of a boundary.
      {"empty lines, then a line after CRs",
       std::string(127, '\n') + "\r\r\n" + std::string(300, '\r') + "k=1\r\n",
       {"k=1"}},
      {"empty lines around Ctrl-Z", std::string(200, '\n') + "\r\x1A\nk=1\n", {}},
      {"empty lines, then a last line in CRs",
       "a\n" + std::string(255, '\n') + "\r\rb\r",
       {"a", "b"}},
      {"blank lines are not empty", "  \n\t\n", {"  ", "\t"}},
      {"kept as read", " [a] ;x\n\tK = V \n", {" [a] ;x", "\tK = V "}},
      {"255 characters", std::string(255, 'x') + "\n", {std::string(255, 'x')}},
      {"300 characters", std::string(300, 'y') + "\nnext\n", {std::string(255, 'y'), "next"}},
      {"256 without LF", std::string(256, 'z'), {std::string(255, 'z')}},
      {"100000 characters", std::string(100000, 'w') + "\r\nk=v", {std::string(255, 'w'), "k=v"}},
      // The cut part, passed over a buffer at a time: Ctrl-Z and LF on either side of a
      // buffer's last byte.
      {"Ctrl-Z in the cut part",
       std::string(1000, 'c') + "\x1A" + "k=1\n",
       {std::string(255, 'c')}},
      {"LF as a buffer's last byte",
       std::string(383, 'd') + "\nk=1\n",
       {std::string(255, 'd'), "k=1"}},
      {"LF after a buffer's last byte",
       std::string(384, 'e') + "\nk=1\n",
       {std::string(255, 'e'), "k=1"}},
      {"Ctrl-Z as a buffer's last byte", std::string(383, 'f') + "\x1A\n", {std::string(255, 'f')}},
      {"NUL and high bytes", std::string("a\0b\xFF\xE4\n", 6), {std::string("a\0b\xFF\xE4", 5)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.bytes), c.lines) << c.what;
    // An empty file or an early Ctrl-Z is a normal end, so the load still counts as complete.
    EXPECT_TRUE(Store.IniLoadComplete) << c.what;
    EXPECT_FALSE(Store.IniLoadFailed) << c.what;
    EXPECT_EQ(dos::PendingIOCode(), 0) << c.what;
  }
}

// A line is cut when a byte other than CR follows its 255 characters; the check says so.
TEST_F(LoadTest, CutLinesAreToldOfOnlyWhenSomethingIsLost) {
  // Static, so that the lambda can use it without a capture and it outlives the test body.
  static std::vector<std::string> said;
  host::Host().diagnostic = [](std::string_view line) { said.emplace_back(line); };
  // The line check is active only when the store knows sections; without this no case would be
  // told of.
  SetIniKnownSections({{.name = "common", .keys = {}}});
  struct Case {
    std::string bytes;
    bool told;
  };
  // The long line comes first in each case, so its warning carries number 1. CRs after the 255th
  // character lose nothing, however many; one "a" after them is a 256th character and is lost.
  const Case cases[] = {
      {std::string(255, 'x') + "\n[common]\n", false},
      {std::string(255, 'x') + std::string(300, '\r') + "\n[common]\n", false},
      {std::string(255, 'x') + "\r\ra\n[common]\n", true},
      {std::string(255, 'x') + std::string(300, '\r') + "a\r\n[common]\n", true},
      {std::string(256, 'x'), true},
      {std::string(5000, 'x') + "\x1A", true},
  };
  for (const Case& c : cases) {
    said.clear();
    Load(c.bytes);
    const bool told = std::any_of(said.begin(), said.end(), [](const std::string& line) {
      return line.find("CFG.INI:1: the line is longer than 255") != std::string::npos;
    });
    EXPECT_EQ(told, c.told) << c.bytes.size() << " bytes";
  }
}

// The line list is created before the file is looked for, so a missing file leaves an empty list,
// not an absent one.
TEST_F(LoadTest, MissingFileGivesALoadedEmptyStore) {
  SetIniFileNames("CFG");
  LoadIniFile();
  ASSERT_TRUE(Store.IniLines.has_value());
  EXPECT_EQ(Store.IniLines->Count(), 0u);
  EXPECT_FALSE(Store.IniLoadFailed);
  EXPECT_TRUE(Store.IniLoadComplete);
}

TEST_F(LoadTest, FileThatCannotBeOpenedSetsIniLoadFailed) {
  WriteBytes("CFG.INI", "[common]\nscreen=0\n");
  // The search still finds the file and only the open is refused. A code other than file-not-found
  // ends the load's loop at once, with no wait for another run's save.
  host::Host().open = [](const std::string&, host::HostOpenMode, host::HostHandle*) {
    return dos::kAccessDenied;
  };
  std::string value;
  // The return value is the length of the text, here 1 for the default "1"; the file holds "0", so
  // the default cannot be mistaken for a value read.
  EXPECT_EQ(ReadIniString("CFG", "common", "screen", value, "1"), 1);
  EXPECT_EQ(value, "1");
  ASSERT_TRUE(Store.IniLines.has_value());
  EXPECT_EQ(Store.IniLines->Count(), 0u);
  EXPECT_TRUE(Store.IniLoadFailed);
  // This flag tells a refused file from a missing one, which also leaves an empty list but counts
  // as complete.
  EXPECT_FALSE(Store.IniLoadComplete);
  EXPECT_EQ(dos::PendingIOCode(), 0);  // recorded, not left pending

  FreeIniFile();
  EXPECT_FALSE(Store.IniLines.has_value());
  EXPECT_FALSE(Store.IniLoadFailed);
}

TEST_F(LoadTest, LoadReplacesWhatTheStoreHeld) {
  UseLines({"[old]", "x=1"});
  // Set by hand to show that a load clears the flag of an earlier save, through FreeIniFile.
  Store.IniSaveFailed = true;
  EXPECT_EQ(Load("[new]\n"), Lines{"[new]"});
  EXPECT_FALSE(Store.IniSaveFailed);
}

TEST_F(LoadTest, FreeKeepsNamesAndRange) {
  UseLines({"[A]", "x=1", "[B]"});
  ASSERT_TRUE(FindIniSection("A"));
  // The second call finds the store already freed and must change nothing.
  FreeIniFile();
  FreeIniFile();
  EXPECT_FALSE(Store.IniLines.has_value());
  EXPECT_EQ(Store.IniFileName, "CFG.INI");
  EXPECT_EQ(Store.IniSectionStart, 0);
  // The end is the position of the next header, [B] at 2, not of the section's last line.
  EXPECT_EQ(Store.IniSectionEnd, 2);
}

}  // namespace
}  // namespace inistore

// WriteIniString: the four rules, their sentinels and the insert positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "inistore/ini_store_internal.h"
#include "testing/ini_test_support.h"

namespace inistore {
namespace {

using testing::HeldLines;
using testing::IniStoreTest;
using testing::ReadBytes;
using testing::UseLines;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

// Adds nothing to the base fixture but its own suite name; each test still gets a fresh current
// directory and a fresh store.
class WriteIniStringTest : public IniStoreTest {};

// Each row is one scenario: the lines held before, one call, the lines expected after. UseLines
// names the list CFG and the call passes CFG too, so the call edits the prepared lines; a
// different name would be a file switch, which releases them.
TEST_F(WriteIniStringTest, SetAndDeleteRules) {
  const Lines ab = {"[A]", "x=1", "[B]", "y=2"};
  const Lines a_b_last = {"[A]", "x=1", "[B]"};
  // With "=" this takes 201 of the 255 characters a line can hold, which leaves 54 for the value.
  const std::string long_key(200, 'k');
  // After "[" only 254 of these characters fit, so the closing bracket is lost; the line still
  // counts as a header because only its first character is tested.
  const std::string long_section(300, 's');
  struct Case {
    const char* what;
    Lines before;
    std::string section, key, value;
    Lines after;
  };
  // The delete rules compare key and value with the exact spelling NILL, while the save rule
  // ignores case but needs all three texts to match. So A, nill, nill is neither a save nor a
  // delete, and sets a key.
  const Case cases[] = {
      // Set: the insert positions.
      {"missing key, middle section", ab, "A", "z", "3", {"[A]", "x=1", "z=3", "[B]", "y=2"}},
      {"missing key, next header last", a_b_last, "A", "z", "3", {"[A]", "x=1", "z=3", "[B]"}},
      {"missing key, last section", ab, "B", "z", "3", {"[A]", "x=1", "[B]", "y=2", "z=3"}},
      {"missing key, header-only last section",
       a_b_last,
       "b",
       "z",
       "3",
       {"[A]", "x=1", "[B]", "z=3"}},
      {"missing key, lone header", {"[A]"}, "A", "z", "3", {"[A]", "z=3"}},
      {"key of another section", ab, "B", "x", "5", {"[A]", "x=1", "[B]", "y=2", "x=5"}},
      {"missing section",
       ab,
       "new Sec",
       "Key",
       "v",
       {"[A]", "x=1", "[B]", "y=2", "[new Sec]", "Key=v"}},
      {"missing section, empty list", {}, "S", "k", "v", {"[S]", "k=v"}},
      // Set: replacing.
      {"caller's spelling of the key", ab, "a", "X", " 9 ", {"[A]", "X= 9 ", "[B]", "y=2"}},
      {"first of two equal keys", {"[A]", "x=1", "x=2"}, "A", "x", "3", {"[A]", "x=3", "x=2"}},
      {"value with =", ab, "A", "x", "a=b", {"[A]", "x=a=b", "[B]", "y=2"}},
      {"empty value", ab, "A", "x", "", {"[A]", "x=", "[B]", "y=2"}},
      {"key ; replaces the first comment",
       {"[A]", "; c", "; d", "x=1"},
       "A",
       ";",
       "v",
       {"[A]", ";=v", "; d", "x=1"}},
      {"empty key locates the header", ab, "A", "", "v", ab},
      {"the next header is left alone",
       {"[A]", "a=1", "[B=x]"},
       "A",
       "[B",
       "v",
       {"[A]", "a=1", "[B=x]"}},
      {"key line cut to 255",
       {"[A]"},
       "A",
       long_key,
       std::string(100, 'v'),
       {"[A]", long_key + "=" + std::string(54, 'v')}},
      {"header line cut to 255",
       {},
       long_section,
       "k",
       "v",
       {std::string("[").append(long_section, 0, 254), "k=v"}},
      // Sentinels in other spellings are ordinary texts.
      {"key and value nill", ab, "A", "nill", "nill", {"[A]", "x=1", "nill=nill", "[B]", "y=2"}},
      {"value nill", ab, "A", "x", "nill", {"[A]", "x=nill", "[B]", "y=2"}},
      {"value Nill", ab, "A", "x", "Nill", {"[A]", "x=Nill", "[B]", "y=2"}},
      {"key NILL, value set", ab, "A", "NILL", "v", {"[A]", "x=1", "NILL=v", "[B]", "y=2"}},
      // Delete a key.
      {"delete key", ab, "a", "X", "NILL", {"[A]", "[B]", "y=2"}},
      {"delete first of two equal keys", {"[A]", "x=1", "x=2"}, "A", "x", "NILL", {"[A]", "x=2"}},
      {"delete missing key", ab, "A", "q", "NILL", ab},
      {"delete key, missing section", ab, "C", "x", "NILL", ab},
      {"delete key ;", {"[A]", "; c", "x=1"}, "A", ";", "NILL", {"[A]", "x=1"}},
      {"delete empty key leaves the header", ab, "A", "", "NILL", ab},
      {"delete key nill (rule 3)", {"[A]", "nill=1"}, "A", "nill", "NILL", {"[A]"}},
      // Delete a section.
      {"delete first section", ab, "A", "NILL", "NILL", {"[B]", "y=2"}},
      {"delete section before a last header", a_b_last, "a", "NILL", "NILL", {"[B]"}},
      {"delete last section", ab, "B", "NILL", "NILL", {"[A]", "x=1"}},
      {"delete header-only last section", a_b_last, "B", "NILL", "NILL", {"[A]", "x=1"}},
      {"delete only the first of two",
       {"[A]", "x=1", "[a]", "y=2"},
       "A",
       "NILL",
       "NILL",
       {"[a]", "y=2"}},
      {"delete missing section", ab, "C", "NILL", "NILL", ab},
      {"lines before the first header stay",
       {"; top", "[A]", "x=1"},
       "A",
       "NILL",
       "NILL",
       {"; top"}},
  };
  for (const Case& c : cases) {
    UseLines(c.before);
    // Only a successful save returns 0, so -1 is expected even where the edit worked.
    EXPECT_EQ(WriteIniString("CFG", c.section, c.key, c.value), -1) << c.what;
    // The whole list is compared, so a change to a neighbouring section fails the row as well.
    EXPECT_EQ(HeldLines(), c.after) << c.what;
  }
}

TEST_F(WriteIniStringTest, LoadsFirstAndChangesOnlyMemory) {
  WriteBytes("CFG.INI", "[A]\r\nx=1\r\n");
  // Nothing is held yet, so this call loads CFG.INI before it sets the key. The directory in the
  // argument does not matter: the file in the current directory is the one found, and "CFG" below
  // reaches the same store.
  EXPECT_EQ(WriteIniString("c:\\any\\cfg.ini", "A", "y", "2"), -1);
  EXPECT_EQ(HeldLines(), (Lines{"[A]", "x=1", "y=2"}));
  EXPECT_EQ(ReadBytes("CFG.INI"), "[A]\r\nx=1\r\n");
  std::string value;
  // The file has no y, so the 2 can only come from the held lines.
  ReadIniString("CFG", "A", "y", value, "");
  EXPECT_EQ(value, "2");

  // A file switch releases the changed store without saving it.
  ReadIniString("OTHER", "A", "y", value, "none");
  // The scratch directory has no OTHER.INI, so the caller's default comes back.
  EXPECT_EQ(value, "none");
  EXPECT_EQ(ReadBytes("CFG.INI"), "[A]\r\nx=1\r\n");
  EXPECT_FALSE(std::filesystem::exists("CFG.BAK"));
}

}  // namespace
}  // namespace inistore

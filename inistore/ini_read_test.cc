// Section and key lookup, the number rule and the two read operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "inistore/ini_store_internal.h"
#include "testing/ini_test_support.h"

namespace inistore {
namespace {

using testing::IniStoreTest;
using testing::UseLines;
using testing::WriteBytes;

class FindIniSectionTest : public IniStoreTest {};

// A failed lookup leaves both bounds at the line count, here 12, and a found section ends on the
// header that follows it, which is inside the range.
TEST_F(FindIniSectionTest, HeaderNamesAndRanges) {
  UseLines({
      "k0=before",           // 0
      "[common] ; options",  // 1
      "screen=1",            // 2
      "[ DIR1 ]",            // 3
      "[DIR2",               // 4: no "]"
      "a=2",                 // 5
      "[dir3]",              // 6
      "[Common]",            // 7: a second "common"
      "z=9",                 // 8
      "   [lead]",           // 9: no header
      "[\xE4x]",             // 10: a national letter
      "[last]",              // 11
  });
  struct Case {
    const char* name;
    bool found;
    int start, end;
  };
  const Case cases[] = {
      {"common", true, 1, 3},   {"COMMON", true, 1, 3},   {"CoMmOn", true, 1, 3},
      {"DIR1", false, 12, 12},  {" DIR1 ", true, 3, 4},   {"DIR2", false, 12, 12},
      {"[DIR2", false, 12, 12}, {"dir3", true, 6, 7},     {"lead", false, 12, 12},
      {"\xE4X", true, 10, 11},  {"\xC4x", false, 12, 12}, {"last", true, 11, 11},
      {"", false, 12, 12},      {"nope", false, 12, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindIniSection(c.name), c.found) << "section " << c.name;
    EXPECT_EQ(Store.IniSectionStart, c.start) << "section " << c.name;
    EXPECT_EQ(Store.IniSectionEnd, c.end) << "section " << c.name;
  }
}

TEST_F(FindIniSectionTest, EndOfListRanges) {
  UseLines({"[A]", "x=1"});
  EXPECT_TRUE(FindIniSection("a"));
  EXPECT_EQ(Store.IniSectionEnd, 1);  // no header follows: the last line

  UseLines({"[A]", "x=1", "[B]"});
  EXPECT_TRUE(FindIniSection("A"));
  // The end is again the last line, but this time it is a header, so the end alone does not tell
  // which kind of line stands there.
  EXPECT_EQ(Store.IniSectionEnd, 2);  // the next header is the last line
  EXPECT_TRUE(FindIniSection("B"));
  EXPECT_EQ(Store.IniSectionStart, 2);
  EXPECT_EQ(Store.IniSectionEnd, 2);

  // With no lines the "not found" position is 0, the same as a hit on the first line, so only the
  // return value tells them apart.
  UseLines({});
  EXPECT_FALSE(FindIniSection("A"));
  EXPECT_EQ(Store.IniSectionStart, 0);
  EXPECT_EQ(Store.IniSectionEnd, 0);
}

// The brackets add two characters: 253 gives exactly 255 and keeps its "]", while 254 gives 256
// and loses it. A target without its closing "]" is refused, even though the stored line was cut
// in the same way.
TEST_F(FindIniSectionTest, LongNames) {
  const std::string name253(253, 'n');
  const std::string name254(254, 'n');
  UseLines({IniHeaderLine(name253), IniHeaderLine(name254)});  // the second is cut to 255
  EXPECT_TRUE(FindIniSection(name253));
  EXPECT_FALSE(FindIniSection(name254));
}

TEST(SplitIniLineTest, KeysAndValues) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;  // the value after the split; it starts as "old"
  };
  // The split is at the first "=", and blanks on either side of it stay. A comment line returns
  // before the value is assigned, hence "old"; the comment character counts only in the first
  // column, so " ;x=1" splits like any other line.
  const Case cases[] = {
      {"key=value", "key", "value"},
      {"k = v ", "k ", " v "},
      {"a=b=c", "a", "b=c"},
      {"=lead", "", "lead"},
      {"empty=", "empty", ""},
      {"no equals", "", "no equals"},
      {"[S]", "", "[S]"},
      {"; k=v", ";", "old"},
      {";", ";", "old"},
      {" ;x=1", " ;x", "1"},
  };
  for (const Case& c : cases) {
    std::string value = "old";
    EXPECT_EQ(SplitIniLine(c.line, value), c.key) << "line " << c.line;
    EXPECT_EQ(value, c.value) << "line " << c.line;
  }
}

class FindIniKeyTest : public IniStoreTest {
 protected:
  void SetUp() override {
    IniStoreTest::SetUp();
    UseLines({
        "x=outside",             // 0
        "[S]",                   // 1
        "; key=commented",       // 2
        "Key=first",             // 3
        "key=second",            // 4
        "spaced =blank before",  // 5
        "lead= blank value",     // 6
        "multi=a=b=c",           // 7
        "no equals",             // 8
        "empty=",                // 9
        "\xE4k=national",        // 10
        "[T=x]",                 // 11
        "last=on last line",     // 12
    });
  }
};

TEST_F(FindIniKeyTest, Table) {
  struct Case {
    const char* section;
    const char* key;
    int pos;
    const char* value;  // "old" when it must stay
  };
  const Case cases[] = {
      {"S", "key", 3, "first"},
      {"s", "KEY", 3, "first"},
      {"S", "spaced", -1, "old"},
      {"S", "spaced ", 5, "blank before"},
      {"S", "lead", 6, " blank value"},
      {"S", "multi", 7, "a=b=c"},
      {"S", "empty", 9, ""},
      {"S", "", 1, "[S]"},  // the section's own header has the empty key
      {"S", ";", 2, "old"},
      {"S", "; key", -1, "old"},
      {"S", " key", -1, "old"},
      {"S", "no equals", -1, "old"},
      {"S", "x", -1, "old"},  // lines before the first header belong to no section
      {"S", "\xE4K", 10, "national"},
      {"S", "\xC4k", -1, "old"},
      {"S", "[T", 11, "x]"},  // the next section's header is in the range
      {"S", "last", -1, "old"},
      {"T=x", "last", 12, "on last line"},
      {"U", "x", -2, "old"},
  };
  for (const Case& c : cases) {
    std::string value = "old";
    EXPECT_EQ(FindIniKey(c.section, c.key, value), c.pos) << "[" << c.section << "] " << c.key;
    EXPECT_EQ(value, c.value) << "[" << c.section << "] " << c.key;
  }
  // A lookup of its own, so that the bounds checked below do not depend on which table row ran
  // last.
  std::string value;
  FindIniKey("U", "x", value);
  EXPECT_EQ(Store.IniSectionStart, 13);
  EXPECT_EQ(Store.IniSectionEnd, 13);
}

TEST_F(IniStoreTest, HeaderOnLastLineHasNoKeys) {
  UseLines({"[A]", "a=1", "[Z]"});
  std::string value = "old";
  EXPECT_EQ(FindIniKey("Z", "a", value), -1);
  EXPECT_EQ(FindIniKey("Z", "", value), 2);
  EXPECT_EQ(value, "[Z]");
}

class ReadIniStringTest : public IniStoreTest {};

TEST_F(ReadIniStringTest, ValuesAndDefaultsFromTheFile) {
  WriteBytes("LOOK.INI",
             "; settings\r\n[common] ; run-wide\r\nscreen=1\r\nfile=\r\n\r\n"
             "[DIR1]\r\nCatalog= C:\\DATA\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* dflt;
    const char* value;
  };
  // A key that is present but empty gives "", not the default "x"; the default stands only when
  // the key is not found.
  const Case cases[] = {
      {"common", "screen", "0", "1"},       {"COMMON", "SCREEN", "0", "1"},
      {"common", "file", "x", ""},          {"common", "erase", "0", "0"},
      {"dir1", "catalog", "", " C:\\DATA"}, {"DIR2", "Catalog", "C:\\", "C:\\"},
      {"common", "countsec", "", ""},
  };
  for (const Case& c : cases) {
    // Neither a found value nor a default may leave this text in place.
    std::string value = "garbage";
    const std::int16_t length = ReadIniString("C:\\PROGS\\LOOK", c.section, c.key, value, c.dflt);
    EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
    EXPECT_EQ(length, static_cast<std::int16_t>(value.size())) << c.section << "/" << c.key;
  }
}

TEST_F(ReadIniStringTest, MissingAndEmptyFilesGiveDefaults) {
  for (const char* bytes : std::vector<const char*>{"", "\r\n\n\n", nullptr}) {
    // A read loads the file only when no list is held, so without this the later rounds would
    // answer from the first round's list.
    FreeIniFile();
    std::filesystem::remove("LOOK.INI");
    if (bytes != nullptr) WriteBytes("LOOK.INI", bytes);
    std::string value;
    EXPECT_EQ(ReadIniString("LOOK", "common", "screen", value, "1"), 1);
    EXPECT_EQ(value, "1");
    // A missing file counts as a completed load of no lines, not as a failure.
    EXPECT_TRUE(Store.IniLines.has_value());
    EXPECT_FALSE(Store.IniLoadFailed);
  }
}

TEST_F(ReadIniStringTest, CutsTheDefaultAndMayShareItWithTheValue) {
  UseLines({"[s]"});
  std::string value = std::string(300, 'd');
  // The same string is both default and output. This works because the default is copied and cut
  // to 255 before the output is assigned.
  EXPECT_EQ(ReadIniString("CFG", "s", "k", value, value), 255);
  EXPECT_EQ(value, std::string(255, 'd'));
}

TEST(ParseIniNumberTest, Table) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t number;
  };
  // The limit is on the magnitude, not the digit count, so leading zeros are harmless. Decimal
  // 2147483648 is accepted only with a minus, while hexadecimal may fill all 32 bits: "$FFFFFFFF"
  // is -1, and negating those bits gives 1 for "-$FFFFFFFF". Only leading blanks are skipped; a
  // tab or a trailing blank refuses the text.
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+5", true, 5},
      {"-5", true, -5},
      {"   -12", true, -12},
      {"00000000000000000012", true, 12},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$1F", true, -31},
      {"+$10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"-$FFFFFFFF", true, 1},
      {"$80000000", true, INT32_MIN},
      {"$000000001", true, 1},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"1 ", false, 0},
      {"1x", false, 0},
      {"1.5", false, 0},
      {"- 1", false, 0},
      {"+-1", false, 0},
      {"$-1", false, 0},
      {"0x10", false, 0},
      {"$G", false, 0},
      {"\t1", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t number = 0;
    EXPECT_EQ(ParseIniNumber(c.text, number), c.ok) << "text \"" << c.text << "\"";
    // The number is assigned only on success, so the 0 in the refused rows is a filler.
    if (c.ok) {
      EXPECT_EQ(number, c.number) << "text \"" << c.text << "\"";
    }
  }
}

class ReadIniIntegerTest : public IniStoreTest {};

TEST_F(ReadIniIntegerTest, LowSixteenBitsOrTheDefault) {
  struct Case {
    const char* text;  // nullptr: the key is missing
    std::int16_t dflt;
    std::int16_t value;
    std::int16_t length;
  };
  // The number is cut to its low 16 bits: -32769 is $FFFF7FFF, which leaves $7FFF, or 32767. The
  // length is that of the text read, even when it is no number: "42 " gives the default 7 but
  // length 3. A missing key gives the length of the default written as text, 6 for -32768.
  const Case cases[] = {
      {"42", 7, 42, 2},
      {"  42", 7, 42, 4},
      {"42 ", 7, 7, 3},
      {"", 7, 7, 0},
      {"$1F", 7, 31, 3},
      {"65535", 7, -1, 5},
      {"$FFFF", 7, -1, 5},
      {"65536", 7, 0, 5},
      {"-32769", 7, 32767, 6},
      {"$12345678", 7, 0x5678, 9},
      {"x", -3, -3, 1},
      {nullptr, 1, 1, 1},
      {nullptr, -5, -5, 2},
      {nullptr, 0, 0, 1},
      {nullptr, -32768, -32768, 6},
  };
  for (const Case& c : cases) {
    if (c.text == nullptr) {
      UseLines({"[n]"});
    } else {
      UseLines({"[n]", std::string("k=") + c.text});
    }
    // No row expects 12345, so a value left unassigned fails the check.
    std::int16_t value = 12345;
    EXPECT_EQ(ReadIniInteger("CFG", "n", "k", value, c.dflt), c.length)
        << "text " << (c.text ? c.text : "(missing)");
    EXPECT_EQ(value, c.value) << "text " << (c.text ? c.text : "(missing)");
  }
}

}  // namespace
}  // namespace inistore

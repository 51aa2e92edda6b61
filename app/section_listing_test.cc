// The report's fixed-column lines on fixed inputs: the clock of the test never decides.
#include "app/section_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace listing {
namespace {

// Year 999 gets a leading blank to fill its 4 columns, while 10000 takes five and lengthens the
// line instead of losing a digit.
TEST(DateLineTest, DayPaddedWithABlankMonthWithAZero) {
  const struct {
    int year, month, day;
    const char* line;
  } cases[] = {
      {1996, 1, 9, "Today is  9/01/1996"}, {2026, 12, 25, "Today is 25/12/2026"},
      {2000, 3, 5, "Today is  5/03/2000"}, {10000, 10, 31, "Today is 31/10/10000"},
      {999, 7, 1, "Today is  1/07/ 999"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateLine(c.year, c.month, c.day), c.line) << c.line;
}

TEST(EntryLineTest, NameInThirteenColumnsSizeInEightOrMore) {
  const struct {
    const char* name;
    std::uint64_t size;
    const char* line;
  } cases[] = {
      {"A", 0, "            A  ----------        0 byte"},
      {"A.TXT", 120, "        A.TXT  ----------      120 byte"},
      {"LONGFI~1.TXT", 12345678, " LONGFI~1.TXT  ---------- 12345678 byte"},
      {"B", 123456789, "            B  ---------- 123456789 byte"},
      {"C", std::uint64_t{1} << 32, "            C  ---------- 4294967296 byte"},
      {"D", std::uint64_t{1} << 63, "            D  ---------- 9223372036854775808 byte"},
      {"E", ~std::uint64_t{0}, "            E  ---------- 18446744073709551615 byte"},
      {"", 7, "               ----------        7 byte"},
      {"THIRTEEN.CHAR", 1, "THIRTEEN.CHAR  ----------        1 byte"},
      {"FOURTEEN.CHARS", 1, "FOURTEEN.CHARS  ----------        1 byte"},
  };
  for (const auto& c : cases) {
    const std::string line = EntryLine(c.name, c.size);
    EXPECT_EQ(line, c.line) << c.name << " " << c.size;
  }
  EXPECT_EQ(EntryLine("A.TXT", 120).size(), 39u);
  // A line longer than 255 keeps its start, as any joined text.
  const std::string long_name(250, 'N');
  EXPECT_EQ(EntryLine(long_name, 5), (long_name + "  ---------- ").substr(0, 255));
  // One buffer for line after line, a long one between short ones.
  EntryLineBuffer buffer;
  EXPECT_EQ(FormatEntryLine("A", 0, &buffer), "            A  ----------        0 byte");
  EXPECT_EQ(FormatEntryLine(long_name, 5, &buffer).size(), 255u);
  EXPECT_EQ(FormatEntryLine("B", 12, &buffer), "            B  ----------       12 byte");
  // A size of more than eight digits moves the unit, and the next line has it back.
  EXPECT_EQ(FormatEntryLine("LONGNAME.TXT", 12345678901, &buffer),
            " LONGNAME.TXT  ---------- 12345678901 byte");
  EXPECT_EQ(FormatEntryLine("C.D", 99999999, &buffer), "          C.D  ---------- 99999999 byte");
  EXPECT_EQ(FormatEntryLine("E", 7, &buffer), "            E  ----------        7 byte");
}

}  // namespace
}  // namespace listing

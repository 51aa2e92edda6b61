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

// A full 8.3 name has 12 characters, so one blank still leads it. The last two sizes guard the
// integer width: 1 << 32 cut to 32 bits would print 0, and 1 << 63 read as signed would print
// negative.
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
  };
  for (const auto& c : cases) {
    const std::string line = EntryLine(c.name, c.size);
    EXPECT_EQ(line, c.line) << c.name << " " << c.size;
  }
  // 13 for the name, 13 for the rule with its blanks, 8 for the size and 5 for the unit.
  EXPECT_EQ(EntryLine("A.TXT", 120).size(), 39u);
}

}  // namespace
}  // namespace listing

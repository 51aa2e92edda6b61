/*
 * Exercises the line list through its public calls: growth, edits by position, slot reuse,
 * cutting, texts that alias the list, and moves. Each test builds its own list, so they share no
 * state and can run in any order. Every position used is in range, because one outside the list
 * ends the run instead of returning an error.
 */
#include "inistore/line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace inistore {
namespace {

std::vector<std::string> Lines(const LineList& list) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < list.Count(); ++i) lines.emplace_back(list.Line(i));
  return lines;
}

TEST(LineListTest, StartsWithOneSlotAndGrowsByExactlyOne) {
  LineList list;
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Capacity(), 1u);
  // The first line uses the slot the constructor made, so capacity stays 1; from the second on,
  // each append adds one slot.
  for (std::size_t n = 1; n <= 300; ++n) {
    list.Append("line " + std::to_string(n));
    ASSERT_EQ(list.Capacity(), n) << "after " << n << " lines";
  }
  EXPECT_EQ(list.Line(0), "line 1");
  EXPECT_EQ(list.Line(299), "line 300");
}

TEST(LineListTest, InsertReplaceRemoveByPosition) {
  LineList list;
  list.Append("b");
  list.Insert(0, "a");
  list.Insert(2, "d");
  list.Insert(2, "c");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  list.Replace(1, "B=1");
  list.Remove(2, 2);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "B=1"}));
  list.Remove(0);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"B=1"}));
  EXPECT_EQ(list.FirstChar(0), 'B');
}

TEST(LineListTest, RemovedSlotsAreReusedBeforeGrowing) {
  LineList list;
  for (int i = 0; i < 4; ++i) list.Append("x");
  list.Remove(0, 3);
  EXPECT_EQ(list.Capacity(), 4u);
  for (int i = 0; i < 3; ++i) list.Append("y");
  EXPECT_EQ(list.Capacity(), 4u);
  list.Append("z");
  EXPECT_EQ(list.Capacity(), 5u);
}

TEST(LineListTest, CutsTextsTo255AndKeepsEveryByte) {
  LineList list;
  list.Append(std::string(300, 'q'));
  // The length is given because the text starts with NUL; without it the string would be empty.
  const std::string bytes("\0\x1A\xFF\xE4=", 5);
  list.Append(bytes);
  EXPECT_EQ(list.Line(0), std::string(255, 'q'));
  EXPECT_EQ(list.Line(1), bytes);
  EXPECT_EQ(list.FirstChar(1), '\0');
}

TEST(LineListTest, TextMayBeALineOfTheSameList) {
  LineList list;
  list.Append("[A]");
  list.Append("k=v");
  list.Insert(0, list.Line(1));
  // The argument views the very line being replaced. This works because Replace copies the text
  // before it frees the old block; the other order would read freed memory.
  list.Replace(2, list.Line(2));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"k=v", "[A]", "k=v"}));
}

TEST(LineListTest, MoveLeavesTheSourceEmpty) {
  LineList list;
  list.Append("a");
  LineList moved(std::move(list));
  EXPECT_EQ(list.Count(), 0u);  // NOLINT(bugprone-use-after-move): documented state
  EXPECT_EQ(Lines(moved), (std::vector<std::string>{"a"}));
  list = std::move(moved);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace inistore

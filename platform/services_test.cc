/*
 * Checks how SplitCommandTail cuts a command tail into parameters: blanks, tabs and control
 * characters separate them, a run of blanks counts once, and quotes and UTF-8 bytes stay in the
 * parameter.
 */
#include <gtest/gtest.h>

#include "platform/internal.h"

namespace dos::internal {
namespace {

TEST(CommandTailTest, SplitsAtEveryCharacterUpToBlankWithoutQuoting) {
  const struct {
    const char* tail;
    std::vector<std::string> params;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"  a.ini   b  ", {"a.ini", "b"}},
      {"\"my file.ini\"", {"\"my", "file.ini\""}},
      {"a\tb\x01"
       "c",
       {"a", "b", "c"}},
      {"caf\xC3\xA9.ini", {"caf\xC3\xA9.ini"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandTail(c.tail), c.params) << c.tail;
}

}  // namespace
}  // namespace dos::internal

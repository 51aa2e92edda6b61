#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dos/internal.h"

namespace dos::internal {
namespace {

TEST(CommandTailTest, SplitsAtEveryCharacterUpToBlankWithoutQuoting) {
  // Bytes are compared as unsigned, so C3h and A9h stay inside a parameter; as negative chars they
  // would count as blanks and split it.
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

std::string Escaped(std::string_view text, std::size_t size = 64) {
  std::string out(size, '\0');
  out.resize(EscapeControlBytes(text, out.data(), out.size()));
  return out;
}

TEST(DiagnosticTest, ControlBytesAreShownEscapedAndEveryOtherByteAsItIs) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"plain C:\\x.txt", "plain C:\\x.txt"},
      {"site.ini\x1B[1A\x1B[2K\rlook_cat: note", "site.ini\\x1B[1A\\x1B[2K\\x0Dlook_cat: note"},
      {"a\nb\tc\x7F", "a\\x0Ab\\x09c\\x7F"},
      {"\0\x01\x1F \x20"sv, "\\x00\\x01\\x1F  "},
      // The C1 controls: as UTF-8, and as single bytes that are no part of a character.
      {"a\xC2\x9B"
       "2Kb",
       "a\\xC2\\x9B2Kb"},
      {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\xC2\xA0"},
      {"\x9B"
       "2K \x80 \x9F",
       "\\x9B2K \\x80 \\x9F"},
      // A continuation byte 80h to 9Fh inside a character is no control.
      {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xE1\x80\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xE1\x80\x80"},
      // Other bytes above 7Fh, UTF-8 or not, go out as they are; an ill-formed lead does not
      // hide the C1 byte after it.
      {"caf\xC3\xA9 \xA0\xFF", "caf\xC3\xA9 \xA0\xFF"},
      {"\xE0\x80\x9B \xC3", "\xE0\\x80\\x9B \xC3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text), c.shown) << c.text;
  // What does not fit is left off, an escape whole.
  EXPECT_EQ(Escaped("ab\x1B", 5), "ab");
  EXPECT_EQ(Escaped("ab\x1B", 6), "ab\\x1B");
  EXPECT_EQ(Escaped("ab\xC2\x9B", 9), "ab");
  EXPECT_EQ(Escaped("ab\xE2\x82\xAC", 4), "ab");
}

}  // namespace
}  // namespace dos::internal

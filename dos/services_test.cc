/*
 * Checks two byte-level text helpers with tables of inputs and results: the splitting of the
 * command tail into parameters, and the escaping of control bytes into a buffer of fixed size.
 */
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
      // Bytes above 7Fh, UTF-8 or not, are no control bytes here.
      {"caf\xC3\xA9 \x80\x9B\xFF", "caf\xC3\xA9 \x80\x9B\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text), c.shown) << c.text;
  // What does not fit is left off, an escape whole.
  EXPECT_EQ(Escaped("ab\x1B", 5), "ab");
  // Two letters and a four-character escape fill six bytes exactly, with none kept for a
  // terminator; of five, the three left cannot hold the escape.
  EXPECT_EQ(Escaped("ab\x1B", 6), "ab\\x1B");
}

}  // namespace
}  // namespace dos::internal

/*
 * Folds, compares and shortens texts byte by byte; the trim returns a view into the caller's
 * bytes, valid only as long as they are.
 */
#include "dos/texts.h"

#include <string>
#include <string_view>

#include "dos/codes.h"

namespace dos {

std::string Cut(std::string_view text, std::size_t limit) {
  // substr clamps the count, so a shorter or empty text comes back whole.
  return std::string(text.substr(0, limit));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

// An all-blank text is emptied by the first loop, and the second then stops at once.
std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace dos

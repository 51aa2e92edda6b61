// The texts of the system: its 255-character limit and the cut to it, DOS's letter case,
// and the blanks around a text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

inline constexpr std::size_t kMaxText = 255;  // every string
// A file name or a search pattern is a text like any other. The DOS tool held them in
// 79 characters; on today's hosts a longer path is ordinary, and cutting it would write a
// report under another name or miss a file that is there, so names are used whole.
inline constexpr std::size_t kMaxFileName = kMaxText;

// The first `limit` bytes of `text`: how every longer text is stored, without notice.
std::string Cut(std::string_view text, std::size_t limit = kMaxText);

// Letter case as DOS folds it (UpperAsciiChar, in host/host_codes.h): a to z turned into
// A to Z; every other byte, national letters included, stays.
std::string UpperAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` without the blanks (spaces and tabs) at its two ends: what a user who wrote them
// around a name or a value meant; the system itself never trims.
std::string_view TrimBlanks(std::string_view text);

}  // namespace dos

// The 11-character DOS search template and the match of DOS names against it.
#pragma once

#include <array>
#include <string_view>

namespace dos {

// Eight name places and three extension places, padded with blanks.
using NameTemplate = std::array<char, 11>;

bool HasWildcards(std::string_view name);

// Builds the template of a search mask: the part before the first dot fills the 8 name
// places, the part after it the 3 extension places; `*` fills the rest of its field with
// `?` and ends that field; characters beyond 8 or 3 are dropped; a to z are upper-cased;
// a trailing dot is dropped. Returns false for a mask with a second dot or starting with
// a dot (DOS answers 3 to those).
bool MakeTemplate(std::string_view mask, NameTemplate* out);

// A DOS name ("A.TXT") padded into the same 11 places.
NameTemplate PadDosName(std::string_view dos_name);

// Every place equal, or `?` in the template; a `?` also matches a padding blank, so
// "A?.TXT" finds "A.TXT".
bool MatchesTemplate(const NameTemplate& pattern, const NameTemplate& name);

}  // namespace dos

/*
 * Turns search masks and DOS names into arrays of the same fixed layout, so that matching is a
 * comparison place by place. Masks are upper-cased on the way in, but names are copied as they
 * stand, so a name with lower-case letters misses a mask that spells them out.
 */
#include "dos/wildcard.h"

#include <cstddef>

#include "dos/dos_names.h"

namespace dos {
namespace {

void FillField(std::string_view part, char* field, std::size_t width) {
  // The blanks go in first, so a short or empty part leaves its remaining places padded.
  for (std::size_t i = 0; i < width; ++i) field[i] = ' ';
  for (std::size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (std::size_t j = i; j < width; ++j) field[j] = '?';
      return;
    }
    field[i] = UpperAsciiChar(part[i]);
  }
}

}  // namespace

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool MakeTemplate(std::string_view mask, NameTemplate* out) {
  // This comes before the search for a dot: "*." becomes "*", whose blank extension places match
  // only names without an extension.
  if (!mask.empty() && mask.back() == '.') mask.remove_suffix(1);
  if (!mask.empty() && mask.front() == '.') return false;
  const std::size_t dot = mask.find('.');
  // Without a dot, the count is npos and the whole mask is the base.
  std::string_view base = mask.substr(0, dot);
  std::string_view ext;
  if (dot != std::string_view::npos) {
    ext = mask.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return false;
  }
  FillField(base, out->data(), 8);
  FillField(ext, out->data() + 8, 3);
  return true;
}

NameTemplate PadDosName(std::string_view dos_name) {
  NameTemplate padded;
  padded.fill(' ');
  const std::size_t dot = dos_name.find('.');
  const std::string_view base = dos_name.substr(0, dot);
  for (std::size_t i = 0; i < base.size() && i < 8; ++i) padded[i] = base[i];
  if (dot != std::string_view::npos) {
    const std::string_view ext = dos_name.substr(dot + 1);
    for (std::size_t i = 0; i < ext.size() && i < 3; ++i) padded[8 + i] = ext[i];
  }
  return padded;
}

bool MatchesTemplate(const NameTemplate& pattern, const NameTemplate& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace dos

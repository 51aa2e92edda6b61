/*
 * Gives every name of a host directory listing an upper-case 8.3 name that is unique within that
 * listing. MakeDosNames takes the names in byte order, in two passes: names that are valid once
 * upper-cased keep that spelling, then the rest get a NAME~N alias built by SplitForAlias and
 * AliasFor. Both passes share one set of taken names, so an alias never displaces a name that was
 * valid by itself. Lengths are counted in bytes, and CutAtCharacter keeps UTF-8 sequences whole.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace dos {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// Upper-cases and turns every character DOS does not accept into '_'.
std::string CleanPart(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char upper = UpperAsciiChar(c);
    out.push_back(IsDosNameChar(static_cast<unsigned char>(upper)) ? upper : '_');
  }
  return out;
}

struct AliasParts {
  std::string name;  // cleaned, not yet cut
  std::string ext;   // cleaned and cut to 3
};

AliasParts SplitForAlias(std::string_view host) {
  // The extension follows the last dot, unless that dot is the first character.
  const std::size_t dot = host.rfind('.');
  // So .profile has no extension, and its alias starts from PROFILE, giving PROFIL~1.
  const bool has_ext = dot != std::string_view::npos && dot > 0;
  std::string_view base = has_ext ? host.substr(0, dot) : host;
  AliasParts parts;
  // Blanks are dropped from the base below but become '_' here, so the extension "t x" gives T_X.
  if (has_ext) parts.ext = CleanPart(CutAtCharacter(host.substr(dot + 1), 3));
  const std::size_t first = base.find_first_not_of('.');
  base = first == std::string_view::npos ? std::string_view() : base.substr(first);
  std::string kept;
  for (char c : base) {
    if (c != ' ' && c != '.') kept.push_back(c);
  }
  parts.name = CleanPart(kept);
  if (parts.name.empty()) parts.name.assign(1, '_');
  return parts;
}

std::string AliasFor(const AliasParts& parts, unsigned n) {
  const std::string number = std::to_string(n);
  // The number takes room from the name: LONGNAME gives LONGNA~1, but LONGN~10.
  std::string alias(CutAtCharacter(parts.name, 8 - 1 - number.size()));
  alias += '~';
  alias += number;
  if (!parts.ext.empty()) {
    alias += '.';
    alias += parts.ext;
  }
  return alias;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

bool IsDosNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_{}~`").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  // A dot must be followed by an extension, so "A." fails; a second dot lands in ext, where
  // IsDosNameChar refuses it.
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return IsDosNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[limit] exists here because the text is longer than the limit. Cutting the bytes C A F C3
  // A9 S at 4 would split the pair C3 A9, so the cut moves back to 3 and leaves CAF.
  std::size_t cut = limit;
  while (cut > 0 && IsContinuationByte(text[cut])) --cut;
  return text.substr(0, cut);
}

std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& host_names) {
  std::vector<std::size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorting makes the names independent of the order in which the host lists the entries; the
  // results still go to the input's indexes.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> dos_names(host_names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(host_names.size() * 2);
  std::vector<std::size_t> need_alias;
  for (std::size_t i : order) {
    std::string upper = UpperAscii(host_names[i]);
    // README sorts before readme and keeps its name; the second insert fails, so readme becomes
    // README~1.
    if (IsValidShortName(upper) && taken.insert(upper).second) {
      dos_names[i] = std::move(upper);
    } else {
      need_alias.push_back(i);
    }
  }

  // The aliases of names that share their first six name characters and their extension
  // are tried from the same numbers on, so the smallest free N for each of them is found
  // without testing the taken ones again and again.
  std::unordered_map<std::string, unsigned> next_n;
  for (std::size_t i : need_alias) {
    const AliasParts parts = SplitForAlias(host_names[i]);
    // Aliases of different keys can still meet once N has two digits and the name is cut to 5, so
    // each one is tested against the taken names as well.
    std::string key(CutAtCharacter(parts.name, 6));
    key += '.';
    key += parts.ext;
    unsigned& n = next_n.try_emplace(key, 1u).first->second;
    std::string alias = AliasFor(parts, n);
    while (!taken.insert(alias).second) alias = AliasFor(parts, ++n);
    ++n;
    dos_names[i] = std::move(alias);
  }
  return dos_names;
}

}  // namespace dos

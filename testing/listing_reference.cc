#include "testing/listing_reference.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>

namespace listing_reference {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `limit` bytes of `text`, less the bytes of a UTF-8 character that the cut would
// split: a cut is never followed by a continuation byte.
std::string CutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t cut = limit;
  while (cut > 0 && IsContinuationByte(text[cut])) --cut;
  return std::string(text.substr(0, cut));
}

// Upper-cased, every byte DOS refuses in a name turned into '_'.
std::string Cleaned(std::string_view text) {
  std::string out = Upper(text);
  for (char& c : out) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) c = '_';
  }
  return out;
}

// The 11 places of a search template or of a padded DOS name: 8 for the name, 3 for the
// extension.
using Places = std::string;

// A field of the template: upper-cased, '*' filling the rest with '?', cut to `width`,
// padded with blanks.
Places Field(std::string_view text, std::size_t width) {
  Places out;
  for (char c : text) {
    if (out.size() == width) break;
    if (c == '*') {
      out.append(width - out.size(), '?');
      break;
    }
    out += Upper(std::string_view(&c, 1));
  }
  out.append(width - out.size(), ' ');
  return out;
}

// The template of a mask, or false for a mask that DOS refuses (a second dot, or a dot
// first). A trailing dot leaves an empty extension.
bool Template(std::string_view mask, Places* out) {
  const std::size_t dot = mask.find('.');
  if (dot == 0) return false;
  if (dot != std::string_view::npos && mask.find('.', dot + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view ext = dot == std::string_view::npos ? "" : mask.substr(dot + 1);
  *out = Field(mask.substr(0, dot), 8) + Field(ext, 3);
  return true;
}

Places Padded(std::string_view dos_name) {
  const std::size_t dot = dos_name.find('.');
  const std::string_view ext = dot == std::string_view::npos ? "" : dos_name.substr(dot + 1);
  std::string name(dos_name.substr(0, dot));
  name.append(8 - name.size(), ' ');
  std::string extension(ext);
  extension.append(3 - extension.size(), ' ');
  return name + extension;
}

bool Matches(const Places& wanted, const Places& name) {
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != '?' && wanted[i] != name[i]) return false;
  }
  return true;
}

bool IsDevice(std::string_view name) {
  const std::string base = Upper(name.substr(0, name.find('.')));
  return base == "NUL" || base == "CON";
}

// The entry that the lookup of a name without wildcards finds: the host name exactly; else
// the first in byte order of the host names equal to it ignoring case; else of those whose
// DOS name is it in capitals; else of those whose 8.3 template is the name's. entries.size()
// when no rule finds one.
std::size_t Lookup(const std::vector<Entry>& entries, const std::vector<std::string>& dos_names,
                   std::string_view name) {
  const std::size_t none = entries.size();
  const auto first = [&](auto holds) {
    std::size_t best = none;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (holds(i) && (best == none || entries[i].name < entries[best].name)) best = i;
    }
    return best;
  };
  const std::string upper = Upper(name);
  Places wanted;
  const bool has_template = Template(name, &wanted);
  for (const auto& rule : {
           std::function<bool(std::size_t)>([&](std::size_t i) { return entries[i].name == name; }),
           std::function<bool(std::size_t)>(
               [&](std::size_t i) { return Upper(entries[i].name) == upper; }),
           std::function<bool(std::size_t)>([&](std::size_t i) { return dos_names[i] == upper; }),
           std::function<bool(std::size_t)>([&](std::size_t i) {
             Places cut;
             return has_template && Template(entries[i].name, &cut) && cut == wanted;
           }),
       }) {
    if (const std::size_t found = first(rule); found != none) return found;
  }
  return none;
}

bool Admitted(const Entry& entry, std::uint8_t attr) {
  const bool hidden = !entry.name.empty() && entry.name[0] == '.';
  if (hidden && (attr & 0x02) == 0) return false;
  if (entry.kind == Kind::kSystem && (attr & 0x04) == 0) return false;
  if (entry.kind == Kind::kDirectory && (attr & 0x10) == 0) return false;
  return true;
}

std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsDosNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_{}~`").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  const auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return IsDosNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

// The extension is what follows the last dot, when that dot is not the first character;
// the name is what stands before it, less its leading dots and every blank and dot.
std::string Alias(std::string_view host_name, unsigned n) {
  const std::size_t dot = host_name.rfind('.');
  const bool has_ext = dot != std::string_view::npos && dot > 0;
  const std::string ext = has_ext ? Cleaned(CutAtCharacter(host_name.substr(dot + 1), 3)) : "";
  std::string_view base = has_ext ? host_name.substr(0, dot) : host_name;
  base.remove_prefix(std::min(base.find_first_not_of('.'), base.size()));
  std::string name;
  for (char c : base) {
    if (c != ' ' && c != '.') name += c;
  }
  name = Cleaned(name);
  if (name.empty()) name = "_";
  const std::string number = std::to_string(n);
  std::string alias =
      CutAtCharacter(name, number.size() < 7 ? 7 - number.size() : 0) + "~" + number;
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

std::vector<std::string> DosNames(const std::vector<std::string>& host_names) {
  std::vector<std::size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
  std::vector<std::string> dos(host_names.size());
  std::set<std::string> taken;
  // Every name that is a valid 8.3 name in capitals keeps it, unless a name before it in
  // byte order took it.
  for (const std::size_t i : order) {
    const std::string upper = Upper(host_names[i]);
    if (IsValidShortName(upper) && taken.insert(upper).second) dos[i] = upper;
  }
  // Then every other name, in byte order, the alias of the smallest number not taken. Names
  // whose first aliases are the same have the same alias for every number (the alias is
  // made of the name cut to at most six bytes and the extension, and a shorter cut of that
  // cut is the same cut of the name): such a name starts after the number the last of them
  // took, every smaller one being taken.
  std::map<std::string, unsigned> last_taken;
  for (const std::size_t i : order) {
    if (!dos[i].empty()) continue;
    unsigned& n = last_taken[Alias(host_names[i], 1)];
    while (dos[i].empty()) {
      const std::string alias = Alias(host_names[i], ++n);
      if (taken.insert(alias).second) dos[i] = alias;
    }
  }
  return dos;
}

std::vector<std::string> NamesOf(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const Entry& entry : entries) names.push_back(entry.name);
  return names;
}

int Search(const std::vector<Entry>& entries, std::string_view mask, std::uint8_t attr,
           std::vector<Found>* found) {
  return Search(entries, DosNames(NamesOf(entries)), mask, attr, found);
}

int Search(const std::vector<Entry>& entries, const std::vector<std::string>& dos_names,
           std::string_view mask, std::uint8_t attr, std::vector<Found>* found) {
  found->clear();
  const bool wild = mask.find_first_of("*?") != std::string_view::npos;
  Places wanted;
  if (wild && !Template(mask, &wanted)) return 3;
  if (mask.empty() || attr == 0x08) return 18;
  std::vector<std::size_t> matched;
  if (wild) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (Matches(wanted, Padded(dos_names[i]))) matched.push_back(i);
    }
  } else if (!IsDevice(mask)) {
    if (const std::size_t i = Lookup(entries, dos_names, mask); i != entries.size()) {
      matched.push_back(i);
    }
  }
  for (const std::size_t i : matched) {
    if (Admitted(entries[i], attr)) found->push_back(Found{dos_names[i], entries[i].size});
  }
  std::sort(found->begin(), found->end(),
            [](const Found& a, const Found& b) { return a.dos_name < b.dos_name; });
  return found->empty() ? 18 : 0;
}

std::string EntryLine(std::string_view dos_name, std::uint64_t size) {
  return RightAligned(std::string(dos_name), 13) + "  ---------- " +
         RightAligned(std::to_string(size), 8) + " byte";
}

std::string CatalogBlock(std::string_view catalog, int code, const std::vector<Found>& found) {
  std::string block = ">Catalog of " + std::string(catalog) + "\\:\r\n";
  if (code == 18) block += "_Catalog is empty_\r\n\r\n";
  for (const Found& entry : found) block += EntryLine(entry.dos_name, entry.size) + "\r\n";
  return block + "\r\n";
}

}  // namespace listing_reference

#include "dos/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/host_name_sort.h"
#include "dos/listing_thresholds.h"
#include "dos/prefetch.h"
#include "dos/taken_names.h"

namespace dos {
namespace {

using naming::HashOf;
using naming::SlotOf;
using naming::SortByHostName;
using naming::TakenNames;

// The bytes DOS accepts in a name, one flag each: the test runs for every byte of every
// name of a folder.
constexpr std::array<bool, 256> MakeNameCharTable() {
  std::array<bool, 256> table{};
  for (int c = 0x80; c < 256; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c : std::string_view("!#$%&'()-@^_{}~`")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kNameChar = MakeNameCharTable();

// Each byte as a valid 8.3 name holds it: upper-cased (as UpperAsciiChar folds it), or 0
// for one no DOS name takes. The dot is kept for the caller to place.
constexpr std::array<char, 256> MakeShortNameChars() {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (kNameChar[static_cast<unsigned char>(upper)]) table[static_cast<std::size_t>(c)] = upper;
  }
  table[static_cast<unsigned char>('.')] = '.';
  return table;
}
constexpr std::array<char, 256> kShortChar = MakeShortNameChars();

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

char CleanChar(char c) {
  const char upper = UpperAsciiChar(c);
  return IsDosNameChar(static_cast<unsigned char>(upper)) ? upper : '_';
}

// What an alias is made of, in fixed storage. The name part is kept only as far as any
// alias can use it, plus one byte to tell whether a cut would split a UTF-8 character.
struct AliasParts {
  char name[9]{};
  // Of the cleaned name part, up to the nine bytes kept: a longer part counts as nine, as no
  // alias takes more than eight.
  std::size_t name_size = 0;
  char ext[3]{};
  std::size_t ext_size = 0;

  std::string_view Name() const { return {name, std::min(name_size, sizeof name)}; }
  // The name part cut to at most `limit` bytes (limit < 9), never inside a character.
  std::size_t NameCut(std::size_t limit) const {
    if (name_size <= limit) return name_size;
    std::size_t cut = limit;
    while (cut > 0 && IsContinuationByte(name[cut])) --cut;
    return cut;
  }
};

AliasParts SplitForAlias(std::string_view host) {
  // The extension follows the last dot, unless that dot is the first character.
  const std::size_t dot = host.rfind('.');
  const bool has_ext = dot != std::string_view::npos && dot > 0;
  std::string_view base = has_ext ? host.substr(0, dot) : host;
  AliasParts parts;
  if (has_ext) {
    for (char c : CutAtCharacter(host.substr(dot + 1), 3))
      parts.ext[parts.ext_size++] = CleanChar(c);
  }
  const std::size_t first = base.find_first_not_of('.');
  base = first == std::string_view::npos ? std::string_view() : base.substr(first);
  for (char c : base) {
    if (c == ' ' || c == '.') continue;
    parts.name[parts.name_size++] = CleanChar(c);
    if (parts.name_size == sizeof parts.name) break;
  }
  if (parts.name_size == 0) {
    parts.name[0] = '_';
    parts.name_size = 1;
  }
  return parts;
}

// NAME~N.EXT, the name part cut to leave room for the number. Past seven digits no name
// is left and the alias is cut to the 12 bytes a DOS name has.
DosName AliasFor(const AliasParts& parts, unsigned n) {
  char number[16];
  std::size_t digits = 0;
  for (unsigned rest = n; rest > 0 || digits == 0; rest /= 10)
    number[digits++] = static_cast<char>('0' + rest % 10);
  // Copies of a fixed size, the bytes past each part written over or cleared after.
  char text[32];
  std::size_t size = parts.NameCut(digits < 7 ? 7 - digits : 0);
  std::memcpy(text, parts.name, 8);
  text[size++] = '~';
  while (digits > 0) text[size++] = number[--digits];
  if (parts.ext_size > 0) {
    text[size++] = '.';
    std::memcpy(text + size, parts.ext, sizeof parts.ext);
    size += parts.ext_size;
  }
  std::memset(text + size, 0, 12);
  DosName alias;
  std::memcpy(alias.data(), text, alias.size());
  return alias;
}

// The upper-cased name when it is a valid 8.3 name: one to eight name bytes, then, after
// a dot, one to three.
bool ShortNameOf(std::string_view host, DosName* out) {
  const std::size_t size = host.size();
  if (size == 0 || size > out->size()) return false;
  DosName upper{};
  std::size_t dot = size;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = kShortChar[static_cast<unsigned char>(host[i])];
    if (c == '\0') return false;
    if (c == '.') {
      if (dot != size) return false;
      dot = i;
    }
    upper[i] = c;
  }
  if (dot == 0 || dot > 8) return false;
  if (dot != size && (size - dot - 1 == 0 || size - dot - 1 > 3)) return false;
  *out = upper;
  return true;
}

// Whether two aliases share their key: the first six name bytes and the extension.
bool SameAliasKey(const AliasParts& a, const AliasParts& b) {
  const std::size_t cut = a.NameCut(6);
  return cut == b.NameCut(6) && std::memcmp(a.name, b.name, cut) == 0 && a.ext_size == b.ext_size &&
         std::memcmp(a.ext, b.ext, a.ext_size) == 0;
}

// The next number to try for aliases that share the first six name bytes and the
// extension; grows as keys come.
class NextNumbers {
 public:
  unsigned& For(const AliasParts& parts) {
    Key key{};
    const std::size_t cut = parts.NameCut(6);
    std::memcpy(key.bytes.data(), parts.name, cut);
    key.bytes[cut] = '.';
    std::memcpy(key.bytes.data() + cut + 1, parts.ext, parts.ext_size);
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Slot& slot = slots_[Find(key)];
    if (!slot.used) {
      slot = Slot{key, 1, true};
      ++used_;
    }
    return slot.next;
  }

 private:
  struct Key {
    std::array<char, 11> bytes;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key{};
    unsigned next = 1;
    bool used = false;
  };

  std::size_t Find(const Key& key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SlotOf(HashOf(key.bytes.data(), key.bytes.size()), mask);;
         slot = (slot + 1) & mask) {
      if (!slots_[slot].used || slots_[slot].key == key) return slot;
    }
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot());
    for (const Slot& slot : old) {
      if (slot.used) slots_[Find(slot.key)] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// Calls visit(i, name of entry i) for every entry in order.
template <typename Names, typename Visit>
void ForEachName(const Names& names, Visit visit) {
  for (std::size_t i = 0; i < names.size(); ++i) visit(i, names.name(i));
}
// The same, a part at a time: no search for the part of each entry.
template <typename Visit>
void ForEachName(const PartNames& names, Visit visit) {
  for (std::size_t k = 0; k < names.parts.size(); ++k) {
    const host::HostNames& part = *names.parts[k];
    for (std::size_t j = 0; j < part.size(); ++j) visit(names.first[k] + j, part.name(j));
  }
}

// The aliases to give, in host-name order, made a few ahead, and the memory they will need
// asked for meanwhile: they go to positions all over the folder, so the records they go in
// and the names they come from are asked for 2 * kAliasesAhead aliases ahead, and the
// table slot that the alias kAliasesAhead on will likely take while the names between share
// its key (1,000,000 aliases of one key, pinned: 1.81 and 1.98 s against 1.92 and 2.13 s
// without, bench/README.md).
template <typename Names>
class AliasesAhead {
 public:
  AliasesAhead(const Names& names, const std::vector<std::uint32_t>& order,
               const std::vector<DosName>& records, const TakenNames& taken)
      : names_(names), order_(order), records_(records), taken_(taken) {
    for (std::size_t k = 0; k < std::min(kAliasesAhead, order.size()); ++k) {
      upcoming_[k] = SplitForAlias(names.name(order[k]));
    }
  }

  // The parts of alias k, for k = 0, 1, ...
  AliasParts Take(std::size_t k) const {
    if (k + 2 * kAliasesAhead < order_.size()) {
      const std::uint32_t far = order_[k + 2 * kAliasesAhead];
      Prefetch(&records_[far]);
      Prefetch(names_.name(far).data());
    }
    return upcoming_[k % kAliasesAhead];
  }
  // Once alias k (of `parts`) knows the number `n` it tries first: the parts of the alias
  // kAliasesAhead on made, and the slot it will likely take asked for.
  void MakeAhead(std::size_t k, const AliasParts& parts, unsigned n) {
    if (k + kAliasesAhead >= order_.size()) return;
    AliasParts& next = upcoming_[k % kAliasesAhead];
    next = SplitForAlias(names_.name(order_[k + kAliasesAhead]));
    if (SameAliasKey(next, parts)) {
      taken_.Prefetch(TakenNames::Hash(AliasFor(next, n + static_cast<unsigned>(kAliasesAhead))));
    }
  }

 private:
  const Names& names_;
  const std::vector<std::uint32_t>& order_;
  const std::vector<DosName>& records_;
  const TakenNames& taken_;
  std::array<AliasParts, kAliasesAhead> upcoming_;
};

// Valid 8.3 names keep theirs, the first in byte order winning a clash, whatever order
// they come in; the others, the clashes' losers among them, get aliases in byte order of
// their host names: only those are sorted.
template <typename Names>
void BuildDosNames(const Names& names, std::vector<DosName>* out) {
  const std::size_t count = names.size();
  out->assign(count, DosName{});
  TakenNames taken(*out, count);
  std::vector<std::uint32_t> need_alias;
  ForEachName(names,
              [out](std::size_t i, std::string_view name) { ShortNameOf(name, &(*out)[i]); });
  // A record left all zero is a name that is no valid 8.3 name.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t index = static_cast<std::uint32_t>(i);
    if ((*out)[i][0] == '\0') {
      need_alias.push_back(index);
      continue;
    }
    const std::uint64_t hash = TakenNames::Hash((*out)[i]);
    const std::size_t slot = taken.Find((*out)[i], hash);
    if (taken.Empty(slot)) {
      taken.Put(slot, index, hash);
    } else if (names.name(i) < names.name(taken.At(slot))) {
      // A clash's loser is left all zero as well: its record waits for its alias.
      need_alias.push_back(taken.At(slot));
      (*out)[taken.At(slot)] = DosName{};
      taken.Put(slot, index);
    } else {
      need_alias.push_back(index);
      (*out)[i] = DosName{};
    }
  }
  // Many aliases: the table's memory goes while their host names are sorted (which takes
  // memory of its own), and the names kept are put back in it after.
  const bool many = need_alias.size() >= kRadixSortFrom;
  if (many) taken.Release();
  SortByHostName(names, &need_alias);
  if (many) {
    taken.Reset(count);
    for (std::size_t i = 0; i < count; ++i) {
      if ((*out)[i][0] == '\0') continue;
      const std::uint64_t hash = TakenNames::Hash((*out)[i]);
      taken.Put(taken.Find((*out)[i], hash), static_cast<std::uint32_t>(i), hash);
    }
  }

  // Aliases sharing their key are tried from the number after the last one given, so the
  // smallest free N for each is found without testing the taken ones again and again.
  AliasesAhead<Names> ahead(names, need_alias, *out, taken);
  NextNumbers next_n;
  for (std::size_t k = 0; k < need_alias.size(); ++k) {
    const std::uint32_t i = need_alias[k];
    const AliasParts parts = ahead.Take(k);
    unsigned& n = next_n.For(parts);
    ahead.MakeAhead(k, parts, n);
    for (;; ++n) {
      (*out)[i] = AliasFor(parts, n);
      const std::size_t slot = taken.Find((*out)[i]);
      if (taken.Empty(slot)) {
        taken.Put(slot, i);
        break;
      }
    }
    ++n;
  }
}

struct ViewNames {
  const std::vector<std::string_view>& views;
  std::size_t size() const { return views.size(); }
  std::string_view name(std::size_t i) const { return views[i]; }
};

}  // namespace

bool IsDosNameChar(unsigned char c) { return kNameChar[c]; }

bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return IsDosNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && IsContinuationByte(text[cut])) --cut;
  return text.substr(0, cut);
}

std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& host_names) {
  std::vector<DosName> packed;
  BuildDosNames(ViewNames{host_names}, &packed);
  std::vector<std::string> dos_names;
  dos_names.reserve(packed.size());
  for (const DosName& name : packed) dos_names.emplace_back(DosNameText(name));
  return dos_names;
}

void MakeDosNames(const host::HostNames& names, std::vector<DosName>* out) {
  BuildDosNames(names, out);
}

void MakeDosNames(const PartNames& names, std::vector<DosName>* out) { BuildDosNames(names, out); }

}  // namespace dos

#include "dos/dos_names.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/prefetch.h"
#include "dos/radix_sort.h"

namespace dos {
namespace {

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

// The bytes of `word` that are 0, as 0x80 in each of them and 0 in every other (exact: no
// carry crosses from one byte into the next).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The first `count` bytes of a little-endian word (count < 8).
constexpr std::uint64_t FirstBytes(std::size_t count) {
  return (std::uint64_t{1} << (8 * count)) - 1;
}

// The upper-cased name when it is a valid 8.3 name: one to eight name bytes, then, after
// a dot, one to three.
bool ShortNameOf(std::string_view host, DosName* out) {
  const std::size_t size = host.size();
  if (size == 0 || size > out->size()) return false;
  std::size_t dot = size;
  DosName upper{};
  if constexpr (std::endian::native == std::endian::little) {
    // Each byte through the table, then the two tests over the whole name a word at a
    // time: no byte the table refused (0), at most one dot. The bytes past the name are
    // 0xFF, which is neither.
    unsigned char bytes[16];
    std::memset(bytes, 0xFF, sizeof bytes);
    const auto put = [&](std::size_t i) {
      bytes[i] = static_cast<unsigned char>(kShortChar[static_cast<unsigned char>(host[i])]);
    };
    switch (size) {  // straight on from the last byte: no loop to count
      case 12:
        put(11);
        [[fallthrough]];
      case 11:
        put(10);
        [[fallthrough]];
      case 10:
        put(9);
        [[fallthrough]];
      case 9:
        put(8);
        [[fallthrough]];
      case 8:
        put(7);
        [[fallthrough]];
      case 7:
        put(6);
        [[fallthrough]];
      case 6:
        put(5);
        [[fallthrough]];
      case 5:
        put(4);
        [[fallthrough]];
      case 4:
        put(3);
        [[fallthrough]];
      case 3:
        put(2);
        [[fallthrough]];
      case 2:
        put(1);
        [[fallthrough]];
      default:
        put(0);
    }
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    if ((ZeroBytes(low) | ZeroBytes(high)) != 0) return false;
    constexpr std::uint64_t kDots = 0x2E2E2E2E2E2E2E2EULL;
    const std::uint64_t dots_low = ZeroBytes(low ^ kDots);
    const std::uint64_t dots_high = ZeroBytes(high ^ kDots);
    // A second dot is a second bit in either word, or a bit in both.
    const std::uint64_t dots = dots_low != 0 ? dots_low : dots_high;
    if ((dots_low != 0 && dots_high != 0) || (dots & (dots - 1)) != 0) return false;
    if (dots != 0) {
      dot = (dots_low != 0 ? 0 : 8) + static_cast<std::size_t>(std::countr_zero(dots)) / 8;
    }
    low &= size >= 8 ? ~std::uint64_t{0} : FirstBytes(size);
    high &= size <= 8 ? 0 : FirstBytes(size - 8);
    std::memcpy(upper.data(), &low, 8);
    std::memcpy(upper.data() + 8, &high, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = kShortChar[static_cast<unsigned char>(host[i])];
      if (c == '\0') return false;
      if (c == '.') {
        if (dot != size) return false;
        dot = i;
      }
      upper[i] = c;
    }
  }
  if (dot == 0 || dot > 8) return false;
  if (dot != size && (size - dot - 1 == 0 || size - dot - 1 > 3)) return false;
  *out = upper;
  return true;
}

// MurmurHash3's finaliser: every input bit reaches every output bit, so names that differ
// in one place still spread over the whole table.
std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t HashOf(const char* bytes, std::size_t size) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ size;
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, std::min<std::size_t>(8, size - i));
    h = Mix(h ^ word) + i;
  }
  return h;
}

// HashOf of the 12 bytes of a DOS name, the loop unrolled.
std::uint64_t HashOfName(const DosName& name) {
  std::uint64_t first = 0;
  std::uint32_t last = 0;
  std::memcpy(&first, name.data(), 8);
  std::memcpy(&last, name.data() + 8, 4);
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ name.size();
  h = Mix(h ^ first);
  return Mix(h ^ last) + 8;
}

// The slot a hash starts at in a table of mask + 1 slots (the low bits, on a 32-bit host
// too).
std::size_t SlotOf(std::uint64_t hash, std::size_t mask) {
  return static_cast<std::size_t>(hash) & mask;
}

std::size_t TableSize(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

bool SameName(const DosName& a, const DosName& b) {
  std::uint64_t a8, b8;
  std::uint32_t a4, b4;
  std::memcpy(&a8, a.data(), 8);
  std::memcpy(&b8, b.data(), 8);
  std::memcpy(&a4, a.data() + 8, 4);
  std::memcpy(&b4, b.data() + 8, 4);
  return a8 == b8 && a4 == b4;
}

// The DOS names taken so far: open addressing over the positions of their records. Each
// slot keeps, beside the position, as many bits of the name's hash as the position leaves
// free, so that a slot of another name seldom needs its record read.
class TakenNames {
 public:
  TakenNames(const std::vector<DosName>& names, std::size_t count)
      : names_(names),
        slots_(TableSize(count), kEmpty),
        position_bits_(static_cast<unsigned>(std::bit_width(count))),
        position_mask_(position_bits_ >= 32 ? ~0u : (1u << position_bits_) - 1),
        tag_mask_(position_bits_ >= 32 ? 0u : ~0u >> position_bits_) {}

  static std::uint64_t Hash(const DosName& name) { return HashOfName(name); }

  // Asks for the first slot of a name with this hash to be brought near, ahead of time.
  void Prefetch(std::uint64_t hash) const {
    dos::Prefetch(&slots_[SlotOf(hash, slots_.size() - 1)]);
  }

  // The slot of `name`: either the one holding it or the empty one it would go in.
  std::size_t Find(const DosName& name) const { return Find(name, Hash(name)); }
  std::size_t Find(const DosName& name, std::uint64_t hash) const {
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 40) & tag_mask_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SlotOf(hash, mask);; slot = (slot + 1) & mask) {
      const std::uint32_t value = slots_[slot];
      if (value == kEmpty) return slot;
      if (TagOf(value) == tag && SameName(names_[value & position_mask_], name)) return slot;
    }
  }
  bool Empty(std::size_t slot) const { return slots_[slot] == kEmpty; }
  // Gives the slots' memory back; Reset takes it again, all empty.
  void Release() { std::vector<std::uint32_t>().swap(slots_); }
  void Reset(std::size_t count) { slots_.assign(TableSize(count), kEmpty); }
  std::uint32_t At(std::size_t slot) const { return slots_[slot] & position_mask_; }
  void Put(std::size_t slot, std::uint32_t position) {
    Put(slot, position, Hash(names_[position]));
  }
  void Put(std::size_t slot, std::uint32_t position, std::uint64_t hash) {
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 40) & tag_mask_;
    slots_[slot] = position_bits_ >= 32 ? position : tag << position_bits_ | position;
  }

 private:
  // No position reaches the mask itself, so the value of an empty slot is no entry.
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  std::uint32_t TagOf(std::uint32_t value) const {
    return position_bits_ >= 32 ? 0u : value >> position_bits_;
  }

  const std::vector<DosName>& names_;
  std::vector<std::uint32_t> slots_;
  unsigned position_bits_;
  std::uint32_t position_mask_;
  std::uint32_t tag_mask_;
};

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

// From this many names on, the host names are sorted by a radix sort first.
constexpr std::size_t kRadixFrom = 1024;

// Sorts positions by their host names. Names that need aliases often share a long start
// ("IMG_2024...", "backup-of-..."): the bytes they all share are skipped, and the next
// eight are compared as one number before the rest of the names are.
template <typename Names>
void SortByHostName(const Names& names, std::vector<std::uint32_t>* positions) {
  if (positions->empty()) return;
  std::string_view first = names.name(positions->front());
  std::size_t shared = first.size();
  for (const std::uint32_t i : *positions) {
    const std::string_view name = names.name(i);
    std::size_t same = 0;
    while (same < shared && same < name.size() && name[same] == first[same]) ++same;
    shared = same;
  }
  // The key in two halves beside the position: 12 bytes a name, not 16.
  struct Keyed {
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t position;
    std::uint64_t Key() const { return std::uint64_t{high} << 32 | low; }
  };
  std::vector<Keyed> keyed;
  keyed.reserve(positions->size());
  for (const std::uint32_t i : *positions) {
    const std::string_view name = names.name(i);
    std::uint64_t key = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      const std::size_t at = shared + b;
      key = key << 8 | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0u);
    }
    keyed.push_back(
        Keyed{static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), i});
  }
  const std::size_t rest = shared + 8;
  const auto less = [&](const Keyed& a, const Keyed& b) {
    if (a.Key() != b.Key()) return a.Key() < b.Key();
    const std::string_view x = names.name(a.position);
    const std::string_view y = names.name(b.position);
    // Equal keys: equal up to `rest`, or one name ended within it and is the shorter.
    if (x.size() <= rest || y.size() <= rest) return x.size() < y.size();
    return x.substr(rest) < y.substr(rest);
  };
  // Many names: sorted by their keys by a radix sort, then each run of one key by the rest
  // of the names. The names are distinct, so either way gives the one order. The positions
  // are held by the keys meanwhile: their memory goes while the radix sort takes its own.
  if (keyed.size() < kRadixFrom) {
    std::sort(keyed.begin(), keyed.end(), less);
  } else {
    std::vector<std::uint32_t>().swap(*positions);
    RadixSortByKey<1>(
        &keyed, [](const Keyed& k, std::size_t) { return k.Key(); }, SortMemory::kHalf);
    for (auto run = keyed.begin(); run != keyed.end();) {
      const auto end =
          std::find_if(run, keyed.end(), [&](const Keyed& k) { return k.Key() != run->Key(); });
      if (end - run > 1) std::sort(run, end, less);
      run = end;
    }
    positions->resize(keyed.size());
  }
  for (std::size_t k = 0; k < keyed.size(); ++k) (*positions)[k] = keyed[k].position;
}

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

// Valid 8.3 names keep theirs, the first in byte order winning a clash, whatever order
// they come in; the others, the clashes' losers among them, get aliases in byte order of
// their host names: only those are sorted.
template <typename Names>
void BuildDosNames(const Names& names, std::vector<DosName>* out) {
  const std::size_t count = names.size();
  out->assign(count, DosName{});
  TakenNames taken(*out, count);
  std::vector<std::uint32_t> need_alias;
  // A record left all zero is a name that is no valid 8.3 name.
  ForEachName(names,
              [out](std::size_t i, std::string_view name) { ShortNameOf(name, &(*out)[i]); });
  // The table is far larger than the caches: its slots are asked for a few names ahead,
  // and the hashes then computed are kept until their names come.
  constexpr std::size_t kAhead = 16;
  std::array<std::uint64_t, kAhead> hashes{};
  for (std::size_t i = 0; i < std::min(kAhead, count); ++i) {
    if ((*out)[i][0] != '\0') hashes[i] = TakenNames::Hash((*out)[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t hash = hashes[i % kAhead];
    if (i + kAhead < count && (*out)[i + kAhead][0] != '\0') {
      hashes[i % kAhead] = TakenNames::Hash((*out)[i + kAhead]);
      taken.Prefetch(hashes[i % kAhead]);
    }
    const std::uint32_t index = static_cast<std::uint32_t>(i);
    if ((*out)[i][0] == '\0') {
      need_alias.push_back(index);
      continue;
    }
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
  const bool many = need_alias.size() >= kRadixFrom;
  if (many) taken.Release();
  SortByHostName(names, &need_alias);
  if (many) {
    taken.Reset(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count && (*out)[i + kAhead][0] != '\0') {
        hashes[i % kAhead] = TakenNames::Hash((*out)[i + kAhead]);
        taken.Prefetch(hashes[i % kAhead]);
      }
      if ((*out)[i][0] == '\0') continue;
      const std::uint64_t hash = i < kAhead ? TakenNames::Hash((*out)[i]) : hashes[i % kAhead];
      taken.Put(taken.Find((*out)[i], hash), static_cast<std::uint32_t>(i), hash);
    }
  }

  // Aliases sharing their key are tried from the number after the last one given, so the
  // smallest free N for each is found without testing the taken ones again and again.
  // They are given in host-name order to positions all over the folder: the records they
  // go in and the names they come from are asked for some aliases ahead, and the table
  // slot of the alias a few ahead, for the number it takes while the names between share
  // its key.
  constexpr std::size_t kAliasesAhead = 8;
  std::array<AliasParts, kAliasesAhead> upcoming;
  const std::size_t aliases = need_alias.size();
  for (std::size_t k = 0; k < std::min(kAliasesAhead, aliases); ++k) {
    upcoming[k] = SplitForAlias(names.name(need_alias[k]));
  }
  NextNumbers next_n;
  for (std::size_t k = 0; k < aliases; ++k) {
    const std::uint32_t i = need_alias[k];
    const AliasParts parts = upcoming[k % kAliasesAhead];
    if (k + 2 * kAliasesAhead < aliases) {
      const std::uint32_t far = need_alias[k + 2 * kAliasesAhead];
      Prefetch(&(*out)[far]);
      Prefetch(names.name(far).data());
    }
    unsigned& n = next_n.For(parts);
    if (k + kAliasesAhead < aliases) {
      AliasParts& next = upcoming[k % kAliasesAhead];
      next = SplitForAlias(names.name(need_alias[k + kAliasesAhead]));
      if (SameAliasKey(next, parts)) {
        taken.Prefetch(TakenNames::Hash(AliasFor(next, n + static_cast<unsigned>(kAliasesAhead))));
      }
    }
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

// The DOS names taken so far in a folder, for the naming (dos_names.cc): a table of the
// positions of their records, and the hash it is addressed by.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dos/dos_names.h"
#include "dos/prefetch.h"

namespace dos::naming {

// MurmurHash3's finaliser: every input bit reaches every output bit, so names that differ
// in one place still spread over the whole table.
inline std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

inline std::uint64_t HashOf(const char* bytes, std::size_t size) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ size;
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, std::min<std::size_t>(8, size - i));
    h = Mix(h ^ word) + i;
  }
  return h;
}

// HashOf of the 12 bytes of a DOS name, the loop unrolled.
inline std::uint64_t HashOfName(const DosName& name) {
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
inline std::size_t SlotOf(std::uint64_t hash, std::size_t mask) {
  return static_cast<std::size_t>(hash) & mask;
}

inline std::size_t TableSize(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

inline bool SameName(const DosName& a, const DosName& b) {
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

}  // namespace dos::naming

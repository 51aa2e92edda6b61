// The order of a folder's host names, for the aliases (dos_names.cc): byte order, by a
// radix sort on their first differing bytes in a large folder.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/listing_thresholds.h"
#include "dos/radix_sort.h"

namespace dos::naming {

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
  if (keyed.size() < kRadixSortFrom) {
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

}  // namespace dos::naming

#include "dos/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace dos {
namespace {

// A key of two words and the place the record had, to see that records of one key keep
// their order.
struct Record {
  std::uint64_t high;
  std::uint64_t low;
  std::uint32_t place;
};

std::uint64_t WordOf(const Record& record, std::size_t w) {
  return w == 0 ? record.low : record.high;
}

// Sizes on both sides of where the sort changes its digits and where a half is one record
// more than the other; keys that differ anywhere, in a few bytes only, or not at all.
TEST(RadixSortTest, AsAStableSortWithWholeOrHalfTheMemory) {
  std::mt19937_64 random(5);
  for (const std::size_t count : {0u, 1u, 2u, 3u, 1000u, 65535u, 65536u, 70001u, 140001u}) {
    for (const int kind : {0, 1, 2}) {
      std::vector<Record> records(count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t r = random();
        records[i].high = kind == 0 ? r : kind == 1 ? 0x4630303030303030ULL | (r & 0x0F0F00) : 7;
        records[i].low = kind == 0 ? random() : kind == 1 ? (r >> 32) % 5 : 7;
        records[i].place = static_cast<std::uint32_t>(i);
      }
      // The stable order: by key, then by the place each record had.
      std::vector<Record> expected = records;
      std::sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) {
        if (a.high != b.high) return a.high < b.high;
        return a.low != b.low ? a.low < b.low : a.place < b.place;
      });
      for (const SortMemory memory : {SortMemory::kWhole, SortMemory::kHalf}) {
        std::vector<Record> sorted = records;
        RadixSortByKey<2>(&sorted, WordOf, memory);
        ASSERT_EQ(sorted.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
          ASSERT_EQ(sorted[i].place, expected[i].place)
              << count << " " << kind << " " << (memory == SortMemory::kHalf) << " " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dos

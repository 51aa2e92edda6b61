// A least-significant-digit radix sort of records by a key of one or more 64-bit words,
// for the listing's sorts (search.cc, dos_names.cc): a folder's keys tend to differ in a few
// bytes only, and only the digits in which they differ are passed over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace dos {

// Sorts `records` by their keys, in digits of `Bits` bits (8 or 16): word(record, w) is
// word w of a record's key, word 0 the lowest. Records of the same key keep their order.
// Takes a second array of the records' size while it sorts.
template <unsigned Bits, std::size_t Words, typename Record, typename Word>
void RadixSortByKey(std::vector<Record>* records, Word word) {
  static_assert(Bits == 8 || Bits == 16);
  constexpr std::size_t kValues = std::size_t{1} << Bits;
  constexpr unsigned kPerWord = 64 / Bits;
  constexpr std::uint64_t kMask = kValues - 1;
  const std::size_t count = records->size();
  if (count < 2) return;
  // The digits in which any key differs from the first one.
  std::array<std::uint64_t, Words> differs{};
  const Record& first = records->front();
  for (const Record& record : *records) {
    for (std::size_t w = 0; w < Words; ++w) differs[w] |= word(record, w) ^ word(first, w);
  }
  std::array<unsigned, Words * kPerWord> digits{};
  std::size_t passes = 0;
  for (unsigned d = 0; d < Words * kPerWord; ++d) {
    if (((differs[d / kPerWord] >> (Bits * (d % kPerWord))) & kMask) != 0) digits[passes++] = d;
  }
  if (passes == 0) return;
  const auto digit_of = [&word](const Record& record, unsigned d) {
    return static_cast<std::size_t>((word(record, d / kPerWord) >> (Bits * (d % kPerWord))) &
                                    kMask);
  };
  std::vector<std::uint32_t> counts(passes * kValues, 0);
  for (const Record& record : *records) {
    for (std::size_t p = 0; p < passes; ++p) ++counts[p * kValues + digit_of(record, digits[p])];
  }
  std::vector<Record> other(count);
  Record* from = records->data();
  Record* to = other.data();
  for (std::size_t p = 0; p < passes; ++p) {
    std::uint32_t* const starts = counts.data() + p * kValues;
    std::uint32_t sum = 0;
    for (std::size_t v = 0; v < kValues; ++v) {
      const std::uint32_t here = starts[v];
      starts[v] = sum;
      sum += here;
    }
    const unsigned d = digits[p];
    for (std::size_t k = 0; k < count; ++k) to[starts[digit_of(from[k], d)]++] = from[k];
    std::swap(from, to);
  }
  if (from != records->data()) records->swap(other);
}

// RadixSortByKey in digits of a byte, or of two bytes for a folder large enough to fill
// their counts.
template <std::size_t Words, typename Record, typename Word>
void RadixSortByKey(std::vector<Record>* records, Word word) {
  constexpr std::size_t kTwoBytesFrom = 65536;
  if (records->size() >= kTwoBytesFrom) return RadixSortByKey<16, Words>(records, word);
  RadixSortByKey<8, Words>(records, word);
}

}  // namespace dos

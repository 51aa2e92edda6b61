// A least-significant-digit radix sort of records by a key of one or more 64-bit words,
// for the listing's sorts (search.cc, dos_names.cc): a folder's keys tend to differ in a few
// bytes only, and only the digits in which they differ are passed over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "dos/listing_thresholds.h"

namespace dos {

namespace radix_detail {

// Sorts the `count` records at `data` by their keys, in digits of `Bits` bits (8 or 16),
// through the second array `other` of as many records. Records of one key keep their order.
// Returns true when the sorted records are left in `other`.
template <unsigned Bits, std::size_t Words, typename Record, typename Word>
bool SortRange(Record* data, std::size_t count, Record* other, const Word& word) {
  static_assert(Bits == 8 || Bits == 16);
  static_assert(std::is_trivially_copyable_v<Record>);
  constexpr std::size_t kValues = std::size_t{1} << Bits;
  constexpr unsigned kPerWord = 64 / Bits;
  constexpr std::uint64_t kMask = kValues - 1;
  if (count < 2) return false;
  // The digits in which any key differs from the first one.
  std::array<std::uint64_t, Words> differs{};
  const Record& first = data[0];
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t w = 0; w < Words; ++w) differs[w] |= word(data[k], w) ^ word(first, w);
  }
  std::array<unsigned, Words * kPerWord> digits{};
  std::size_t passes = 0;
  for (unsigned d = 0; d < Words * kPerWord; ++d) {
    if (((differs[d / kPerWord] >> (Bits * (d % kPerWord))) & kMask) != 0) digits[passes++] = d;
  }
  if (passes == 0) return false;
  const auto digit_of = [&word](const Record& record, unsigned d) {
    return static_cast<std::size_t>((word(record, d / kPerWord) >> (Bits * (d % kPerWord))) &
                                    kMask);
  };
  std::vector<std::uint32_t> counts(passes * kValues, 0);
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t p = 0; p < passes; ++p) ++counts[p * kValues + digit_of(data[k], digits[p])];
  }
  Record* from = data;
  Record* to = other;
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
  return from != data;
}

// SortRange in digits of a byte, or of two bytes for a range large enough to fill their
// counts.
template <std::size_t Words, typename Record, typename Word>
bool SortRangeBySize(Record* data, std::size_t count, Record* other, const Word& word) {
  if (count >= kTwoByteDigitsFrom) return SortRange<16, Words>(data, count, other, word);
  return SortRange<8, Words>(data, count, other, word);
}

// SortRangeBySize, the sorted records then in `data`.
template <std::size_t Words, typename Record, typename Word>
void SortRangeInPlace(Record* data, std::size_t count, Record* other, const Word& word) {
  if (SortRangeBySize<Words>(data, count, other, word)) {
    std::memcpy(data, other, count * sizeof(Record));
  }
}

// True when the key of `a` is below that of `b`.
template <std::size_t Words, typename Record, typename Word>
bool KeyBelow(const Record& a, const Record& b, const Word& word) {
  for (std::size_t w = Words; w-- > 0;) {
    const std::uint64_t x = word(a, w);
    const std::uint64_t y = word(b, w);
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace radix_detail

// How much memory a sort may take beside its records.
enum class SortMemory {
  kWhole,  // a second array of them all: the fastest
  kHalf,   // a second array of half of them: each half sorted alone, then the two merged
};

// Sorts `records` by their keys: word(record, w) is word w of a record's key, word 0 the
// lowest. Records of the same key keep their order. Takes a second array of the records'
// size while it sorts, or of half of it (SortMemory::kHalf), the two halves then merged.
template <std::size_t Words, typename Record, typename Word>
void RadixSortByKey(std::vector<Record>* records, Word word,
                    SortMemory memory = SortMemory::kWhole) {
  const std::size_t count = records->size();
  Record* const data = records->data();
  if (memory == SortMemory::kWhole || count < 2) {
    std::vector<Record> other(count);
    if (radix_detail::SortRangeBySize<Words>(data, count, other.data(), word)) {
      records->swap(other);
    }
    return;
  }
  const std::size_t half = count / 2;
  std::vector<Record> other(count - half);
  radix_detail::SortRangeInPlace<Words>(data, half, other.data(), word);
  radix_detail::SortRangeInPlace<Words>(data + half, count - half, other.data(), word);
  // The first half moves aside and the two are merged from the front: the records still to
  // be merged of the second half always lie at or after the place being written. Among
  // equal keys the first half's come first, as they came.
  std::memcpy(other.data(), data, half * sizeof(Record));
  const Record* left = other.data();
  const Record* const left_end = left + half;
  const Record* right = data + half;
  const Record* const right_end = data + count;
  Record* out = data;
  while (left != left_end && right != right_end) {
    *out++ = radix_detail::KeyBelow<Words>(*right, *left, word) ? *right++ : *left++;
  }
  std::memcpy(out, left, static_cast<std::size_t>(left_end - left) * sizeof(Record));
}

}  // namespace dos

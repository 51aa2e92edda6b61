// The one way a fuzz target reports a property that does not hold: a message naming it,
// then abort(), which libFuzzer records as a finding with the input that caused it; and the
// seed that a target's input begins with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The seed that an input's first four bytes give, the first the lowest.
inline std::uint32_t FuzzSeed(const std::uint8_t* data) {
  return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

// A hint to the processor, for the listing's passes over large folders in an order that
// jumps about their arrays (search.cc, dos_names.cc).
#pragma once

namespace dos {

// Asks for the cache line at `at` to be brought near, ahead of time. Does nothing where the
// compiler has no such hint.
inline void Prefetch(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

}  // namespace dos

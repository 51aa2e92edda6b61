// The counts at which the listing of a folder changes its way: the sorts, the stat threads,
// the parts a folder is read in, the look-ahead of the loops over its arrays. Each is
// written here once; the code that switches at it and the tests that compare the listing
// with the rules on both sides of it read it from here.
#pragma once

#include <cstddef>

#include "host/host.h"

namespace dos {

// From this many keys on, names are sorted by a radix sort rather than by comparisons (the
// DOS names of a search, the host names of the aliases); a folder with this many aliases
// also gives the taken names' table back while their host names are sorted.
inline constexpr std::size_t kRadixSortFrom = 1024;
// From this many keys on, the radix sort takes digits of two bytes.
inline constexpr std::size_t kTwoByteDigitsFrom = 65536;

// Below this many entries per thread, starting a stat thread costs more than it saves.
inline constexpr std::size_t kEntriesPerThread = 4096;
inline constexpr unsigned kMaxThreads = 8;
// A folder read while it is examined gets its threads once this many entries are read.
inline constexpr std::size_t kStreamFrom = kEntriesPerThread;
// The parts of a folder read on one processor, each examined as it comes: about the entries
// of a few of the host's reads of the folder.
inline constexpr std::size_t kOneThreadPart = 4096;

// How far ahead the loop over a large folder's entries in DOS-name order asks for their
// attributes and sizes, and how many aliases ahead their parts are made.
inline constexpr std::size_t kLookAhead = 16;
inline constexpr std::size_t kAliasesAhead = 8;

// Not here: how the stat threads share their work (kChunk and the ramp's window, in
// stat_job.h), which never changes what a listing holds; and the report's waiting buffers
// (waiting_writes.cc), whose two ways of writing waiting_writes_test holds against each
// other.

// The parts that the host hands a folder's entries over in: host::kFirstNamesPart first,
// then each twice as large up to host::kLargestNamesPart, or up to kOneThreadPart on one
// processor.
using host::kFirstNamesPart;
using host::kLargestNamesPart;

}  // namespace dos

// Random folders of every shape of name, for the tests that compare the product's naming and
// listing with the plain reference: plain 8.3 names in both cases, long names, names of the
// bytes DOS refuses that come down to one alias key, real names shaped like aliases, case
// twins, hidden names, national letters, folders, FIFOs and links. A folder grows to an
// exact number of entries and an exact number of them that get aliases, so that a test can
// stand on each side of a count at which the listing changes its way.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/listing_reference.h"

namespace listing_reference {

enum class Form {
  kFile,
  kDirectory,
  kFifo,
  kLinkToFile,       // to a file of the same folder, by its name
  kLinkToDirectory,  // to the folder itself
  kDanglingLink,     // to nothing: no entry
};

struct FolderEntry {
  std::string name;
  Form form = Form::kFile;
  std::uint64_t size = 0;  // of a file; a link to a file has its target's
  std::string target;      // of a link
};

// What a host can hold, and what a test wants in the folder.
struct FolderForms {
  // Names as a POSIX host keeps them, bytes, each a file of its own: names that differ only
  // in letter case, names that are no UTF-8, files named CON or NUL, names that end in a
  // dot or a blank. Without: names as Win32 keeps them, none of those.
  bool posix_names = true;
  bool fifos = false;
  bool links = false;
  bool huge_sizes = true;  // files past 4 GiB, made sparse
};

struct RandomFolder {
  std::vector<FolderEntry> entries;  // in the order they were made
  std::set<std::string> names;       // every name, dangling links' too
  std::set<std::string> folded;      // the same, their letter case folded
  std::set<std::string> kept;        // the DOS names that entries keep as their own
  std::size_t entry_count = 0;       // entries, dangling links left out
  std::size_t aliases = 0;           // entries that get an alias
};

// Adds entries until the folder holds `entries` of them, `aliases` of which get an alias
// (at least as many of each as it holds already, and no more aliases than entries beyond
// those that keep their names). Dangling links, which are no entries, come on top.
void Grow(RandomFolder* folder, std::size_t entries, std::size_t aliases, const FolderForms& forms,
          std::mt19937* random);

// The folder as the search sees it.
std::vector<Entry> EntriesOf(const RandomFolder& folder);

// Masks of every form for a folder: every name, none with an extension, an extension in
// either case, '?' places, a real alias's number, a national letter, a mask DOS refuses, a
// device's name, and names without wildcards: an entry's host name in its spelling and in capitals,
// its DOS name in small letters, and a name that is not there.
std::vector<std::string> MasksFor(const RandomFolder& folder, std::mt19937* random);

}  // namespace listing_reference

// The DOS names that the product gives a folder, against the plain reference, for random
// folders of every shape of name on both sides of every count at which the naming changes
// its way, through each of its three entries (names given as texts, as one listing, and as
// a listing handed over in parts).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "dos/listing_thresholds.h"
#include "testing/listing_reference.h"
#include "testing/random_folder.h"

namespace dos {
namespace {

namespace ref = listing_reference;

// The names in parts as a host reads them: `first` entries, then each part twice as large
// up to `most`.
std::vector<std::unique_ptr<host::HostNames>> InParts(const std::vector<std::string>& names,
                                                      std::size_t first, std::size_t most) {
  std::vector<std::unique_ptr<host::HostNames>> parts;
  std::size_t part = first;
  for (std::size_t i = 0; i < names.size(); part = std::min(2 * part, most)) {
    parts.push_back(std::make_unique<host::HostNames>());
    for (std::size_t end = std::min(names.size(), i + part); i < end; ++i) {
      parts.back()->add(names[i], host::HostEntryKind::kRegular);
    }
  }
  return parts;
}

// The first difference between the product's names and the reference's, or "".
std::string FirstDifference(const std::vector<std::string>& hosts,
                            const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
  if (actual.size() != expected.size()) return "count " + std::to_string(actual.size());
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (actual[i] != expected[i]) {
      return '"' + hosts[i] + "\" got " + actual[i] + ", not " + expected[i];
    }
  }
  return "";
}

std::vector<std::string> Texts(const std::vector<DosName>& names) {
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (const DosName& name : names) texts.emplace_back(DosNameText(name));
  return texts;
}

void ExpectAsTheRules(const std::vector<std::string>& hosts, const std::string& label) {
  const std::vector<std::string> expected = ref::DosNames(hosts);
  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  EXPECT_EQ(FirstDifference(hosts, expected, MakeDosNames(views)), "") << label << ", as texts";

  host::HostNames listing;
  for (const std::string& name : hosts) listing.add(name, host::HostEntryKind::kRegular);
  std::vector<DosName> packed;
  MakeDosNames(listing, &packed);
  EXPECT_EQ(FirstDifference(hosts, expected, Texts(packed)), "") << label << ", as a listing";

  for (const std::size_t most : {kLargestNamesPart, kOneThreadPart}) {
    const auto parts = InParts(hosts, kFirstNamesPart, most);
    PartNames joined;
    for (const auto& part : parts) {
      joined.first.push_back(joined.count);
      joined.parts.push_back(part.get());
      joined.count += part->size();
    }
    MakeDosNames(joined, &packed);
    EXPECT_EQ(FirstDifference(hosts, expected, Texts(packed)), "")
        << label << ", in parts of at most " << most;
  }
}

// Entries and aliases on both sides of each count where the naming changes its way: the
// look-ahead of its loops, the radix sort of the aliases' host names and the table given
// back meanwhile, the sort's digits of two bytes.
TEST(DosNamesReferenceTest, RandomFoldersOnBothSidesOfEveryThreshold) {
  struct Size {
    std::size_t entries;
    std::size_t aliases;
    bool large;  // one seed only: the reference takes a second for such a folder in Debug
  };
  std::vector<Size> sizes;
  for (std::size_t count = 0; count <= 2 * kLookAhead + 1; ++count) {
    sizes.push_back({count, count / 2, false});
    sizes.push_back({count, count, false});
  }
  for (const std::size_t aliases : {kRadixSortFrom - 1, kRadixSortFrom, kRadixSortFrom + 1}) {
    sizes.push_back({aliases + aliases / 3, aliases, false});
    sizes.push_back({aliases, aliases, false});
  }
  for (const std::size_t aliases :
       {kTwoByteDigitsFrom - 1, kTwoByteDigitsFrom, kTwoByteDigitsFrom + 1}) {
    sizes.push_back({aliases + aliases / 3, aliases, true});
  }
  // Entries read in parts: a part's end, with most of the names kept.
  for (const std::size_t at : {kFirstNamesPart, 3 * kFirstNamesPart, 7 * kFirstNamesPart}) {
    for (const std::size_t count : {at - 1, at, at + 1}) sizes.push_back({count, count / 8, false});
  }
  for (const std::uint32_t seed : {1u, 2u}) {
    std::mt19937 random(seed);
    for (const auto& [entries, aliases, large] : sizes) {
      if (large && seed != 1) continue;
      ref::RandomFolder folder;
      ref::Grow(&folder, entries, aliases, ref::FolderForms{}, &random);
      ExpectAsTheRules(ref::NamesOf(ref::EntriesOf(folder)),
                       "seed " + std::to_string(seed) + ", " + std::to_string(entries) +
                           " names, " + std::to_string(aliases) + " aliases");
    }
  }
}

// A large folder whose aliases pass real names shaped like them: 1,200 long names, 144
// names that all come down to X_Y_ and TXT, and 6,000 plain names among which stand the real
// X_Y_~7.TXT and x_y_~12.txt. Every alias of X_Y_ must pass over both (each DOS name names
// one file), also where the names listed after them keep names of their own.
TEST(DosNamesReferenceTest, AliasesPassRealNamesShapedLikeThemInALargeFolder) {
  std::vector<std::string> hosts;
  hosts.reserve(7346);
  for (int i = 0; i < 1200; ++i) hosts.push_back("longname_" + std::to_string(i) + ".txt");
  const std::string refused = "+=,;[]";
  for (const char x : {'X', 'x'}) {
    for (const char a : refused) {
      for (const char y : {'Y', 'y'}) {
        for (const char b : refused) hosts.push_back(std::string{x, a, y, b} + ".txt");
      }
    }
  }
  for (int i = 0; i < 6000; ++i) {
    if (i == 3000) hosts.emplace_back("X_Y_~7.TXT");
    if (i == 4000) hosts.emplace_back("x_y_~12.txt");
    hosts.push_back("F" + std::to_string(10000 + i) + ".TXT");
  }
  ExpectAsTheRules(hosts, "7,346 names");
  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  std::vector<std::string> listed = MakeDosNames(views);
  std::sort(listed.begin(), listed.end());
  const auto twice = std::adjacent_find(listed.begin(), listed.end());
  EXPECT_EQ(twice == listed.end() ? "" : *twice, "") << "names two files";
}

}  // namespace
}  // namespace dos

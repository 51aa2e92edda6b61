// The DOS names of a large random folder, against the plain reference.
//
// Input: four bytes of seed; one byte that picks a count of names at which the naming
// changes its way (the look-ahead, the radix sort of the aliases and its digits of two
// bytes, the ends of the parts a folder is read in), and a second that moves it by -1, 0 or
// +1; one byte for the share of the names that get aliases; then host names of the fuzzer's
// own, separated by LF, put among the random ones. Property: the names given as texts, as
// one listing and as a listing in parts, each get exactly the reference's DOS names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "dos/listing_thresholds.h"
#include "fuzz/fuzz_check.h"
#include "testing/listing_reference.h"
#include "testing/random_folder.h"

namespace {

namespace ref = listing_reference;

// The counts at which the naming changes its way.
std::vector<std::size_t> Counts() {
  return {dos::kLookAhead,        2 * dos::kAliasesAhead,   dos::kRadixSortFrom,
          dos::kFirstNamesPart,   3 * dos::kFirstNamesPart, 7 * dos::kFirstNamesPart,
          dos::kTwoByteDigitsFrom};
}

std::vector<std::string> FuzzerNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A host name holds no '\0' and no '/'.
    const std::string_view name = text.substr(start, end - start);
    if (!name.empty() && name.find_first_of(std::string_view("\0/", 2)) == std::string_view::npos) {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

void Check(const std::vector<std::string>& hosts, const std::vector<std::string>& expected,
           const std::vector<dos::DosName>& packed) {
  FUZZ_CHECK(packed.size() == hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    FUZZ_CHECK(dos::DosNameText(packed[i]) == expected[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::uint32_t seed = FuzzSeed(data);
  const std::vector<std::size_t> counts = Counts();
  const std::size_t count = counts[data[4] % counts.size()] + data[5] % 3 - 1;
  const std::size_t aliases = count * (data[6] % 101) / 100;

  std::mt19937 random(seed);
  ref::RandomFolder folder;
  ref::Grow(&folder, count, aliases, ref::FolderForms{}, &random);
  std::set<std::string> unique;
  for (std::string& name : ref::NamesOf(ref::EntriesOf(folder))) unique.insert(std::move(name));
  for (std::string& name :
       FuzzerNames(std::string_view(reinterpret_cast<const char*>(data) + 7, size - 7))) {
    unique.insert(std::move(name));
  }
  std::vector<std::string> hosts(unique.begin(), unique.end());
  std::shuffle(hosts.begin(), hosts.end(), random);
  const std::vector<std::string> expected = ref::DosNames(hosts);

  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  const std::vector<std::string> texts = dos::MakeDosNames(views);
  FUZZ_CHECK(texts == expected);

  host::HostNames listing;
  for (const std::string& name : hosts) listing.add(name, host::HostEntryKind::kRegular);
  std::vector<dos::DosName> packed;
  dos::MakeDosNames(listing, &packed);
  Check(hosts, expected, packed);

  // In parts as the host hands them over: a small first one, each next twice as large.
  std::vector<std::unique_ptr<host::HostNames>> parts;
  dos::PartNames joined;
  for (std::size_t i = 0, part = dos::kFirstNamesPart; i < hosts.size();
       part = std::min(2 * part, dos::kLargestNamesPart)) {
    parts.push_back(std::make_unique<host::HostNames>());
    for (const std::size_t end = std::min(hosts.size(), i + part); i < end; ++i) {
      parts.back()->add(hosts[i], host::HostEntryKind::kRegular);
    }
    joined.first.push_back(joined.count);
    joined.parts.push_back(parts.back().get());
    joined.count += parts.back()->size();
  }
  dos::MakeDosNames(joined, &packed);
  Check(hosts, expected, packed);
  return 0;
}

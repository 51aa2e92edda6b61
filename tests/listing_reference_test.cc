// The whole report of the real binary, byte for byte, against the plain reference's, for
// random folders of every shape of name on both sides of every count at which the listing
// changes its way: the parts a folder is read in, the stat threads, the radix sorts, the
// aliases' table given back, the look-ahead of the loops. Each folder is listed with masks
// of every form, on every processor and bound to one.
//
// The suite runs a fixed set of seeds. By hand, more:
//   look_cat_reference_test --seeds=N      N seeds after the fixed ones
//   look_cat_reference_test --seconds=S    new seeds until S seconds have passed
// and it prints the seeds and folders it ran.
#include "testing/listing_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dos/listing_thresholds.h"
#include "testing/file_bytes.h"
#include "testing/random_folder.h"
#include "tests/scratch.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
namespace ref = listing_reference;

struct ExtraRun {
  unsigned seeds = 0;
  unsigned seconds = 0;
};
ExtraRun extra;

// Counts of a folder's entries at which its listing changes its way, each with the counts
// just below and above it: the ends of the parts it is read in (on many processors and on
// one), the entries from which stat threads are started and each one more is, the radix
// sorts of the DOS names found, and the look-ahead of the loops over the entries.
std::vector<std::size_t> EntryCounts() {
  std::vector<std::size_t> at;
  for (std::size_t n = 0; n <= 2 * dos::kLookAhead + 1; ++n) at.push_back(n);
  for (const std::size_t most : {dos::kLargestNamesPart, dos::kOneThreadPart}) {
    for (std::size_t part = dos::kFirstNamesPart, end = part; end <= dos::kTwoByteDigitsFrom;
         part = std::min(2 * part, most), end += part) {
      at.push_back(end);
      // On one processor parts of the most follow each other to the end: three suffice.
      if (part == most && end >= 3 * most) break;
    }
  }
  for (unsigned threads = 1; threads <= dos::kMaxThreads; threads *= 2) {
    at.push_back(threads * dos::kEntriesPerThread);
  }
  at.push_back(dos::kStreamFrom);
  at.push_back(dos::kRadixSortFrom);
  at.push_back(dos::kTwoByteDigitsFrom);
  std::vector<std::size_t> counts;
  for (const std::size_t n : at) {
    for (const std::size_t near : {n - 1, n, n + 1}) {
      if (n > 2 * dos::kLookAhead + 1 || near == n) counts.push_back(near);
    }
  }
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

// Counts of aliases at which the naming changes its way: the radix sort of their host
// names (and the table of names given back meanwhile) and its digits of two bytes.
std::vector<std::size_t> AliasCounts() {
  std::vector<std::size_t> counts;
  for (const std::size_t n : {dos::kRadixSortFrom, dos::kTwoByteDigitsFrom}) {
    for (const std::size_t near : {n - 1, n, n + 1}) counts.push_back(near);
  }
  return counts;
}

class ListingReferenceTest : public LookCatTest {
 protected:
  // Makes on disk what the folder holds and did not hold when last made.
  void MakeOnDisk(const ref::RandomFolder& folder) {
    const fs::path cat = Path("cat");
    fs::create_directories(cat);
    for (; made_ < folder.entries.size(); ++made_) {
      const ref::FolderEntry& entry = folder.entries[made_];
      const fs::path path = cat / fs::path(std::u8string(entry.name.begin(), entry.name.end()));
      switch (entry.form) {
        case ref::Form::kFile:
          dos::testing::WriteBytes(path, "");
          if (entry.size != 0) fs::resize_file(path, entry.size);
          break;
        case ref::Form::kDirectory:
          fs::create_directory(path);
          break;
        case ref::Form::kFifo:
          MakeFifo(path);
          break;
        case ref::Form::kLinkToFile:
        case ref::Form::kDanglingLink:
          fs::create_symlink(fs::path(std::u8string(entry.target.begin(), entry.target.end())),
                             path);
          break;
        case ref::Form::kLinkToDirectory:
          fs::create_directory_symlink(entry.target, path);
          break;
      }
    }
  }

  // Lists the folder with every mask, one section each, into one report, and compares the
  // report with the reference's; on one processor too, where the host can bind a run to one.
  void ExpectAsTheRules(const ref::RandomFolder& folder, const std::vector<std::string>& masks,
                        const std::string& label) {
    MakeOnDisk(folder);
    std::string config = "[common]\r\nscreen=0\r\nonefile=1\r\nfile=r.txt\r\nemptycat=1\r\n";
    config += "countsec=" + std::to_string(masks.size()) + "\r\n";
    std::string expected;
    const std::vector<ref::Entry> entries = ref::EntriesOf(folder);
    const std::vector<std::string> dos_names = ref::DosNames(ref::NamesOf(entries));
    for (std::size_t k = 0; k < masks.size(); ++k) {
      config +=
          "\r\n[DIR" + std::to_string(k + 1) + "]\r\nCatalog=cat\r\nMaska=" + masks[k] + "\r\n";
      std::vector<ref::Found> found;
      const int code = ref::Search(entries, dos_names, masks[k], 0x27, &found);
      expected += ref::CatalogBlock("cat", code, found);
    }
    expected += kFooter;
    Write("look_cat.ini", config);
    for (const bool one : {false, true}) {
      if (one && !HostCanBindToOneProcessor()) continue;
      const RunResult run = RunBound(one);
      const std::string where = label + (one ? ", on one processor" : "");
      ASSERT_EQ(run.exit_code, 0) << where << "\n" << run.err;
      ExpectSameReport(Read("r.txt"), expected, where);
      if (HasFailure()) return;
    }
  }

  // The report: today's date header, then `body`. A difference is shown by its first line,
  // not by the whole of a report of thousands of lines.
  void ExpectSameReport(std::string_view report, std::string_view body,
                        const std::string& where) const {
    const std::size_t header = std::min(date_at_start_.size(), report.size());
    ExpectWithDate(report.substr(0, header), "{DATE}");
    const std::string_view got = report.substr(header);
    if (got == body) return;
    std::size_t line = 3;  // after the date line and its empty line
    std::size_t start = 0;
    for (std::size_t at = 0; at < got.size() && at < body.size() && got[at] == body[at]; ++at) {
      if (got[at] == '\n') {
        ++line;
        start = at + 1;
      }
    }
    const auto line_at = [start](std::string_view text) {
      return start >= text.size() ? std::string_view("(the end)")
                                  : text.substr(start, text.find('\r', start) - start);
    };
    ADD_FAILURE() << where << ": line " << line << " of the report is \"" << line_at(got)
                  << "\"; the rules give \"" << line_at(body) << "\"";
  }

  RunResult RunBound(bool one_processor) const {
    ChildSetup setup;
    setup.one_processor = one_processor;
    if (!one_processor) return Run({"look_cat.ini"});
    Child child = e2e::Start(LOOK_CAT_BINARY, dir_, {"look_cat.ini"}, StdoutMode::kCapture, setup);
    return Finish(child);
  }

  // What the host can hold: its own names (bytes on POSIX, Win32's texts elsewhere), FIFOs
  // and links where it is POSIX (the hosts with FIFOs).
  static ref::FolderForms Forms(bool links) {
    ref::FolderForms forms;
    forms.posix_names = HostNamesAreBytes();
    forms.fifos = HostHasFifos();
    forms.links = links && HostHasFifos();
    return forms;
  }

  // A folder grown through every count of entries, with about a fifth of its names aliased
  // and no links (so that the DOS names are made while its last entries are examined).
  void GrowThroughEntryCounts(std::uint32_t seed) {
    std::mt19937 random(seed);
    ref::RandomFolder folder;
    for (const std::size_t count : EntryCounts()) {
      if (count > LargestScratchFolder()) break;
      ref::Grow(&folder, count, std::max(folder.aliases, count / 5), Forms(false), &random);
      ExpectAsTheRules(folder, MasksAt(folder, count, &random),
                       "seed " + std::to_string(seed) + ", " + std::to_string(count) +
                           " entries, " + std::to_string(folder.aliases) + " aliases");
      if (HasFailure()) return;
    }
  }

  // A folder grown through every count of aliases, with links among its entries.
  void GrowThroughAliasCounts(std::uint32_t seed) {
    std::mt19937 random(seed);
    ref::RandomFolder folder;
    for (const std::size_t aliases : AliasCounts()) {
      const std::size_t count = aliases + aliases / 8;
      if (count > LargestScratchFolder()) break;
      ref::Grow(&folder, count, aliases, Forms(true), &random);
      ExpectAsTheRules(folder, MasksAt(folder, count, &random),
                       "seed " + std::to_string(seed) + ", " + std::to_string(count) +
                           " entries with links, " + std::to_string(aliases) + " aliases");
      if (HasFailure()) return;
    }
  }

  // Every form of mask for a small folder; for a large one, where each search costs a
  // listing of it, the mask of every name, one that some names match and a name without
  // wildcards.
  static std::vector<std::string> MasksAt(const ref::RandomFolder& folder, std::size_t count,
                                          std::mt19937* random) {
    std::vector<std::string> masks = ref::MasksFor(folder, random);
    if (count < 2 * dos::kEntriesPerThread) return masks;
    return {"*.*", "*.TXT", masks[masks.size() - 4]};
  }

  std::size_t made_ = 0;
};

// The fixed seeds, each folder in a case of its own so that they run side by side.
class FixedSeedTest : public ListingReferenceTest,
                      public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(FixedSeedTest, EveryCountOfEntries) { GrowThroughEntryCounts(GetParam()); }
TEST_P(FixedSeedTest, EveryCountOfAliases) { GrowThroughAliasCounts(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Seeds, FixedSeedTest, ::testing::Values(1u, 2u));

// The seeds after the fixed ones, by hand (--seeds=N or --seconds=S).
TEST_F(ListingReferenceTest, MoreSeedsByHand) {
  if (extra.seeds == 0 && extra.seconds == 0)
    GTEST_SKIP() << "run by hand: --seeds=N or --seconds=S";
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            start)
        .count();
  };
  for (std::uint32_t seed = 3; seed < 3 + extra.seeds ||
                               (extra.seconds != 0 && elapsed() < static_cast<long>(extra.seconds));
       ++seed) {
    GrowThroughEntryCounts(seed);
    fs::remove_all(Path("cat"));
    made_ = 0;
    GrowThroughAliasCounts(seed);
    fs::remove_all(Path("cat"));
    made_ = 0;
    if (HasFailure()) return;
    std::printf("seed %u: every folder as the rules say (%lld s)\n", seed,
                static_cast<long long>(elapsed()));
    std::fflush(stdout);
  }
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--seeds=", 0) == 0) {
      e2e::extra.seeds = static_cast<unsigned>(std::strtoul(arg.c_str() + 8, nullptr, 10));
    } else if (arg.rfind("--seconds=", 0) == 0) {
      e2e::extra.seconds = static_cast<unsigned>(std::strtoul(arg.c_str() + 10, nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: %s [--seeds=N | --seconds=S] [GoogleTest flags]\n", argv[0]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}

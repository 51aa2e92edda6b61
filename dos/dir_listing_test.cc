#include "dos/dir_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "dos/dos.h"
#include "dos/dos_names.h"
#include "testing/test_support.h"

namespace dos {
namespace {

using testing::WriteBytes;

// A listing of `count` names made in memory; the stats come from the injected stat_at.
host::HostNames MadeUpNames(std::size_t count) {
  host::HostNames names;
  for (std::size_t i = 0; i < count; ++i) {
    names.add("n" + std::to_string(i), host::HostEntryKind::kRegular);
  }
  return names;
}

std::vector<std::uint32_t> All(std::size_t count) {
  std::vector<std::uint32_t> which(count);
  for (std::size_t i = 0; i < count; ++i) which[i] = static_cast<std::uint32_t>(i);
  return which;
}

std::size_t IndexOf(const host::HostNames& names, std::size_t i) {
  return static_cast<std::size_t>(std::atoi(names.c_name(i) + 1));
}

// Which entries fail, and with what; the rest have their index as size, and every fifth
// one went away.
struct Faults {
  std::size_t first = 0;
  int first_code = 0;
  std::size_t second = 0;
  int second_code = 0;
  int expected = 0;
};
Faults g_faults;

int FaultyStat(const host::HostNames& names, std::size_t i, host::HostStat* out) {
  const std::size_t n = IndexOf(names, i);
  if (g_faults.first_code != 0 && n == g_faults.first) return g_faults.first_code;
  if (g_faults.second_code != 0 && n == g_faults.second) return g_faults.second_code;
  if (n % 5 == 4) return kFileNotFound;
  out->is_regular = true;
  out->size = n;
  return 0;
}

class StatEntriesTest : public testing::ScratchDirTest {};

// The outcome never depends on how many threads shared the work, nor on threads that
// could not be started: the first failing entry in order decides.
TEST_F(StatEntriesTest, SameOutcomeOnAnyNumberOfThreads) {
  constexpr std::size_t kCount = 20000;
  const host::HostNames names = MadeUpNames(kCount);
  const std::vector<std::uint32_t> which = All(kCount);
  const Faults cases[] = {
      {},
      {7, kAccessDenied, 0, 0, kAccessDenied},
      {kCount - 1, kReadFault, 0, 0, kReadFault},
      {15000, kHeapOverflow, 300, kAccessDenied, kAccessDenied},
      {300, kReadFault, 15000, kHeapOverflow, kReadFault},
  };
  host::Host().stat_at = FaultyStat;
  for (const Faults& c : cases) {
    g_faults = c;
    std::vector<host::HostStat> one_stats;
    std::vector<std::uint8_t> one_gone;
    const int one = StatEntries(names, which, 1, &one_stats, &one_gone);
    EXPECT_EQ(one, c.expected);
    for (const bool starts : {true, false}) {
      host::Host().start_thread =
          starts ? host::DefaultHostCalls().start_thread
                 : [](std::thread*, void (*)(void*), void*) { return kGeneralFailure; };
      std::vector<host::HostStat> stats;
      std::vector<std::uint8_t> gone;
      EXPECT_EQ(StatEntries(names, which, 8, &stats, &gone), one) << c.first << " " << starts;
      if (one != 0) continue;
      EXPECT_EQ(gone, one_gone);
      for (std::size_t k = 0; k < kCount; ++k) {
        if (gone[k] == 0) {
          ASSERT_EQ(stats[k].size, k);
        }
      }
    }
  }
}

// A folder of made-up names n0, n1, ... read a part at a time, as the host does, whose
// reading fails after `fail_after` entries when `read_code` is set.
struct MadeUpFolder {
  std::size_t count = 0;
  host::HostEntryKind kind = host::HostEntryKind::kRegular;
  std::size_t fail_after = 0;
  int read_code = 0;
};
MadeUpFolder g_folder;

int ListMadeUp(const std::string& path, host::HostNames* out) {
  out->path = path;
  out->clear();
  for (std::size_t i = 0; i < g_folder.count; ++i) {
    if (g_folder.read_code != 0 && i == g_folder.fail_after) {
      out->clear();
      return g_folder.read_code;
    }
    out->add("n" + std::to_string(i), g_folder.kind);
    const std::size_t part =
        out->part_most != 0 ? std::min<std::size_t>(out->part_most, 1000) : 1000;
    if (out->take != nullptr && out->size() == part) out->take(*out, out->take_context);
  }
  return 0;
}

bool EvenOnly(const host::HostNames& names, std::size_t i, const void*) {
  return IndexOf(names, i) % 2 == 0;
}
bool Any(const host::HostNames&, std::size_t, const void*) { return true; }

// A folder examined while it is read gives what reading it first and examining it on one
// thread gives: the first failing entry in order decides, a failure to read it fails the
// whole listing, entries that cannot match are not examined, and entries of unknown kind
// that are no entry are left out.
TEST_F(StatEntriesTest, ExaminedWhileReadAsByOneThread) {
  const struct {
    MadeUpFolder folder;
    Faults faults;
    MayMatch may_match;
  } cases[] = {
      {{20000}, {}, Any},
      {{20000}, {7, kAccessDenied, 0, 0, kAccessDenied}, Any},
      {{20000}, {15000, kHeapOverflow, 300, kAccessDenied, kAccessDenied}, Any},
      {{20000}, {19999, kReadFault, 0, 0, kReadFault}, Any},
      // Not examined, so not failing.
      {{20000}, {301, kReadFault, 0, 0, 0}, EvenOnly},
      {{20000, host::HostEntryKind::kRegular, 12000, kReadFault}, {}, Any},
      {{20000, host::HostEntryKind::kRegular, 12000, kPathNotFound}, {7, kAccessDenied}, Any},
      {{20000, host::HostEntryKind::kUnknown}, {}, EvenOnly},
      {{500, host::HostEntryKind::kUnknown}, {}, Any},
      {{500}, {499, kAccessDenied, 0, 0, kAccessDenied}, Any},
  };
  host::Host().list_names = ListMadeUp;
  host::Host().stat_at = FaultyStat;
  for (const auto& c : cases) {
    g_folder = c.folder;
    g_faults = c.faults;
    const int expected = c.folder.read_code != 0 ? c.folder.read_code : c.faults.expected;
    // Threads; none that could start; one processor, where each part is examined as it
    // is read.
    for (const int way : {0, 1, 2}) {
      for (const bool meanwhile : {false, true}) {
        const bool starts = way != 1;
        host::Host().start_thread =
            starts ? host::DefaultHostCalls().start_thread
                   : [](std::thread*, void (*)(void*), void*) { return kGeneralFailure; };
        host::Host().processors =
            way == 2 ? [] { return 1u; } : host::DefaultHostCalls().processors;
        std::vector<std::string> named;
        Examination examination;
        examination.may_match = c.may_match;
        if (meanwhile) {
          examination.meanwhile = [](const PartNames& view, void* seen) {
            for (std::size_t i = 0; i < view.size(); ++i) {
              static_cast<std::vector<std::string>*>(seen)->emplace_back(view.name(i));
            }
          };
          examination.meanwhile_context = &named;
        }
        host::HostNames names;
        ASSERT_EQ(ReadExamined("made-up", &examination, &names), expected)
            << c.folder.count << " " << c.faults.first << " " << way << meanwhile;
        if (expected != 0) continue;
        const bool unknown = c.folder.kind == host::HostEntryKind::kUnknown;
        // The names are given meanwhile where they stay as read, and then only there.
        ASSERT_EQ(examination.named, meanwhile && !unknown);
        if (examination.named) {
          EXPECT_EQ(names.size(), 0u);
          ASSERT_EQ(named.size(), c.folder.count);
          for (std::size_t n = 0; n < c.folder.count; ++n)
            ASSERT_EQ(named[n], "n" + std::to_string(n));
        } else {
          EXPECT_TRUE(named.empty());
        }
        std::size_t at = 0;
        for (std::size_t n = 0; n < c.folder.count; ++n) {
          const bool gone = n % 5 == 4;
          if (gone && unknown) continue;
          if (!examination.named) {
            ASSERT_LT(at, names.size());
            ASSERT_EQ(IndexOf(names, at), n);
          }
          const bool matches = c.may_match == Any || n % 2 == 0;
          const std::uint8_t attr = examination.attrs[at];
          if (!unknown && !matches) {
            EXPECT_EQ(attr, kNotExamined) << n;
          } else if (gone) {
            EXPECT_EQ(attr, kGoneEntry) << n;
          } else {
            EXPECT_EQ(attr, kAttrArchive) << n;
            EXPECT_EQ(examination.sizes[at], n);
          }
          ++at;
        }
        EXPECT_EQ(at, examination.attrs.size());
        EXPECT_EQ(at, examination.sizes.size());
        if (!examination.named) {
          EXPECT_EQ(at, names.size());
        }
      }
    }
  }
}

#if GTEST_HAS_DEATH_TEST
std::atomic<int> g_in_flight{0};

int SlowCountedStat(const host::HostNames& names, std::size_t i, host::HostStat* out) {
  ++g_in_flight;
  if (IndexOf(names, i) == 3000) host::RecordCtrlBreak();
  const int code = FaultyStat(names, i, out);
  --g_in_flight;
  return code;
}

// The threads have all ended before the termination begins: exit_process sees none at
// work. Then a Ctrl-C ends the run with 255, and memory that ran out starting a thread
// with run-time error 203, decided by the calling thread.
TEST_F(StatEntriesTest, CtrlCAndMemoryEndTheRunOnlyAfterTheThreads) {
  testing::UseFreshProcessForDeathTests();
  const host::HostNames names = MadeUpNames(50000);
  const std::vector<std::uint32_t> which = All(names.size());
  auto run = [&](bool ctrl_c) {
    g_faults = {};
    host::Host().stat_at = SlowCountedStat;
    host::Host().exit_process = [](int status) { std::_Exit(g_in_flight == 0 ? status : 99); };
    if (!ctrl_c) {
      static std::atomic<int> calls{0};
      host::Host().start_thread = [](std::thread* out, void (*body)(void*), void* arg) {
        return ++calls > 2 ? kHeapOverflow : host::DefaultHostCalls().start_thread(out, body, arg);
      };
      host::Host().stat_at = FaultyStat;
    }
    std::vector<host::HostStat> stats;
    std::vector<std::uint8_t> gone;
    StatEntries(names, which, 8, &stats, &gone);
    std::_Exit(1);
  };
  EXPECT_EXIT(run(true), ::testing::ExitedWithCode(kCtrlBreakCode), "");
  EXPECT_EXIT(run(false), ::testing::ExitedWithCode(kHeapOverflow), "run-time error 203");
}
#endif

class ThreadedSearchTest : public testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    WriteBytes("probe", "");
    bool with_stats = false;
    {
      OpenNames probe;
      ASSERT_EQ(host::Host().list_names(dir().string(), &probe.names), 0);
      with_stats = !probe.names.stat.empty();
    }
    std::filesystem::remove("probe");
    if (with_stats) GTEST_SKIP() << "the host gives the stats with the names";
  }

  // Enough entries for several threads: names that keep theirs, aliases, sizes that tell
  // the entries apart, a folder, a hidden entry and a link to nowhere.
  void MakeFolder(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = i % 2 == 0 ? "F" + std::to_string(i) + ".DAT"
                                          : "long shared name " + std::to_string(i) + ".data";
      WriteBytes(name, std::string(i % 7, 'x'));
      host_names_.push_back(name);
    }
    std::filesystem::create_directory("sub");
    WriteBytes(".hidden", "");
    std::filesystem::create_symlink("nowhere", "dangling");
  }

  // Every entry the search returns, as "NAME size", in order.
  std::vector<std::string> Listed(std::string_view pattern, std::uint8_t attr) {
    std::vector<std::string> listed;
    SearchRec rec;
    for (int code = FindFirst(pattern, attr, rec); code == 0; code = FindNext(rec)) {
      listed.push_back(rec.name + " " + std::to_string(rec.size));
    }
    return listed;
  }

  std::vector<std::string> host_names_;
};

TEST_F(ThreadedSearchTest, ManyEntriesGiveTheSameSnapshotAsTheirNamesSay) {
  constexpr std::size_t kCount = 12000;
  MakeFolder(kCount);
  std::vector<std::string_view> all(host_names_.begin(), host_names_.end());
  all.emplace_back("sub");
  all.emplace_back(".hidden");
  const std::vector<std::string> dos = MakeDosNames(all);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kCount; ++i) expected.push_back(dos[i] + " " + std::to_string(i % 7));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listed("*.*", kAttrArchive), expected);

  std::vector<std::string> short_names;
  std::copy_if(expected.begin(), expected.end(), std::back_inserter(short_names),
               [](const std::string& line) { return line.front() == 'F'; });
  EXPECT_EQ(Listed("f*.*", kAttrArchive), short_names);
  EXPECT_EQ(Listed("*.*", kAttrDirectory | kAttrHidden).size(), kCount + 2);
}

std::atomic<std::size_t> g_stat_calls{0};

// A file system that gives no entry kinds with the names (sshfs, some xfs): each entry is
// examined once per search, and the search finds what it finds where the kinds are given.
TEST_F(ThreadedSearchTest, EntriesOfUnknownKindAreExaminedOnce) {
  constexpr std::size_t kCount = 12000;
  MakeFolder(kCount);
  const struct {
    const char* pattern;
    std::uint8_t attr;
  } cases[] = {
      {"*.*", kAttrArchive},
      {"f*.*", kAttrArchive},
      {"*.*", kAttrDirectory | kAttrHidden},
      {"sub", kAttrDirectory},
  };
  for (const auto& c : cases) {
    host::Host() = host::DefaultHostCalls();
    const std::vector<std::string> known = Listed(c.pattern, c.attr);
    // The kinds are forgotten in every part the listing hands over, and in what is left.
    host::Host().list_names = [](const std::string& path, host::HostNames* out) {
      static void (*take)(host::HostNames&, void*);
      static void* context;
      take = out->take;
      context = out->take_context;
      if (take != nullptr) {
        out->take = [](host::HostNames& part, void*) {
          std::fill(part.kind.begin(), part.kind.end(), host::HostEntryKind::kUnknown);
          take(part, context);
        };
      }
      const int code = host::DefaultHostCalls().list_names(path, out);
      out->take = take;
      std::fill(out->kind.begin(), out->kind.end(), host::HostEntryKind::kUnknown);
      return code;
    };
    host::Host().stat_at = [](const host::HostNames& names, std::size_t i, host::HostStat* out) {
      ++g_stat_calls;
      return host::DefaultHostCalls().stat_at(names, i, out);
    };
    g_stat_calls = 0;
    EXPECT_EQ(Listed(c.pattern, c.attr), known) << c.pattern;
    // The files, the folder, the hidden file and the link to nowhere.
    EXPECT_EQ(g_stat_calls, kCount + 3) << c.pattern;
  }
}

// Another process creates and removes entries while the folder is being examined, and so
// while the rest of it is read: no entry comes twice, none that was never there comes, and
// each has its own size.
TEST_F(ThreadedSearchTest, FolderChangingWhileItIsRead) {
  constexpr std::size_t kCount = 12000;
  MakeFolder(kCount);
  host::Host().stat_at = [](const host::HostNames& names, std::size_t i, host::HostStat* out) {
    std::error_code ignored;
    const std::string name = "new" + std::to_string(i);
    WriteBytes(name, "new");
    if (i % 3 == 0) std::filesystem::remove(names.c_name((i * 7919) % names.size()), ignored);
    return host::DefaultHostCalls().stat_at(names, i, out);
  };
  const std::vector<std::string> listed = Listed("*.*", kAttrArchive);
  host::Host() = host::DefaultHostCalls();
  std::set<std::string> seen;
  std::vector<std::string_view> all(host_names_.begin(), host_names_.end());
  all.emplace_back("sub");
  all.emplace_back(".hidden");
  const std::vector<std::string> dos = MakeDosNames(all);
  std::set<std::string> possible;
  for (std::size_t i = 0; i < kCount; ++i) possible.insert(dos[i] + " " + std::to_string(i % 7));
  EXPECT_FALSE(listed.empty());
  for (const std::string& line : listed) {
    EXPECT_TRUE(seen.insert(line.substr(0, line.find(' '))).second) << line;
    // An entry made while the folder was read may be listed.
    const bool made = line.starts_with("NEW") && line.ends_with(" 3");
    EXPECT_TRUE(made || possible.count(line) == 1) << line;
  }
}

}  // namespace
}  // namespace dos

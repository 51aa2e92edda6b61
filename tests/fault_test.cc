// Whole runs under faults: every host call of a fixture run failed in turn with each error
// the host could plausibly give there, and the same runs with their address space limited
// until memory runs out somewhere. After every run the rules of fault_cases.h hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_posix.h"
#include "tests/fault_cases.h"
#include "tests/scratch.h"

#if defined(__SANITIZE_ADDRESS__)
#define LOOK_CAT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOOK_CAT_UNDER_ASAN 1
#endif
#endif

namespace e2e::faults {
namespace {

namespace fs = std::filesystem;

// A few workers, fewer on a small machine: other tests run beside these.
const unsigned kWorkers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
constexpr std::size_t kFailuresShown = 20;

// One host call as the shim logged it.
struct Call {
  std::string kind;
  std::string argument;
};

// The calls of the log, and the number of allocations from its last line.
std::vector<Call> ReadLog(const fs::path& path, long* allocations) {
  std::vector<Call> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number;
    Call call;
    fields >> number >> call.kind;
    if (number == "exit") {
      std::string word;
      while (fields >> word) {
        if (word == "allocations") fields >> *allocations;
      }
      break;
    }
    std::getline(fields >> std::ws, call.argument);
    calls.push_back(call);
  }
  return calls;
}

// The errors that the host can meet in each kind of call (no memory, an input/output
// error, a full disk, a read-only file system, ...), and the way the call moves data;
// the DOS codes they become are the backend's own map's (MapError), not a copy of it.
struct HostFailures {
  std::vector<int> errors;
  host::Direction direction = host::Direction::kOther;
  host::posix::Sought sought = host::posix::Sought::kEntry;
};

const std::vector<int>& PlausibleCodes(const std::string& kind) {
  using host::Direction;
  static const std::map<std::string, HostFailures> kFailures = {
      {"stat", {{ENOENT, ENOTDIR, EACCES, EIO, ENOMEM}}},
      {"list_names", {{ENOTDIR, EMFILE, EACCES, EIO, ENOMEM}, host::Direction::kRead}},
      {"stat_at", {{EACCES, EIO, ENOMEM}, host::Direction::kRead}},
      {"open_read", {{ENOENT, EMFILE, EACCES, EIO, ENOMEM}, host::Direction::kRead}},
      {"open_create", {{ENOTDIR, EMFILE, EACCES, ENOSPC, EROFS, ENOMEM}, host::Direction::kWrite}},
      {"open_rw", {{ENOENT, EMFILE, EACCES, EROFS, ENOMEM}, host::Direction::kWrite}},
      {"open_new", {{ENOTDIR, EMFILE, EACCES, ENOSPC, EROFS, ENOMEM}, host::Direction::kWrite}},
      {"read", {{EIO}, host::Direction::kRead}},
      {"write", {{ENOSPC, EIO}, host::Direction::kWrite}},
      {"seek", {{EINVAL}}},
      {"file_size", {{EINVAL}}},
      {"truncate", {{EACCES, EIO}, host::Direction::kWrite}},
      {"sync", {{ENOSPC, EIO}, host::Direction::kWrite}},
      {"close", {{ENOSPC, EIO}, host::Direction::kWrite}},
      {"remove", {{ENOENT, EACCES, EIO}}},
      {"rename", {{ENOENT, EACCES, EIO}}},
      {"stat_entry", {{ENOENT, ENOTDIR, EACCES, EIO, ENOMEM}}},
      {"stat_open", {{EACCES, EINVAL}}},
      {"lock_folder", {{EMFILE, EACCES, EWOULDBLOCK, ENOMEM}}},
      {"copy_mode", {{ENOENT, EPERM, EROFS, EIO}, host::Direction::kWrite}},
      {"copy_attributes", {{ENOENT, EACCES, ENOSPC, EIO}, host::Direction::kWrite}},
      {"sync_folder", {{EMFILE, EACCES, EIO}, host::Direction::kWrite}},
      {"drive_root", {{ENOTDIR}}},  // a drive the host does not have
      {"current_dir_host",
       {{ENOENT, EACCES, ENOMEM}, host::Direction::kOther, host::posix::Sought::kFolder}},
  };
  static const std::map<std::string, std::vector<int>> kCodes = [] {
    std::map<std::string, std::vector<int>> codes;
    for (const auto& [name, failures] : kFailures) {
      for (const int error : failures.errors) {
        codes[name].push_back(
            host::posix::MapError(error, failures.direction, {}, failures.sought));
      }
    }
    return codes;
  }();
  static const std::vector<int> kNone;
  const auto it = kCodes.find(kind);
  if (it == kCodes.end()) {
    ADD_FAILURE() << "the fault shim logs host calls of kind \"" << kind
                  << "\", which has no plausible failures here: give it its host errors";
    return kNone;
  }
  return it->second;
}

bool IsCurrentFolderCall(const Call& call) { return call.kind == "current_dir_host"; }

// One folder per test, of this build's binary (ctest runs the tests of one fixture at the
// same time, and other builds' beside them), right in the temporary folder, so that
// removing it leaves nothing there.
fs::path ScratchRoot() {
  char folder[32];
  std::snprintf(folder, sizeof folder, "lcf%08zx-",
                std::hash<std::string>{}(LOOK_CAT_FAULTS_BINARY)&0xFFFFFFFFu);
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(test.begin(), test.end(), '/', '-');
  return fs::temp_directory_path() / (folder + test);
}

// Runs `jobs` on a few threads, each in its own folder under `root`; `job` gives an empty
// text or a problem.
std::vector<std::string> RunInParallel(
    std::size_t jobs, const fs::path& root,
    const std::function<std::string(std::size_t, const fs::path&)>& job) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < kWorkers; ++worker) {
    threads.emplace_back([&, worker] {
      const fs::path folder = root / ("w" + std::to_string(worker));
      for (std::size_t i = next++; i < jobs; i = next++) {
        std::string problem = job(i, folder);
        if (problem.empty()) continue;
        std::lock_guard<std::mutex> lock(mutex);
        problems.push_back(std::move(problem));
      }
      RemoveFolder(folder);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::sort(problems.begin(), problems.end());
  return problems;
}

void ReportProblems(const std::vector<std::string>& problems) {
  for (std::size_t i = 0; i < problems.size() && i < kFailuresShown; ++i) {
    ADD_FAILURE() << problems[i];
  }
  if (problems.size() > kFailuresShown) {
    ADD_FAILURE() << "and " << problems.size() - kFailuresShown << " more";
  }
}

std::string Find(const Tree& tree, const std::string& name, const std::string& otherwise) {
  const auto it = tree.find(name);
  return it == tree.end() ? otherwise : std::to_string(it->second.size()) + " bytes";
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The undisturbed run of a fixture, with the host calls and allocations it makes.
class FaultRun : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    root_ = ScratchRoot();
    RemoveFolder(root_);
    fs::create_directories(root_);
    const fs::path log = root_ / "calls.log";
    // Named as long as the workers' folders, so that every run makes the same calls.
    normal_ = RunFixture(LOOK_CAT_FAULTS_BINARY, fixture(), root_ / "wn",
                         {{"LOOK_CAT_FAULT_LOG=" + log.string()}});
    ASSERT_EQ(Check(fixture(), normal_, normal_, {}), "") << normal_.result.err;
    calls_ = ReadLog(log, &allocations_);
    ASSERT_FALSE(calls_.empty());
    ASSERT_GT(allocations_, 0);
    // The line that reports a run-time error is the run's last write to the standard output.
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      if (calls_[i].kind == "write" && calls_[i].argument == "1") last_stdout_write_ = i + 1;
    }
    // The store's load: the lookup that tells whether the configuration is there, then the
    // lookup and open of the file to read, each beginning with the current folder. Absent
    // at the first, or not opened at the second, the store holds no lines.
    for (std::size_t i = 0; i < calls_.size() && open_at_ == 0; ++i) {
      if (calls_[i].kind == "open_read" && calls_[i].argument.ends_with("/fx.ini")) {
        open_at_ = i + 1;
      }
    }
    ASSERT_NE(open_at_, 0u) << "the configuration is never opened";
    open_lookup_at_ = open_at_;
    while (open_lookup_at_ > 1 && calls_[open_lookup_at_ - 1].kind != "current_dir_host") {
      --open_lookup_at_;
    }
    exists_at_ = open_lookup_at_ - 1;
    while (exists_at_ > 1 && calls_[exists_at_ - 1].kind != "current_dir_host") --exists_at_;
  }

  void TearDown() override {
    if (!HasFailure()) RemoveFolder(root_);
  }

  const Fixture& fixture() const { return GetParam(); }

  // What a failure of call `at` with `code` may change.
  Allowance AllowanceFor(std::size_t at, int code, bool persist) const {
    const Call& call = calls_[at - 1];
    Allowance allowance;
    allowance.codes = {code};
    // A current folder that cannot be had ends the run: no lookup takes it for "absent".
    const bool current_folder = IsCurrentFolderCall(call);
    const bool absent = (code == 2 || code == 3) && !current_folder;
    if (absent) allowance.codes.push_back(100);
    // A lasting "absent" from the start on hides the configuration from every lookup.
    allowance.on_defaults = (!current_folder && at >= open_lookup_at_ && at <= open_at_) ||
                            (absent && at >= (persist ? 1 : exists_at_) && at < open_lookup_at_);
    if (allowance.on_defaults) allowance.codes.push_back(0);
    allowance.report_line_lost = (normal_.result.exit_code != 0 && at == last_stdout_write_) ||
                                 (persist && call.kind == "write");
    return allowance;
  }

  // Fails each call in turn with each of its plausible codes, and only it or, with
  // `persist`, every later call of its kind too.
  void FailEachCall(bool persist) {
    struct Fault {
      std::size_t at;
      int code;
    };
    std::vector<Fault> faults;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      for (int code : PlausibleCodes(calls_[i].kind)) faults.push_back({i + 1, code});
    }
    const auto problems =
        RunInParallel(faults.size(), root_, [&](std::size_t i, const fs::path& folder) {
          const Fault fault = faults[i];
          const Call& call = calls_[fault.at - 1];
          const Outcome got =
              RunFixture(LOOK_CAT_FAULTS_BINARY, fixture(), folder,
                         {{"LOOK_CAT_FAULT_AT=" + std::to_string(fault.at),
                           "LOOK_CAT_FAULT_CODE=" + std::to_string(fault.code),
                           std::string("LOOK_CAT_FAULT_PERSIST=") + (persist ? "1" : "0")}});
          std::string problem =
              Check(fixture(), normal_, got, AllowanceFor(fault.at, fault.code, persist));
          if (problem.empty()) return problem;
          return "call " + std::to_string(fault.at) + " (" + call.kind + " " + call.argument +
                 ") failed with " + std::to_string(fault.code) +
                 (persist ? " and later ones" : "") + ": exit " +
                 std::to_string(got.result.exit_code) + ", " + problem +
                 "\n  stderr: " + FirstLine(got.result.err);
        });
    std::cout << fixture().label << ": " << calls_.size() << " host calls, " << faults.size()
              << (persist ? " lasting" : "") << " faults tried, " << problems.size()
              << " broke a rule\n";
    RecordProperty("host_calls", static_cast<int>(calls_.size()));
    RecordProperty("faults_tried", static_cast<int>(faults.size()));
    ReportProblems(problems);
  }

  // Fails the Nth allocation, for every N up to a few past the undisturbed run's count
  // (the count may differ a little between runs; those past it are not disturbed), and
  // with `persist` every later allocation too, those of the save at the end included.
  void FailEachAllocation(bool persist) {
    const std::size_t tried = static_cast<std::size_t>(allocations_) + 16;
    const auto problems = RunInParallel(tried, root_, [&](std::size_t i, const fs::path& folder) {
      const Outcome got =
          RunFixture(LOOK_CAT_FAULTS_BINARY, fixture(), folder,
                     {{"LOOK_CAT_FAULT_ALLOC_AT=" + std::to_string(i + 1),
                       std::string("LOOK_CAT_FAULT_PERSIST=") + (persist ? "1" : "0")}});
      std::string problem = Check(fixture(), normal_, got, {{203}});
      if (problem.empty()) return problem;
      return "allocation " + std::to_string(i + 1) + (persist ? " and later ones" : "") +
             " failed: exit " + std::to_string(got.result.exit_code) + ", " + problem +
             "\n  stderr: " + FirstLine(got.result.err);
    });
    std::cout << fixture().label << ": " << allocations_ << " allocations, " << tried
              << (persist ? " lasting" : "") << " failures tried, " << problems.size()
              << " broke a rule\n";
    RecordProperty("allocation_faults_tried", static_cast<int>(tried));
    ReportProblems(problems);
  }

  fs::path root_;
  Outcome normal_;
  std::vector<Call> calls_;
  long allocations_ = 0;
  std::size_t last_stdout_write_ = 0;
  std::size_t open_at_ = 0;
  std::size_t open_lookup_at_ = 0;
  std::size_t exists_at_ = 0;
};

TEST_P(FaultRun, EveryHostCallFailsOnce) { FailEachCall(false); }

// A disk that stays full, a folder that stays unreadable: the call and every later one of
// its kind fail.
TEST_P(FaultRun, EveryHostCallFailsFromThereOn) { FailEachCall(true); }

// The fixture runs that save their configuration (they end with a run-time error).
class SavingFaultRun : public FaultRun {};

std::vector<Fixture> SavingFixtures() {
  std::vector<Fixture> saving;
  for (Fixture& fixture : Fixtures()) {
    if (fixture.label == "SavingRun") saving.push_back(std::move(fixture));
  }
  return saving;
}

// A save is durable before it is said: the new file is forced to the disk, then moved into
// place, then the folder forced. With its last rename failed, the previous file is put back
// at once and the new one named, so the next run reads the configuration as it was.
TEST_P(SavingFaultRun, SaveSyncsFileRenamesThenFolder) {
  const auto at = [&](const std::string& kind, const std::string& ending) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      if (calls_[i].kind == kind && calls_[i].argument.ends_with(ending)) found = i + 1;
    }
    return found;
  };
  const std::size_t to_backup = at("rename", "/fx.ini " + (root_ / "wn/work/fx.bak").string());
  const std::size_t into_place = at("rename", "/fx.tmp " + (root_ / "wn/work/fx.ini").string());
  ASSERT_NE(to_backup, 0u) << "the fixture's run does not save";
  std::size_t synced = 0;
  for (std::size_t i = 0; i < to_backup; ++i) {
    if (calls_[i].kind == "sync") synced = i + 1;
  }
  const std::size_t folder_synced = at("sync_folder", "/work");
  EXPECT_GT(synced, at("open_new", "/fx.tmp"));
  EXPECT_LT(synced, to_backup);
  EXPECT_LT(to_backup, into_place);
  EXPECT_LT(into_place, folder_synced);

  const fs::path folder = root_ / "wi";
  const Outcome failed =
      RunFixture(LOOK_CAT_FAULTS_BINARY, fixture(), folder,
                 {{"LOOK_CAT_FAULT_AT=" + std::to_string(into_place), "LOOK_CAT_FAULT_CODE=5"}});
  EXPECT_EQ(failed.after.at(kConfig), failed.before.at(kConfig));
  EXPECT_EQ(failed.after.at(kTemp), fixture().normal_form);
  EXPECT_NE(failed.result.err.find("fx.ini is put back as it was; what this run would have "
                                   "written is left in fx.tmp"),
            std::string::npos)
      << failed.result.err;
  const RunResult next = e2e::Run(LOOK_CAT_FAULTS_BINARY, folder / "work", {"fx.ini"});
  EXPECT_NE(next.exit_code, 100) << next.err;
  EXPECT_EQ(next.err.find("is missing"), std::string::npos) << next.err;
}

// The store's lookups of its file, whether it is there and then to open it, each begin
// with the current folder. When that cannot be had, the run ends with its code before the
// store holds anything, so nothing is saved over the file: taken for "absent", it would
// have run on defaults and, at a failed run's end, written an empty configuration.
TEST_P(FaultRun, AnUnknownCurrentFolderIsNeverAnAbsentConfiguration) {
  std::vector<std::size_t> positions;
  for (std::size_t at = exists_at_; at < open_at_; ++at) {
    if (IsCurrentFolderCall(calls_[at - 1])) positions.push_back(at);
  }
  ASSERT_GE(positions.size(), 2u) << "the store's two lookups";
  for (const std::size_t at : positions) {
    for (const int code : {3, 5}) {
      const Outcome got = RunFixture(LOOK_CAT_FAULTS_BINARY, fixture(), root_ / "wc",
                                     {{"LOOK_CAT_FAULT_AT=" + std::to_string(at),
                                       "LOOK_CAT_FAULT_CODE=" + std::to_string(code)}});
      std::string before;
      std::string problem;
      if (got.result.exit_code != code) {
        problem = "exit " + std::to_string(got.result.exit_code);
      } else if (!EndsWithRunError(got.result.out, code, &before) ||
                 !normal_.result.out.starts_with(before)) {
        problem = "standard output:\n" + got.result.out;
      } else if (got.result.err.find("look_cat: run-time error " + std::to_string(code) + " (") ==
                 std::string::npos) {
        problem = "no run-time error on the standard error";
      } else if (got.after != got.before) {
        problem = "files changed: fx.ini " + Find(got.after, kConfig, "absent");
      }
      EXPECT_EQ(problem, "") << "call " << at << " failed with " << code
                             << "\n  stderr: " << got.result.err;
    }
  }
}

TEST_P(FaultRun, EveryAllocationFailsInTurn) { FailEachAllocation(false); }

// Memory that stays exhausted: only the reserve given back at the end is left for the save.
TEST_P(FaultRun, EveryAllocationFailsFromThereOn) { FailEachAllocation(true); }

class MemoryLimit : public ::testing::TestWithParam<Fixture> {};

// From the lowest limit at which the run is the undisturbed one down to where the program
// cannot start at all: every run that starts is either correct or ends with run-time error
// 203 and keeps the rules.
TEST_P(MemoryLimit, EveryLimitEndsIn203OrACorrectRun) {
#ifdef LOOK_CAT_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
  if (e2e::RunsUnderEmulator()) {
    GTEST_SKIP() << "under qemu-user an address-space limit that the test sets never reaches "
                    "the host (a run is correct under one of 4 KiB): no limit reaches look_cat";
  }
  const Fixture& fixture = GetParam();
  const fs::path root = ScratchRoot();
  RemoveFolder(root);
  fs::create_directories(root);
  const fs::path binary = LOOK_CAT_BINARY;
  const Outcome normal = RunFixture(binary, fixture, root / "normal", {});
  // The heap grows a page at a time (not by 128 KiB), so that the limits below meet it in
  // every step of the run, not only at start-up.
  const auto run = [&](std::uint64_t limit, const fs::path& folder) {
    return RunFixture(binary, fixture, folder, {{"GLIBC_TUNABLES=glibc.malloc.top_pad=0"}, limit});
  };
  const auto correct = [&](const Outcome& got) {
    return got.result.signal == 0 && got.result.exit_code == normal.result.exit_code &&
           got.result.out == normal.result.out && got.after == normal.after;
  };
  constexpr std::uint64_t kStep = 4096;
  std::uint64_t low = 0;
  std::uint64_t high = std::uint64_t{1} << 30;
  ASSERT_TRUE(correct(run(high, root / "probe"))) << "no correct run with 1 GiB";
  std::size_t probes = 1;
  while (high - low > kStep) {
    const std::uint64_t middle = (low + high) / 2 / kStep * kStep;
    (correct(run(middle, root / "probe")) ? high : low) = middle;
    ++probes;
  }
  // Downward from there, a batch of limits at a time, until a whole batch cannot start.
  constexpr std::size_t kBatch = 64;
  std::size_t tried = 0;
  std::size_t ended_203 = 0;
  std::size_t correct_runs = 0;
  std::uint64_t lowest_started = high;
  std::map<std::string, int> where_203;    // by what the standard error says
  std::map<std::string, int> not_started;  // by how the program ended
  std::vector<std::string> problems;
  std::mutex mutex;
  for (std::uint64_t top = high - kStep; top > kBatch * kStep; top -= kBatch * kStep) {
    std::size_t started = 0;
    const auto batch = RunInParallel(kBatch, root, [&](std::size_t i, const fs::path& folder) {
      const std::uint64_t limit = top - i * kStep;
      const Outcome got = run(limit, folder);
      const bool began = !got.result.out.empty() || got.result.exit_code == 203;
      std::string problem;
      if (correct(got)) {
        std::lock_guard<std::mutex> lock(mutex);
        ++correct_runs;
      } else if (began) {
        problem = got.result.exit_code == 203 || got.result.signal != 0
                      ? Check(fixture, normal, got, {{203}})
                      : "neither 203 nor the undisturbed run";
        std::lock_guard<std::mutex> lock(mutex);
        if (got.result.exit_code == 203) {
          ++ended_203;
          ++where_203[FirstLine(got.result.err)];
        }
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (began) {
        ++started;
        lowest_started = std::min(lowest_started, limit);
      } else {
        ++not_started[got.result.signal != 0 ? "signal " + std::to_string(got.result.signal)
                                             : "exit " + std::to_string(got.result.exit_code)];
      }
      if (problem.empty()) return problem;
      return "limit " + std::to_string(limit) + ": exit " + std::to_string(got.result.exit_code) +
             " signal " + std::to_string(got.result.signal) + ", " + problem +
             "\n  stderr: " + FirstLine(got.result.err);
    });
    tried += kBatch;
    problems.insert(problems.end(), batch.begin(), batch.end());
    if (started == 0) break;
  }
  std::cout << fixture.label << ": " << probes << " limits probed, correct from " << high
            << " bytes; " << tried << " limits below it, started from " << lowest_started << ": "
            << ended_203 << " ended with 203, " << correct_runs << " correct, " << problems.size()
            << " broke a rule\n";
  for (const auto& [line, count] : where_203) std::cout << "  " << count << " x " << line << "\n";
  for (const auto& [how, count] : not_started) {
    std::cout << "  " << count << " x no output, " << how << "\n";
  }
  RecordProperty("limits_tried", static_cast<int>(probes + tried));
  ReportProblems(problems);
  if (problems.empty()) RemoveFolder(root);
#endif
}

// A report on a disk that takes only its first bytes: at whatever byte the disk is full,
// the report holds exactly those bytes, as writes of its 128-byte buffer leave it, and the
// run ends with 101 at the statement whose buffer did not fit: the one of the entry lines
// while they fill whole buffers, the close for the last part and the footer; the standard
// output is the undisturbed run's up to the report, and the configuration is saved.
TEST(ReportOnAFullDisk, HoldsTheBytesThatFitAndEndsWhereTheyStop) {
  Fixture fixture;
  fixture.label = "FullDisk";
  fixture.files[kConfig] =
      "[common]\r\nscreen=1\r\ncountsec=1\r\n[DIR1]\r\nCatalog=cat\r\nOutput=out.txt\r\n";
  // A run-time error saves the configuration.
  fixture.normal_form =
      "[common]\r\nscreen=1\r\ncountsec=1\r\n\r\n[DIR1]\r\nCatalog=cat\r\nOutput=out.txt\r\n";
  for (int i = 1; i <= 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "work/cat/F%07d.DAT", i);
    fixture.files[name] = std::string(static_cast<std::size_t>(i % 7), 'x');
  }
  const fs::path root = ScratchRoot();
  RemoveFolder(root);
  fs::create_directories(root);
  const Outcome normal = RunFixture(LOOK_CAT_FAULTS_BINARY, fixture, root / "normal", {});
  ASSERT_EQ(normal.result.exit_code, 0) << normal.result.err;
  const std::string report = normal.after.at("work/out.txt");
  // The block's entries end with an empty line; the footer, appended after the close, is
  // an empty line and its own. The buffers before the close's part are whole ones.
  const std::size_t block_end = report.rfind("\r\n\r\n") + 2;
  const std::size_t whole = block_end / 128 * 128;
  ASSERT_GT(whole, std::size_t{600} * 128);  // more than one host write of waiting buffers
  std::vector<std::size_t> rooms = {report.size() - 1, block_end, block_end - 1, whole, whole - 1};
  for (const std::size_t buffer : {0u, 1u, 2u, 100u, 511u, 512u, 513u}) {
    for (const std::size_t offset : {0u, 1u, 127u}) rooms.push_back(buffer * 128 + offset);
  }
  std::string entry_place;
  std::string close_place;
  std::string before;  // the standard output before the run-time error line
  for (const std::size_t room : rooms) {
    SCOPED_TRACE("room " + std::to_string(room));
    const Outcome got =
        RunFixture(LOOK_CAT_FAULTS_BINARY, fixture, root / "full",
                   {{"LOOK_CAT_FAULT_ROOM=" + std::to_string(room), "LOOK_CAT_FAULT_CODE=101"}});
    EXPECT_EQ(got.result.exit_code, 101);
    EXPECT_EQ(got.after.at("work/out.txt"), report.substr(0, room));
    EXPECT_EQ(got.after.at(kConfig), fixture.normal_form);
    const std::string& out = got.result.out;
    const std::size_t last = out.rfind("Runtime error 101 at 0040:");
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_EQ(out.size() - last, std::string_view("Runtime error 101 at 0040:0000.\r\n").size());
    if (before.empty()) before = out.substr(0, last);
    EXPECT_EQ(out.substr(0, last), before);
    std::string& place = room < whole ? entry_place : close_place;
    if (place.empty()) place = out.substr(last);
    EXPECT_EQ(out.substr(last), place);
  }
  EXPECT_TRUE(normal.result.out.starts_with(before));
  EXPECT_NE(entry_place, close_place);
  if (!HasFailure()) RemoveFolder(root);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FaultRun, ::testing::ValuesIn(Fixtures()), ByLabel());
INSTANTIATE_TEST_SUITE_P(Fixtures, SavingFaultRun, ::testing::ValuesIn(SavingFixtures()),
                         ByLabel());
INSTANTIATE_TEST_SUITE_P(Fixtures, MemoryLimit, ::testing::ValuesIn(Fixtures()), ByLabel());

}  // namespace
}  // namespace e2e::faults

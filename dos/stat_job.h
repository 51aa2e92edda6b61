// The stat threads' shared work, for the listing's files only (stat_threads.cc and
// dir_listing.cc): the job the threads of one StatRun share, and the ramp that decides how
// many of them work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "dos/dir_listing.h"
#include "dos/listing_thresholds.h"

namespace dos {

// Entries taken at a time by one thread: enough that the shared counter is seldom touched.
inline constexpr std::size_t kChunk = 256;
inline constexpr std::uint64_t kNoFailure = ~std::uint64_t{0};
// Entries examined per working thread to measure the pace of one number of threads.
inline constexpr std::size_t kWindowPerThread = 2 * kChunk;
// How much faster twice the threads must go for the doubling to be kept: where the stats
// take turns, two threads go no faster than one, and on a loaded machine eight still go
// some 1.2 times as fast as four.
inline constexpr double kGain = 1.1;
// Every thread may work: the work is over, or it has failed.
inline constexpr unsigned kEveryone = ~0u;

using Clock = std::chrono::steady_clock;

// ---- The ramp --------------------------------------------------------------------------

// What the ramp remembers from one window to the next.
struct RampMemory {
  bool measuring = false;  // a window has started the clock
  double best_pace = 0;    // entries per second; 0 before the first measured window
  unsigned best_level = 1;
};

// One window closed: the threads that worked in it (`level`), how many may (`slots`),
// whether they waited for names or more than `level` worked (`starved`), whether the folder
// is still being read, and the pace measured (entries per second).
struct RampWindow {
  unsigned level = 1;
  unsigned slots = 1;
  bool starved = false;
  bool reading = false;
  double pace = 0;
};

// What the ramp does after a window: the threads of the next one, and whether that number
// is settled (no window is measured after it).
struct RampStep {
  unsigned level = 1;
  bool settled = false;
};

// The ramp's decision at the close of a window. A starved window says nothing of the pace:
// the next one is measured at the same number. The first window only starts the clock. A
// pace at least kGain times the best one kept doubles the threads (up to `slots`); a pace
// below it goes back to the best number. While the folder is read, nothing is settled.
RampStep DecideRamp(const RampWindow& window, RampMemory* memory);

// One part of a folder examined while the rest is read: its entries, their position in
// the folder, and what their stats said (kNotExamined for those that cannot match).
//
// Here, in StatJob, StatRun and Examination, the attributes and the sizes go as two arrays
// side by side rather than as one array of a small struct: a struct of a byte and a 64-bit
// size takes 16 bytes an entry where the two arrays take 9, which at 1,000,000 files is 7 of
// the listing's 59 bytes a file.
struct NamesPart {
  host::HostNames names;
  std::size_t first = 0;
  std::vector<std::uint8_t> attrs;
  std::vector<std::uint64_t> sizes;
  NamesPart* next = nullptr;
};

// Shared by the threads of one run. The workers only record: the calling thread decides
// what a failure means once they have all ended.
//
// The threads are started at once, but work only as their number pays: each has a slot
// (the calling thread the last one), and only the slots below `allowed` take chunks. One
// thread works first; each window of entries then measures the pace of the threads
// allowed, which are doubled while the pace grows with them and dropped back to the best
// number when it does not (a file system that examines one entry at a time, however many
// ask, as a cold xfs or a FUSE folder just mounted do).
struct StatRun::Job {
  const host::HostNames* names = nullptr;
  const std::uint32_t* which = nullptr;  // null: every entry, in order
  // The entries; while the folder is being read, as many as there may be.
  std::atomic<std::size_t> count{0};
  // Set while the folder is being read: the entries are those of `parts`, of which the
  // first `available` are there to be examined. The workers wait for more as needed.
  // `starved` says that one did, in the window being measured, or that a thread no longer
  // allowed finished its chunk in it.
  NamesPart* parts = nullptr;
  std::atomic<bool> reading{false};
  std::atomic<std::size_t> available{0};
  std::atomic<bool> starved{false};
  std::uint8_t* attrs = nullptr;
  std::uint64_t* sizes = nullptr;   // null when the whole stats are kept
  host::HostStat* stats = nullptr;  // null when only the attributes and sizes are kept
  std::atomic<std::size_t> next{0};
  // The smallest failing position and its code, as (position << 16) | code.
  std::atomic<std::uint64_t> failure{kNoFailure};
  std::vector<std::thread> threads;
  std::size_t started = 0;
  int start_code = 0;
  std::new_handler previous_handler = nullptr;

  // The slots that may take chunks; kEveryone once the work is over. Raised and lowered
  // under `mutex`, which `wake` goes with, for the slots that wait for their turn.
  std::atomic<unsigned> allowed{1};
  std::atomic<unsigned> slots{1};  // the threads that may work, the calling one included
  std::atomic<unsigned> next_slot{0};
  std::atomic<bool> settled{false};
  std::mutex mutex;
  std::condition_variable wake;
  // Entries examined, and the count that ends the window being measured.
  std::atomic<std::size_t> done{0};
  std::atomic<std::size_t> window_end{kChunk};
  // Taken by the one thread that closes a window; what follows is its own meanwhile.
  std::atomic<bool> deciding{false};
  RampMemory ramp;
  Clock::time_point window_start;
  std::size_t window_done = 0;
  // The part of the entry that ExamineAvailable examines next.
  NamesPart* available_part = nullptr;
};

// Starts `threads` - 1 threads on the job, which becomes the run's.
void Launch(std::unique_ptr<StatRun::Job> job, unsigned threads, StatRun* run);
// Stops the run's threads, if any, and waits for them.
void StopRun(StatRun* run);
// Once the folder is read, the number of threads is measured again from one.
void RestartRamp(StatRun::Job& job);
// Where no thread was started, examines on the calling thread the entries read so far
// (`available`), in order, up to the first failure or a recorded Ctrl-C; FinishStats goes
// on from there.
void ExamineAvailable(StatRun::Job& job);

}  // namespace dos

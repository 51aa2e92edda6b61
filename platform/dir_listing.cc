#include "platform/dir_listing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "platform/dos.h"

namespace dos {
namespace {

// Entries taken at a time by one thread: enough that the shared counter is seldom touched.
constexpr std::size_t kChunk = 256;
// Below this many entries per thread, starting one costs more than it saves.
constexpr std::size_t kEntriesPerThread = 4096;
constexpr unsigned kMaxThreads = 8;
constexpr std::uint64_t kNoFailure = ~std::uint64_t{0};

}  // namespace

// Shared by the threads of one run. The workers only record: the calling thread decides
// what a failure means once they have all ended.
struct StatRun::Job {
  const HostNames* names;
  const std::uint32_t* which;
  std::size_t count;
  HostStat* stats;
  std::uint8_t* gone;
  std::atomic<std::size_t> next{0};
  // The smallest failing position and its code, as (position << 16) | code.
  std::atomic<std::uint64_t> failure{kNoFailure};
  std::vector<std::thread> threads;
  std::size_t started = 0;
  int start_code = 0;
  std::new_handler previous_handler = nullptr;
};

namespace {

using StatJob = StatRun::Job;

// The run whose threads are at work, for the new handler below.
StatRun::Job* g_running = nullptr;

void JoinAll(StatJob& job) {
  for (std::size_t i = 0; i < job.started; ++i) job.threads[i].join();
  job.started = 0;
}

// Memory ran out on the calling thread while threads were at work: they are stopped and
// waited for before the usual handler ends the run.
void OutOfMemoryWhileRunning() {
  StatJob& job = *g_running;
  job.failure.store(0);
  JoinAll(job);
  g_running = nullptr;
  std::set_new_handler(job.previous_handler);
  if (job.previous_handler != nullptr) {
    job.previous_handler();
  } else {
    throw std::bad_alloc();
  }
}

void RecordFailure(StatJob& job, std::size_t k, int code) {
  const std::uint64_t mine = (static_cast<std::uint64_t>(k) << 16) | static_cast<unsigned>(code);
  std::uint64_t seen = job.failure.load(std::memory_order_relaxed);
  while (mine < seen && !job.failure.compare_exchange_weak(seen, mine)) {
  }
}

// Chunks are handed out in order, so every chunk before a failure has been taken by some
// thread when it is found: the first failure in order is always found, as by one thread.
void Work(void* arg) {
  StatJob& job = *static_cast<StatJob*>(arg);
  for (;;) {
    // Ctrl-C stops the work as PollCtrlBreak would end the run: not once the run ends.
    if (job.failure.load(std::memory_order_relaxed) != kNoFailure ||
        (CtrlBreakRecorded() && !Terminating())) {
      return;
    }
    const std::size_t begin = job.next.fetch_add(kChunk, std::memory_order_relaxed);
    if (begin >= job.count) return;
    const std::size_t end = std::min(job.count, begin + kChunk);
    for (std::size_t k = begin; k < end; ++k) {
      if ((job.failure.load(std::memory_order_relaxed) >> 16) < k) return;
      const int code = Host().stat_at(*job.names, job.which[k], &job.stats[k]);
      job.gone[k] = code == kFileNotFound ? 1 : 0;
      if (code != 0 && code != kFileNotFound) RecordFailure(job, k, code);
    }
  }
}

// Drops the entries marked in `drop`, keeping the others' order and their names packed.
void Compact(HostNames* names, const std::vector<std::uint8_t>& drop) {
  std::size_t kept = 0;
  std::size_t to = 0;
  for (std::size_t i = 0; i < names->size(); ++i) {
    if (drop[i] != 0) continue;
    const std::string_view name = names->name(i);
    std::memmove(names->bytes.data() + to, name.data(), name.size() + 1);
    names->start[kept] = static_cast<std::uint32_t>(to);
    names->kind[kept] = names->kind[i];
    if (!names->stat.empty()) names->stat[kept] = names->stat[i];
    to += name.size() + 1;
    ++kept;
  }
  names->bytes.resize(to);
  names->start.resize(kept);
  names->kind.resize(kept);
  if (!names->stat.empty()) names->stat.resize(kept);
}

HostEntryKind KindOf(const HostStat& stat) {
  if (stat.is_dir) return HostEntryKind::kDirectory;
  return stat.is_regular ? HostEntryKind::kRegular : HostEntryKind::kOther;
}

}  // namespace

OpenNames::~OpenNames() {
  if (names.dir != -1) Host().close(names.dir);
}

int StartStdThread(std::thread* out, void (*body)(void*), void* arg) {
  // std::thread says only by exceptions that it could not start one.
  try {
    *out = std::thread(body, arg);
    return 0;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  } catch (const std::system_error&) {
    return kGeneralFailure;
  }
}

unsigned StatThreads(std::size_t count) {
  const unsigned hardware = std::max(1u, Host().processors());
  const std::size_t by_size = std::max<std::size_t>(1, count / kEntriesPerThread);
  return static_cast<unsigned>(std::min<std::size_t>({hardware, kMaxThreads, by_size}));
}

void StartStats(const HostNames& names, const std::vector<std::uint32_t>& which, unsigned threads,
                StatRun* run) {
  run->stats.assign(which.size(), HostStat());
  run->gone.assign(which.size(), 0);
  auto job = std::make_unique<StatJob>();
  job->names = &names;
  job->which = which.data();
  job->count = which.size();
  job->stats = run->stats.data();
  job->gone = run->gone.data();
  job->threads.resize(threads > 1 ? threads - 1 : 0);
  run->job = std::move(job);
  StatJob& started = *run->job;
  // A failed allocation must come back here as a code, not end the run from the new
  // handler while threads already started are still working.
  started.previous_handler = std::set_new_handler(nullptr);
  for (; started.started < started.threads.size(); ++started.started) {
    started.start_code = Host().start_thread(&started.threads[started.started], Work, &started);
    if (started.start_code != 0) break;
  }
  g_running = &started;
  std::set_new_handler(OutOfMemoryWhileRunning);
}

StatRun::StatRun() = default;

StatRun::~StatRun() {
  if (job == nullptr) return;
  job->failure.store(0);
  JoinAll(*job);
  g_running = nullptr;
  std::set_new_handler(job->previous_handler);
}

int FinishStats(StatRun* run) {
  const std::unique_ptr<StatJob> job = std::move(run->job);
  Work(job.get());
  JoinAll(*job);
  g_running = nullptr;
  std::set_new_handler(job->previous_handler);
  PollCtrlBreak();
  if (job->start_code == kHeapOverflow) RunError(kHeapOverflow, "starting a thread");
  const std::uint64_t failure = job->failure.load();
  return failure == kNoFailure ? 0 : static_cast<int>(failure & 0xFFFFu);
}

int StatEntries(const HostNames& names, const std::vector<std::uint32_t>& which, unsigned threads,
                std::vector<HostStat>* stats, std::vector<std::uint8_t>* gone) {
  StatRun run;
  StartStats(names, which, threads, &run);
  const int code = FinishStats(&run);
  *stats = std::move(run.stats);
  *gone = std::move(run.gone);
  return code;
}

int ReadNames(const std::string& path, HostNames* names) {
  const int listed = Host().list_names(path, names);
  PollCtrlBreak();
  if (listed != 0) return listed;
  if (!names->stat.empty()) return 0;
  std::vector<std::uint32_t> unknown;
  for (std::size_t i = 0; i < names->size(); ++i) {
    if (names->kind[i] == HostEntryKind::kUnknown) unknown.push_back(static_cast<std::uint32_t>(i));
  }
  if (unknown.empty()) return 0;
  std::vector<HostStat> stats;
  std::vector<std::uint8_t> gone;
  if (const int code = StatEntries(*names, unknown, StatThreads(unknown.size()), &stats, &gone);
      code != 0) {
    return code;
  }
  std::vector<std::uint8_t> drop(names->size(), 0);
  bool any_gone = false;
  for (std::size_t k = 0; k < unknown.size(); ++k) {
    drop[unknown[k]] = gone[k];
    any_gone = any_gone || gone[k] != 0;
    if (gone[k] == 0) names->kind[unknown[k]] = KindOf(stats[k]);
  }
  // Where every entry has been examined (a file system that gives no kinds), what its stat
  // said is kept: the search does not examine it a second time.
  if (unknown.size() == names->size()) names->stat = std::move(stats);
  if (any_gone) Compact(names, drop);
  return 0;
}

}  // namespace dos

#include "dos/dir_listing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "dos/dos.h"
#include "dos/dos_names.h"
#include "dos/service_call.h"
#include "host/host_rules.h"

namespace dos {
namespace {

// Entries taken at a time by one thread: enough that the shared counter is seldom touched.
constexpr std::size_t kChunk = 256;
// Below this many entries per thread, starting one costs more than it saves.
constexpr std::size_t kEntriesPerThread = 4096;
constexpr unsigned kMaxThreads = 8;
constexpr std::uint64_t kNoFailure = ~std::uint64_t{0};
// Entries examined per working thread to measure the pace of one number of threads.
constexpr std::size_t kWindowPerThread = 2 * kChunk;
// How much faster twice the threads must go for the doubling to be kept: where the stats
// take turns, two threads go no faster than one, and on a loaded machine eight still go
// some 1.2 times as fast as four.
constexpr double kGain = 1.1;
// Every thread may work: the work is over, or it has failed.
constexpr unsigned kEveryone = ~0u;
// A folder read while it is examined gets its threads once this many entries are read.
constexpr std::size_t kStreamFrom = kEntriesPerThread;

using Clock = std::chrono::steady_clock;

}  // namespace

// Shared by the threads of one run. The workers only record: the calling thread decides
// what a failure means once they have all ended.
//
// The threads are started at once, but work only as their number pays: each has a slot
// (the calling thread the last one), and only the slots below `allowed` take chunks. One
// thread works first; each window of entries then measures the pace of the threads
// allowed, which are doubled while the pace grows with them and dropped back to the best
// number when it does not (a file system that examines one entry at a time, however many
// ask, as a cold xfs or a FUSE folder just mounted do).
// One part of a folder examined while the rest is read: its entries, their position in
// the folder, and what their stats said (kNotExamined for those that cannot match).
struct NamesPart {
  HostNames names;
  std::size_t first = 0;
  std::vector<std::uint8_t> attrs;
  std::vector<std::uint64_t> sizes;
  NamesPart* next = nullptr;
};

struct StatRun::Job {
  const HostNames* names = nullptr;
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
  std::uint64_t* sizes = nullptr;  // null when the whole stats are kept
  HostStat* stats = nullptr;       // null when only the attributes and sizes are kept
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
  bool measuring = false;
  Clock::time_point window_start;
  std::size_t window_done = 0;
  double best_pace = 0;
  unsigned best_level = 1;
};

namespace {

using StatJob = StatRun::Job;

// The run whose threads are at work, for the new handler below.
StatRun::Job* g_running = nullptr;

// Lets every slot go on, to find the work over and end.
void Release(StatJob& job) {
  {
    const std::lock_guard<std::mutex> lock(job.mutex);
    job.allowed.store(kEveryone);
  }
  job.wake.notify_all();
}

// The threads allowed become `level`, unless the work is over.
void Allow(StatJob& job, unsigned from, unsigned level) {
  {
    const std::lock_guard<std::mutex> lock(job.mutex);
    if (job.allowed.load() != from) return;
    job.allowed.store(level);
  }
  job.wake.notify_all();
}

void JoinAll(StatJob& job) {
  for (std::size_t i = 0; i < job.started; ++i) job.threads[i].join();
  job.started = 0;
}

// Stops the work and waits for the threads.
void StopAll(StatJob& job) {
  job.failure.store(0);
  Release(job);
  JoinAll(job);
}

// Memory ran out on the calling thread while threads were at work: they are stopped and
// waited for before the usual handler ends the run.
void OutOfMemoryWhileRunning() {
  StatJob& job = *g_running;
  StopAll(job);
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

// Closes the window being measured once enough entries are done: the first window only
// starts the clock; each later one keeps the doubling of the threads that paid, or goes
// back to the best number and stays there.
void Measure(StatJob& job, std::size_t examined) {
  if (job.settled.load(std::memory_order_relaxed)) return;
  const std::size_t done = job.done.fetch_add(examined, std::memory_order_relaxed) + examined;
  if (done < job.window_end.load(std::memory_order_relaxed)) return;
  if (job.deciding.exchange(true, std::memory_order_acquire)) return;
  const Clock::time_point now = Clock::now();
  const unsigned level = job.allowed.load();
  const unsigned slots = job.slots.load();
  unsigned next_level = level;
  if (level == kEveryone || job.settled.load(std::memory_order_relaxed)) {
    job.settled.store(true);
  } else if (job.starved.exchange(false)) {
    // The threads waited for names to be read, or more threads than those allowed worked
    // in it: the window says nothing of their pace, and the next one is measured at the
    // same number.
  } else if (!job.measuring) {
    job.measuring = true;
  } else {
    const double seconds = std::chrono::duration<double>(now - job.window_start).count();
    const double pace = static_cast<double>(done - job.window_done) / std::max(seconds, 1e-9);
    // While the folder is read, the number is never settled: it is measured again once
    // the folder is read (RestartRamp).
    const bool reading = job.reading.load();
    if (job.best_pace == 0 || pace >= kGain * job.best_pace) {
      job.best_pace = pace;
      job.best_level = level;
      if (level < slots) {
        next_level = std::min(2 * level, slots);
      } else if (!reading) {
        job.settled.store(true);
      }
    } else {
      next_level = job.best_level;
      if (!reading) job.settled.store(true);
    }
  }
  if (next_level != level) Allow(job, level, next_level);
  job.window_start = now;
  job.window_done = done;
  job.window_end.store(done + kWindowPerThread * next_level, std::memory_order_relaxed);
  job.deciding.store(false, std::memory_order_release);
}

// Once the folder is read, the number of threads is measured again from one: their pace
// beside the reading says little of their pace alone (a cold xfs examines the first
// entries well on two threads, and the rest far slower than on one).
void RestartRamp(StatJob& job) {
  while (job.deciding.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  if (!job.settled.load()) {
    job.measuring = false;
    job.best_pace = 0;
    job.best_level = 1;
    job.starved.store(false);
    const std::size_t done = job.done.load(std::memory_order_relaxed);
    job.window_start = Clock::now();
    job.window_done = done;
    job.window_end.store(done + kChunk, std::memory_order_relaxed);
    const unsigned level = job.allowed.load();
    if (level != kEveryone && level != 1) Allow(job, level, 1);
  }
  job.deciding.store(false, std::memory_order_release);
}

// Entry k of a folder being read: found from the part where the thread's last one was.
void ExamineInPart(StatJob& job, std::size_t k, NamesPart** part) {
  while (k >= (*part)->first + (*part)->names.size()) *part = (*part)->next;
  NamesPart& in = **part;
  const std::size_t j = k - in.first;
  if (in.attrs[j] == kNotExamined) return;
  HostStat stat;
  const int code = Host().stat_at(in.names, j, &stat);
  if (code == 0) {
    in.attrs[j] = AttributesOf(stat);
    in.sizes[j] = stat.size;
  } else if (code == kFileNotFound) {
    in.attrs[j] = kGoneEntry;
  } else {
    RecordFailure(job, k, code);
  }
}

// While the folder is read: waits until the entries before `end` are there, the folder is
// read, or the work has stopped.
void WaitForNames(StatJob& job, std::size_t end) {
  if (job.available.load(std::memory_order_acquire) >= end) return;
  std::unique_lock<std::mutex> lock(job.mutex);
  job.starved.store(true, std::memory_order_relaxed);
  job.wake.wait(lock, [&] {
    return job.available.load() >= end || !job.reading.load() ||
           job.failure.load(std::memory_order_relaxed) != kNoFailure;
  });
}

void Examine(StatJob& job, std::size_t k) {
  HostStat stat;
  const int code = Host().stat_at(*job.names, job.which != nullptr ? job.which[k] : k, &stat);
  if (code == 0) {
    job.attrs[k] = AttributesOf(stat);
    if (job.sizes != nullptr) job.sizes[k] = stat.size;
    if (job.stats != nullptr) job.stats[k] = stat;
  } else if (code == kFileNotFound) {
    job.attrs[k] = kGoneEntry;
  } else {
    RecordFailure(job, k, code);
  }
}

// Chunks are handed out in order, so every chunk before a failure has been taken by some
// thread when it is found: the first failure in order is always found, as by one thread.
void Work(StatJob& job, unsigned slot) {
  NamesPart* part = job.parts;
  for (;;) {
    // Ctrl-C stops the work as the services' Ctrl-C check would end the run: not once the run ends.
    if (job.failure.load(std::memory_order_relaxed) != kNoFailure || CtrlBreakStops()) {
      return Release(job);
    }
    if (slot >= job.allowed.load()) {
      // Not this slot's turn: it waits for one, or ends once the number is settled.
      if (job.settled.load()) return;
      std::unique_lock<std::mutex> lock(job.mutex);
      job.wake.wait(lock, [&] { return slot < job.allowed.load() || job.settled.load(); });
      continue;
    }
    const std::size_t begin = job.next.fetch_add(kChunk, std::memory_order_relaxed);
    if (job.reading.load(std::memory_order_acquire)) WaitForNames(job, begin + kChunk);
    const std::size_t count = job.count.load(std::memory_order_acquire);
    if (begin >= count) return Release(job);
    const std::size_t end = std::min(count, begin + kChunk);
    // Stopped while it waited for the names.
    if (part != nullptr && job.available.load(std::memory_order_acquire) < end) {
      return Release(job);
    }
    for (std::size_t k = begin; k < end; ++k) {
      if ((job.failure.load(std::memory_order_relaxed) >> 16) < k) return Release(job);
      if (part != nullptr) {
        ExamineInPart(job, k, &part);
      } else {
        Examine(job, k);
      }
    }
    // A chunk finished by a slot no longer allowed: the window is not that of the threads
    // allowed.
    if (slot >= job.allowed.load()) job.starved.store(true, std::memory_order_relaxed);
    Measure(job, end - begin);
  }
}

void WorkOnThread(void* arg) {
  StatJob& job = *static_cast<StatJob*>(arg);
  Work(job, job.next_slot.fetch_add(1));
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

}  // namespace

OpenNames::~OpenNames() {
  if (names.dir != -1) Host().close(names.dir);
}

unsigned StatThreads(std::size_t count) {
  const unsigned hardware = std::max(1u, Host().processors());
  const std::size_t by_size = std::max<std::size_t>(1, count / kEntriesPerThread);
  return static_cast<unsigned>(std::min<std::size_t>({hardware, kMaxThreads, by_size}));
}

namespace {

void Launch(std::unique_ptr<StatJob> job, unsigned threads, StatRun* run);

// Stops the run's threads, if any, and waits for them.
void StopRun(StatRun* run) {
  if (run->job == nullptr) return;
  StopAll(*run->job);
  g_running = nullptr;
  std::set_new_handler(run->job->previous_handler);
  run->job.reset();
}

void Start(const HostNames& names, const std::uint32_t* which, std::size_t count, unsigned threads,
           bool whole, StatRun* run) {
  run->attrs.assign(count, 0);
  if (whole) {
    run->stats.assign(count, HostStat());
  } else {
    run->sizes.assign(count, 0);
  }
  auto job = std::make_unique<StatJob>();
  job->names = &names;
  job->which = which;
  job->count = count;
  job->attrs = run->attrs.data();
  job->sizes = whole ? nullptr : run->sizes.data();
  job->stats = whole ? run->stats.data() : nullptr;
  Launch(std::move(job), threads, run);
}

// Starts `threads` - 1 threads on the job, which becomes the run's.
void Launch(std::unique_ptr<StatJob> job, unsigned threads, StatRun* run) {
  job->threads.resize(threads > 1 ? threads - 1 : 0);
  job->slots.store(std::max(1u, threads));
  job->settled.store(threads <= 1);
  run->job = std::move(job);
  StatJob& started = *run->job;
  // A failed allocation must come back here as a code, not end the run from the new
  // handler while threads already started are still working.
  started.previous_handler = std::set_new_handler(nullptr);
  for (; started.started < started.threads.size(); ++started.started) {
    started.start_code =
        Host().start_thread(&started.threads[started.started], WorkOnThread, &started);
    if (started.start_code != 0) break;
  }
  // The threads that could not start leave their slots to the calling thread.
  started.slots.store(static_cast<unsigned>(started.started) + 1);
  if (started.started == 0) started.settled.store(true);
  g_running = &started;
  std::set_new_handler(OutOfMemoryWhileRunning);
}

}  // namespace

void StartStats(const HostNames& names, const std::vector<std::uint32_t>& which, unsigned threads,
                StatRun* run) {
  Start(names, which.data(), which.size(), threads, false, run);
}

void StartStats(const HostNames& names, unsigned threads, StatRun* run) {
  Start(names, nullptr, names.size(), threads, false, run);
}

StatRun::StatRun() = default;

StatRun::~StatRun() { StopRun(this); }

int FinishStats(StatRun* run) {
  const std::unique_ptr<StatJob> job = std::move(run->job);
  Work(*job, static_cast<unsigned>(job->started));
  JoinAll(*job);
  g_running = nullptr;
  std::set_new_handler(job->previous_handler);
  internal::EnterService();
  if (job->start_code == kHeapOverflow) RunError(kHeapOverflow, "starting a thread");
  const std::uint64_t failure = job->failure.load();
  return failure == kNoFailure ? 0 : static_cast<int>(failure & 0xFFFFu);
}

int StatEntries(const HostNames& names, const std::vector<std::uint32_t>& which, unsigned threads,
                std::vector<HostStat>* stats, std::vector<std::uint8_t>* gone) {
  StatRun run;
  Start(names, which.data(), which.size(), threads, true, &run);
  const int code = FinishStats(&run);
  *stats = std::move(run.stats);
  gone->resize(run.attrs.size());
  for (std::size_t k = 0; k < run.attrs.size(); ++k) {
    (*gone)[k] = run.attrs[k] == kGoneEntry ? 1 : 0;
  }
  return code;
}

std::uint8_t AttributesOf(const HostStat& stat) {
  std::uint8_t attr = 0;
  if (stat.read_only) attr |= kAttrReadOnly;
  if (stat.hidden) attr |= kAttrHidden;
  if (stat.system) attr |= kAttrSystem;
  if (stat.is_dir) attr |= kAttrDirectory;
  if (stat.is_regular) attr |= kAttrArchive;
  return attr;
}

namespace {

// A folder examined while it is read (ReadExamined): its parts so far, and the run that
// examines them once there are enough.
struct Stream {
  MayMatch may_match;
  const void* context;
  std::vector<std::unique_ptr<NamesPart>> parts;
  std::size_t total = 0;
  StatRun* run;
};

// Lets the workers at the entries read so far; `done` once the folder is read.
void Publish(StatJob& job, std::size_t total, bool done) {
  {
    const std::lock_guard<std::mutex> lock(job.mutex);
    if (done) job.count.store(total);
    job.available.store(total);
    if (done) job.reading.store(false);
  }
  job.wake.notify_all();
}

// The stats of the folder's parts: started with threads once the folder proves large, or,
// for a small one, once it is read.
void StartParts(Stream& stream, bool reading, unsigned threads) {
  auto job = std::make_unique<StatJob>();
  job->parts = stream.parts.front().get();
  job->reading.store(reading);
  job->count.store(reading ? SIZE_MAX : stream.total);
  job->available.store(stream.total);
  Launch(std::move(job), threads, stream.run);
}

// HostNames::take of the folder read: the entries become a part, those that cannot match
// marked as not to be examined. An entry whose kind only a stat tells is always examined:
// one that turns out to be no entry is left out of the listing.
void TakePart(HostNames& part, void* context) {
  Stream& stream = *static_cast<Stream*>(context);
  auto taken = std::make_unique<NamesPart>();
  taken->names.path = part.path;
  taken->names.dir = part.dir;
  taken->names.bytes = std::move(part.bytes);
  taken->names.start = std::move(part.start);
  taken->names.kind = std::move(part.kind);
  part.clear();
  const std::size_t count = taken->names.size();
  // Room for a part twice as large, as the host's next one may be.
  part.bytes.reserve(2 * taken->names.bytes.size() + taken->names.bytes.size() / 4);
  part.start.reserve(2 * count);
  part.kind.reserve(2 * count);
  taken->first = stream.total;
  taken->attrs.resize(count);
  taken->sizes.resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    const bool examined = taken->names.kind[j] == HostEntryKind::kUnknown ||
                          stream.may_match(taken->names, j, stream.context);
    taken->attrs[j] = examined ? 0 : kNotExamined;
  }
  if (!stream.parts.empty()) stream.parts.back()->next = taken.get();
  stream.parts.push_back(std::move(taken));
  stream.total += count;
  if (stream.run->job != nullptr) {
    Publish(*stream.run->job, stream.total, false);
  } else if (stream.total >= kStreamFrom) {
    StartParts(stream, true, std::min({std::max(1u, Host().processors()), kMaxThreads}));
  }
}

// The parts joined into one listing, each part's memory going as it is copied; the
// entries of unknown kind that are no entry are left out.
void JoinParts(Stream& stream, HostNames* names, std::vector<std::uint8_t>* attrs,
               std::vector<std::uint64_t>* sizes) {
  std::size_t bytes = 0;
  for (const auto& part : stream.parts) bytes += part->names.bytes.size();
  names->clear();
  names->bytes.reserve(bytes);
  names->start.reserve(stream.total);
  names->kind.reserve(stream.total);
  attrs->reserve(stream.total);
  sizes->reserve(stream.total);
  for (auto& part : stream.parts) {
    const HostNames& from = part->names;
    for (std::size_t j = 0; j < from.size(); ++j) {
      const std::uint8_t attr = part->attrs[j];
      HostEntryKind kind = from.kind[j];
      if (kind == HostEntryKind::kUnknown) {
        if (attr == kGoneEntry) continue;
        kind = (attr & kAttrDirectory) != 0 ? HostEntryKind::kDirectory
               : (attr & kAttrArchive) != 0 ? HostEntryKind::kRegular
                                            : HostEntryKind::kOther;
      }
      names->add(from.name(j), kind);
      attrs->push_back(attr);
      sizes->push_back(part->sizes[j]);
    }
    part.reset();
  }
}

}  // namespace

int ReadExamined(const std::string& path, Examination* examination, HostNames* names) {
  std::vector<std::uint8_t>* attrs = &examination->attrs;
  std::vector<std::uint64_t>* sizes = &examination->sizes;
  attrs->clear();
  sizes->clear();
  examination->named = false;
  StatRun run;
  Stream stream{examination->may_match, examination->context, {}, 0, &run};
  names->take = TakePart;
  names->take_context = &stream;
  const int listed = Host().list_names(path, names);
  names->take = nullptr;
  names->take_context = nullptr;
  if (listed != 0) {
    // The threads end before a recorded Ctrl-C ends the run.
    StopRun(&run);
    return internal::AfterHostCall(listed);
  }
  // A host that gives the stats with the names: nothing to examine.
  if (stream.parts.empty() && !names->stat.empty()) return internal::AfterHostCall(0);
  names->stat.clear();
  if (names->size() != 0) {
    HostNames last;
    last.path = names->path;
    last.dir = names->dir;
    std::swap(last.bytes, names->bytes);
    std::swap(last.start, names->start);
    std::swap(last.kind, names->kind);
    TakePart(last, &stream);
  }
  if (stream.parts.empty()) return internal::AfterHostCall(0);
  if (run.job != nullptr) {
    RestartRamp(*run.job);
    Publish(*run.job, stream.total, true);
  } else {
    StartParts(stream, false, StatThreads(stream.total));
  }
  // The names stay as read unless an entry of unknown kind may be none.
  const bool unknown = std::any_of(stream.parts.begin(), stream.parts.end(), [](const auto& part) {
    return std::find(part->names.kind.begin(), part->names.kind.end(), HostEntryKind::kUnknown) !=
           part->names.kind.end();
  });
  if (examination->meanwhile != nullptr && !unknown) {
    PartNames view;
    for (const auto& part : stream.parts) {
      view.parts.push_back(&part->names);
      view.first.push_back(part->first);
    }
    view.count = stream.total;
    examination->meanwhile(view, examination->meanwhile_context);
    examination->named = true;
  }
  if (const int code = FinishStats(&run); code != 0) return code;
  if (examination->named) {
    // Only what the stats said is joined.
    names->clear();
    attrs->reserve(stream.total);
    sizes->reserve(stream.total);
    for (auto& part : stream.parts) {
      attrs->insert(attrs->end(), part->attrs.begin(), part->attrs.end());
      sizes->insert(sizes->end(), part->sizes.begin(), part->sizes.end());
      part.reset();
    }
    return 0;
  }
  JoinParts(stream, names, attrs, sizes);
  return 0;
}

int ReadNames(const std::string& path, HostNames* names) {
  if (const int listed = internal::AfterHostCall(Host().list_names(path, names)); listed != 0) {
    return listed;
  }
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

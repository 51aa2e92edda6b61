// The stat threads of a listing: the entries of a folder examined on a few threads, as
// many as make the work go faster, the first failing entry in order deciding.
#include <algorithm>
#include <system_error>

#include "dos/dir_listing.h"
#include "dos/dos.h"
#include "dos/service_call.h"
#include "dos/stat_job.h"

namespace dos {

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

// Closes the window being measured once enough entries are done: DecideRamp says what the
// threads of the next window are.
void Measure(StatJob& job, std::size_t examined) {
  if (job.settled.load(std::memory_order_relaxed)) return;
  const std::size_t done = job.done.fetch_add(examined, std::memory_order_relaxed) + examined;
  if (done < job.window_end.load(std::memory_order_relaxed)) return;
  if (job.deciding.exchange(true, std::memory_order_acquire)) return;
  const Clock::time_point now = Clock::now();
  const unsigned level = job.allowed.load();
  unsigned next_level = level;
  if (level == kEveryone || job.settled.load(std::memory_order_relaxed)) {
    job.settled.store(true);
  } else {
    RampWindow window;
    window.level = level;
    window.slots = job.slots.load();
    window.starved = job.starved.exchange(false);
    window.reading = job.reading.load();
    const double seconds = std::chrono::duration<double>(now - job.window_start).count();
    window.pace = static_cast<double>(done - job.window_done) / std::max(seconds, 1e-9);
    const RampStep step = DecideRamp(window, &job.ramp);
    next_level = step.level;
    if (step.settled) job.settled.store(true);
  }
  if (next_level != level) Allow(job, level, next_level);
  job.window_start = now;
  job.window_done = done;
  job.window_end.store(done + kWindowPerThread * next_level, std::memory_order_relaxed);
  job.deciding.store(false, std::memory_order_release);
}

// Entry k of a folder being read: found from the part where the thread's last one was.
void ExamineInPart(StatJob& job, std::size_t k, NamesPart** part) {
  while (k >= (*part)->first + (*part)->names.size()) *part = (*part)->next;
  NamesPart& in = **part;
  const std::size_t j = k - in.first;
  if (in.attrs[j] == kNotExamined) return;
  host::HostStat stat;
  const int code = host::Host().stat_at(in.names, j, &stat);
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
  host::HostStat stat;
  const int code = host::Host().stat_at(*job.names, job.which != nullptr ? job.which[k] : k, &stat);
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
    if (job.failure.load(std::memory_order_relaxed) != kNoFailure || host::CtrlBreakStops()) {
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

}  // namespace

RampStep DecideRamp(const RampWindow& window, RampMemory* memory) {
  RampStep step{window.level, false};
  // The threads waited for names to be read, or more threads than those allowed worked in
  // it: the window says nothing of their pace.
  if (window.starved) return step;
  if (!memory->measuring) {
    memory->measuring = true;
    return step;
  }
  // While the folder is read, the number is never settled: it is measured again once the
  // folder is read (RestartRamp).
  if (memory->best_pace == 0 || window.pace >= kGain * memory->best_pace) {
    memory->best_pace = window.pace;
    memory->best_level = window.level;
    if (window.level < window.slots) {
      step.level = std::min(2 * window.level, window.slots);
    } else {
      step.settled = !window.reading;
    }
  } else {
    step.level = memory->best_level;
    step.settled = !window.reading;
  }
  return step;
}

bool OnOneProcessor() { return std::max(1u, host::Host().processors()) == 1; }

unsigned StatThreads(std::size_t count) {
  const unsigned hardware = std::max(1u, host::Host().processors());
  const std::size_t by_size = std::max<std::size_t>(1, count / kEntriesPerThread);
  return static_cast<unsigned>(std::min<std::size_t>({hardware, kMaxThreads, by_size}));
}

namespace {

void Start(const host::HostNames& names, const std::uint32_t* which, std::size_t count,
           unsigned threads, bool whole, StatRun* run) {
  run->attrs.assign(count, 0);
  if (whole) {
    run->stats.assign(count, host::HostStat());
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

}  // namespace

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
        host::Host().start_thread(&started.threads[started.started], WorkOnThread, &started);
    if (started.start_code != 0) break;
  }
  // The threads that could not start leave their slots to the calling thread.
  started.slots.store(static_cast<unsigned>(started.started) + 1);
  if (started.started == 0) started.settled.store(true);
  g_running = &started;
  std::set_new_handler(OutOfMemoryWhileRunning);
}

// Stops the run's threads, if any, and waits for them.
void StopRun(StatRun* run) {
  if (run->job == nullptr) return;
  StopAll(*run->job);
  g_running = nullptr;
  std::set_new_handler(run->job->previous_handler);
  run->job.reset();
}

// Once the folder is read, the number of threads is measured again from one: their pace
// beside the reading says little of their pace alone (a cold xfs examines the first
// entries well on two threads, and the rest far slower than on one).
void RestartRamp(StatJob& job) {
  while (job.deciding.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  if (!job.settled.load()) {
    job.ramp = RampMemory{};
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

void ExamineAvailable(StatJob& job) {
  if (job.started != 0) return;
  NamesPart* part = job.available_part != nullptr ? job.available_part : job.parts;
  const std::size_t available = job.available.load();
  std::size_t k = job.next.load(std::memory_order_relaxed);
  while (k < available) {
    // As Work: Ctrl-C stops the work, and nothing after the first failure is examined.
    if (host::CtrlBreakStops()) break;
    const std::size_t end = std::min(available, k + kChunk);
    for (; k < end; ++k) {
      if ((job.failure.load(std::memory_order_relaxed) >> 16) < k) break;
      ExamineInPart(job, k, &part);
    }
    if (k < end) break;
  }
  job.next.store(k, std::memory_order_relaxed);
  job.available_part = part;
}

void StartStats(const host::HostNames& names, const std::vector<std::uint32_t>& which,
                unsigned threads, StatRun* run) {
  Start(names, which.data(), which.size(), threads, false, run);
}

void StartStats(const host::HostNames& names, unsigned threads, StatRun* run) {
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

int StatEntries(const host::HostNames& names, const std::vector<std::uint32_t>& which,
                unsigned threads, std::vector<host::HostStat>* stats,
                std::vector<std::uint8_t>* gone) {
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

}  // namespace dos

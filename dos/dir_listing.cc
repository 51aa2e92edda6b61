// A directory's entries as the search needs them: the names, read in parts and examined
// by the stat threads while the rest of the folder is read.
#include "dos/dir_listing.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dos/dos.h"
#include "dos/dos_names.h"
#include "dos/service_call.h"
#include "dos/stat_job.h"
#include "host/host_rules.h"

namespace dos {
namespace {

using StatJob = StatRun::Job;

// Drops the entries marked in `drop`, keeping the others' order and their names packed.
void Compact(host::HostNames* names, const std::vector<std::uint8_t>& drop) {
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
  if (names.dir != -1) internal::Ask<&host::HostCalls::close>(names.dir);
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

// host::HostNames::take of the folder read: the entries become a part, those that cannot match
// marked as not to be examined. An entry whose kind only a stat tells is always examined:
// one that turns out to be no entry is left out of the listing.
void TakePart(host::HostNames& part, void* context) {
  Stream& stream = *static_cast<Stream*>(context);
  auto taken = std::make_unique<NamesPart>();
  taken->names.path = part.path;
  taken->names.dir = part.dir;
  taken->names.bytes = std::move(part.bytes);
  taken->names.start = std::move(part.start);
  taken->names.kind = std::move(part.kind);
  part.clear();
  const std::size_t count = taken->names.size();
  // Room for a part twice as large, as the host's next one may be; a part of the most
  // entries is followed by one of as many at most.
  const std::size_t bytes = taken->names.bytes.size();
  const bool most = part.part_most != 0 && count >= part.part_most;
  part.bytes.reserve((most ? bytes : 2 * bytes) + bytes / 8);
  part.start.reserve(most ? count : 2 * count);
  part.kind.reserve(most ? count : 2 * count);
  taken->first = stream.total;
  taken->attrs.resize(count);
  taken->sizes.resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    const bool examined = taken->names.kind[j] == host::HostEntryKind::kUnknown ||
                          stream.may_match(taken->names, j, stream.context);
    taken->attrs[j] = examined ? 0 : kNotExamined;
  }
  if (!stream.parts.empty()) stream.parts.back()->next = taken.get();
  stream.parts.push_back(std::move(taken));
  stream.total += count;
  if (stream.run->job != nullptr) {
    Publish(*stream.run->job, stream.total, false);
  } else if (stream.total >= kStreamFrom) {
    StartParts(
        stream, true,
        std::min({std::max(1u, internal::Ask<&host::HostCalls::processors>()), kMaxThreads}));
  }
  // Without threads, the part is examined at once, before the next is read.
  if (stream.run->job != nullptr) ExamineAvailable(*stream.run->job);
}

// The parts joined into one listing, each part's memory going as it is copied; the
// entries of unknown kind that are no entry are left out.
void JoinParts(Stream& stream, host::HostNames* names, std::vector<std::uint8_t>* attrs,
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
    const host::HostNames& from = part->names;
    for (std::size_t j = 0; j < from.size(); ++j) {
      const std::uint8_t attr = part->attrs[j];
      // An entry that only its stat could tell was one, and is none: a link to nowhere.
      if (from.kind[j] == host::HostEntryKind::kUnknown && attr == kGoneEntry) continue;
      names->add(from.name(j), from.kind[j]);
      attrs->push_back(attr);
      sizes->push_back(part->sizes[j]);
    }
    part.reset();
  }
}

}  // namespace

int ReadExamined(const std::string& path, Examination* examination, host::HostNames* names) {
  std::vector<std::uint8_t>* attrs = &examination->attrs;
  std::vector<std::uint64_t>* sizes = &examination->sizes;
  attrs->clear();
  sizes->clear();
  examination->named = false;
  StatRun run;
  Stream stream{examination->may_match, examination->context, {}, 0, &run};
  names->take = TakePart;
  names->take_context = &stream;
  // On one processor the calling thread examines each part as soon as it is read
  // (TakePart), while the host still has its entries at hand: on tmpfs the stats of a
  // folder of 200,000 files then take a tenth less system time than after the whole
  // folder. Parts of a few blocks of the folder keep them close.
  if (OnOneProcessor()) names->part_most = kOneThreadPart;
  // No Ctrl-C check until the stat threads have stopped: they end before the run does.
  const int listed = internal::Ask<&host::HostCalls::list_names>(path, names);
  names->take = nullptr;
  names->take_context = nullptr;
  names->part_most = 0;
  if (listed != 0) {
    // The threads end before a recorded Ctrl-C ends the run.
    StopRun(&run);
    return internal::AfterHostCall(listed);
  }
  // A host that gives the stats with the names: nothing to examine.
  if (stream.parts.empty() && !names->stat.empty()) return internal::AfterHostCall(0);
  names->stat.clear();
  if (names->size() != 0) {
    host::HostNames last;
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
    return std::find(part->names.kind.begin(), part->names.kind.end(),
                     host::HostEntryKind::kUnknown) != part->names.kind.end();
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

int ReadNames(const std::string& path, host::HostNames* names) {
  if (const int listed = internal::Pass<&host::HostCalls::list_names>(path, names); listed != 0) {
    return listed;
  }
  if (!names->stat.empty()) return 0;
  std::vector<std::uint32_t> unknown;
  for (std::size_t i = 0; i < names->size(); ++i) {
    if (names->kind[i] == host::HostEntryKind::kUnknown)
      unknown.push_back(static_cast<std::uint32_t>(i));
  }
  if (unknown.empty()) return 0;
  std::vector<host::HostStat> stats;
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
    if (gone[k] == 0) names->kind[unknown[k]] = host::KindOf(stats[k]);
  }
  // Where every entry has been examined (a file system that gives no kinds), what its stat
  // said is kept: the search does not examine it a second time.
  if (unknown.size() == names->size()) names->stat = std::move(stats);
  if (any_gone) Compact(names, drop);
  return 0;
}

}  // namespace dos

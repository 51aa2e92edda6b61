// A directory's entries as the search needs them: the names first, then the stat of only
// the entries that can match, spread over a few threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/host.h"

namespace dos {

// A listing whose directory is closed when it goes.
struct OpenNames {
  host::HostNames names;
  OpenNames() = default;
  OpenNames(const OpenNames&) = delete;
  OpenNames& operator=(const OpenNames&) = delete;
  ~OpenNames();
};

// The entries of `path` by name (list_names), every one of them an entry: those whose
// kind only a stat can tell are examined, and the ones that are none (gone, or a link to
// nowhere) left out. When every entry had to be examined, their stats are kept in
// names->stat, as from a host that gives them with the names. Returns 0 or the listing's
// code; ends the run on Ctrl-C.
int ReadNames(const std::string& path, host::HostNames* names);

// Whether entry i of `names` can match a search, by what its directory entry tells.
using MayMatch = bool (*)(const host::HostNames& names, std::size_t i, const void* context);

struct PartNames;

// What ReadExamined is asked, and what it found: attrs[i] and sizes[i] tell of entry i
// of the listing, its attributes and size, kGoneEntry, or kNotExamined.
struct Examination {
  MayMatch may_match = nullptr;
  const void* context = nullptr;
  // Where set, called on the calling thread once the folder is read, while the other
  // threads finish examining it, with the folder's names as they stay: not where an entry
  // of unknown kind may prove to be none. `named` says whether it was; the listing is then
  // left empty, its names being done with.
  void (*meanwhile)(const PartNames& names, void* context) = nullptr;
  void* meanwhile_context = nullptr;
  std::vector<std::uint8_t> attrs;
  std::vector<std::uint64_t> sizes;
  bool named = false;
};

// ReadNames, with the entries that may match (and every one of unknown kind) examined
// while the rest of the folder is read: from a few thousand entries on, other threads
// examine the first parts of the folder as this one reads on. Returns 0 or the listing's
// code (a failure to read the folder, or the first failing entry in order). A host that
// gives the stats with the names leaves them in names->stat, and attrs and sizes empty.
// An entry whose kind the folder did not tell keeps its unknown kind: its attributes say
// what it is. Ends the run on Ctrl-C, once every thread has ended.
int ReadExamined(const std::string& path, Examination* examination, host::HostNames* names);

// How many threads to stat `count` entries on: one for a small folder, never more than the
// processors the process may run on nor 8.
unsigned StatThreads(std::size_t count);
// True when the process may run on one processor only: ReadExamined then starts no thread
// and examines each part of the folder as it is read, and nothing goes on beside its
// meanwhile.
bool OnOneProcessor();

// The entries names[which[k]] examined by other threads while the calling thread goes on
// with work of its own: attrs[k] is the entry's attributes (AttributesOf its stat) and
// sizes[k] its size, or attrs[k] is kGoneEntry for an entry that is no entry. Between
// StartStats and FinishStats `names` and `which` stay as they are, and the calling thread
// calls no DOS service. A run that goes without FinishStats stops its threads and waits
// for them. Of the threads started, only as many work as make the work go faster.
struct StatRun {
  struct Job;
  std::vector<std::uint8_t> attrs;
  std::vector<std::uint64_t> sizes;
  std::vector<host::HostStat> stats;  // the whole stats, for StatEntries only
  std::unique_ptr<Job> job;

  StatRun();
  StatRun(const StatRun&) = delete;
  StatRun& operator=(const StatRun&) = delete;
  ~StatRun();
};

// The attributes of an entry as a search sees them (inline: every entry examined takes
// them).
inline std::uint8_t AttributesOf(const host::HostStat& stat) {
  std::uint8_t attr = 0;
  if (stat.read_only) attr |= kAttrReadOnly;
  if (stat.hidden) attr |= kAttrHidden;
  if (stat.system) attr |= kAttrSystem;
  if (stat.is_dir) attr |= kAttrDirectory;
  if (stat.is_regular) attr |= kAttrArchive;
  return attr;
}
// In StatRun::attrs: the entry went away, or is a link that leads nowhere.
constexpr std::uint8_t kGoneEntry = 0xFF;
// In ReadExamined's attrs: the entry cannot match, and was not examined.
constexpr std::uint8_t kNotExamined = 0xFE;

// Starts `threads` - 1 threads on the work; FinishStats must follow. Memory running out on
// the calling thread before FinishStats ends the run with 203 only after the threads end.
void StartStats(const host::HostNames& names, const std::vector<std::uint32_t>& which,
                unsigned threads, StatRun* run);
// The same for every entry of `names`, in order (which[k] is k).
void StartStats(const host::HostNames& names, unsigned threads, StatRun* run);
// The calling thread takes its share, then waits for the others. Returns 0 or the code of
// the first failing entry in the order of `which`, whatever the number of threads; the
// stats are then incomplete. Every thread has ended when it returns; then a recorded
// Ctrl-C ends the run, and so does memory that ran out while starting the threads (203).
int FinishStats(StatRun* run);

// StartStats and FinishStats with nothing in between, keeping the whole stats: stats[k],
// and gone[k] 1 for an entry that is no entry.
int StatEntries(const host::HostNames& names, const std::vector<std::uint32_t>& which,
                unsigned threads, std::vector<host::HostStat>* stats,
                std::vector<std::uint8_t>* gone);

}  // namespace dos

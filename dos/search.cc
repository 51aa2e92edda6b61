// The directory search: a snapshot of the directory, filtered and in DOS-name order.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "dos/dir_listing.h"
#include "dos/dos.h"
#include "dos/dos_names.h"
#include "dos/internal.h"
#include "dos/listing_thresholds.h"
#include "dos/path_lookup.h"
#include "dos/prefetch.h"
#include "dos/radix_sort.h"
#include "dos/service_call.h"
#include "dos/wildcard.h"
#include "host/host.h"
#include "host/host_rules.h"

namespace dos {
namespace {

// Hidden, system and directory entries come only when their bit is in the mask;
// read-only and archive never restrict.
bool Admitted(std::uint8_t entry_attr, std::uint8_t mask) {
  constexpr std::uint8_t kRestricting = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (entry_attr & kRestricting & ~mask) == 0;
}

std::size_t LastSeparator(std::string_view pattern) {
  const std::size_t pos = pattern.find_last_of("\\/:");
  return pos == std::string_view::npos ? 0 : pos + 1;
}

// Hidden, system and directory bits as the directory entry tells them, before a stat:
// an entry they keep out cannot match and is not examined.
std::uint8_t KindAttributes(const host::HostNames& names, std::size_t i) {
  // A host that gives the stats with the names says what is hidden itself.
  if (!names.stat.empty()) return AttributesOf(names.stat[i]);
  // Without a stat, what the host classifier makes of the kind and the name: an unknown
  // kind (a link) counts as a file until its stat says more.
  host::HostFacts facts{.hidden = host::IsDotName(names.name(i))};
  if (names.kind[i] == host::HostEntryKind::kDirectory) facts.type = host::HostFileType::kDirectory;
  if (names.kind[i] == host::HostEntryKind::kOther) facts.type = host::HostFileType::kOther;
  return AttributesOf(host::StatOf(facts));
}

// The snapshot of a mask without wildcards: the entry that the lookup finds among the
// names listed, if listed; `file`, when given, receives it.
int FindSingle(const std::string& host_dir, std::string_view mask, std::uint8_t attr,
               const host::HostNames& names, std::vector<FoundEntry>* snapshot, FoundFile* file) {
  if (DeviceOf(mask) != Device::kNone) return kNoMoreFiles;
  host::HostDirEntry found;
  const int code = LookupName(host_dir, mask, names, &found);
  if (code == kFileNotFound) return kNoMoreFiles;
  if (code != 0) return code;
  const std::size_t single = ListedIndexOf(names, found.name);
  if (single == names.size()) return kNoMoreFiles;
  const std::uint8_t entry_attr = AttributesOf(found.stat);
  if (!Admitted(entry_attr, attr)) return kNoMoreFiles;
  std::vector<DosName> dos_names;
  MakeDosNames(names, &dos_names);
  snapshot->push_back(FoundEntry{found.stat.size, dos_names[single], entry_attr});
  if (file != nullptr) {
    file->host_path = host::JoinHostPath(host_dir, found.name);
    file->host_name.assign(names.name(single));
    file->regular = found.stat.is_regular;
    file->device = found.stat.device;
    file->file_id = found.stat.file_id;
  }
  return 0;
}

// A DOS name as two numbers that compare as the name does, and the position it stands for.
struct SortKey {
  std::uint64_t high;
  std::uint32_t low;
  std::uint32_t position;
};

// The bytes of a name as a number that compares as the bytes do: the first byte highest.
template <typename Number>
Number BytesFirstHighest(const char* bytes) {
  Number value = 0;
  for (std::size_t i = 0; i < sizeof(Number); ++i) {
    value = static_cast<Number>(value << 8 | static_cast<unsigned char>(bytes[i]));
  }
  return value;
}

template <typename Number>
void PutBytesFirstHighest(Number value, char* bytes) {
  for (std::size_t i = sizeof(Number); i > 0; --i, value = static_cast<Number>(value >> 8)) {
    bytes[i - 1] = static_cast<char>(value & 0xFF);
  }
}

SortKey KeyOf(const DosName& name, std::size_t position) {
  return SortKey{BytesFirstHighest<std::uint64_t>(name.data()),
                 BytesFirstHighest<std::uint32_t>(name.data() + 8),
                 static_cast<std::uint32_t>(position)};
}

DosName NameOf(const SortKey& key) {
  DosName name;
  PutBytesFirstHighest(key.high, name.data());
  PutBytesFirstHighest(key.low, name.data() + 8);
  return name;
}

// Sorts the keys into DOS-name order. No two keys are the same name, so any sort gives the
// one order. A large folder is sorted by a radix sort on the digits in which its names
// differ, which in a folder of similar names are a few, with the memory `memory` says.
void SortByDosName(std::vector<SortKey>* order, SortMemory memory = SortMemory::kWhole) {
  // Below kRadixSortFrom keys, a comparison sort costs less than the counts of the digits.
  if (order->size() >= kRadixSortFrom) {
    return RadixSortByKey<2>(
        order, [](const SortKey& key, std::size_t w) { return w == 0 ? key.low : key.high; },
        memory);
  }
  std::sort(order->begin(), order->end(), [](const SortKey& a, const SortKey& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
}

bool MatchesAll(const NameTemplate& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [](char c) { return c == '?'; });
}

// The snapshot of a mask with wildcards: only entries whose DOS names match and whose
// kind the attributes admit are examined. Their stats are made on other threads while
// this one gives the DOS names and sorts them; a mask that any name matches starts the
// stats even before the DOS names are known.
int FindMatching(const NameTemplate& wanted, std::uint8_t attr, host::HostNames* listing,
                 std::vector<FoundEntry>* snapshot) {
  const host::HostNames& names = *listing;
  const bool any_name = MatchesAll(wanted);
  std::vector<DosName> dos_names;
  if (!any_name) MakeDosNames(names, &dos_names);
  // The positions of the entries examined; none kept while they are all of them.
  std::vector<std::uint32_t> which;
  bool every = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (Admitted(KindAttributes(names, i), attr) &&
        (any_name || MatchesTemplate(wanted, PadDosName(DosNameText(dos_names[i]))))) {
      if (!every) which.push_back(static_cast<std::uint32_t>(i));
    } else if (every) {
      every = false;
      for (std::uint32_t j = 0; j < i; ++j) which.push_back(j);
    }
  }
  const std::size_t count = every ? names.size() : which.size();
  auto position = [&](std::size_t k) { return every ? k : which[k]; };
  StatRun run;
  const bool with_threads = names.stat.empty();
  if (with_threads) {
    if (every) {
      StartStats(names, StatThreads(count), &run);
    } else {
      StartStats(names, which, StatThreads(count), &run);
    }
  }
  if (any_name) MakeDosNames(names, &dos_names);
  std::vector<SortKey> order;
  order.reserve(count);
  for (std::size_t k = 0; k < count; ++k) order.push_back(KeyOf(dos_names[position(k)], k));
  std::vector<DosName>().swap(dos_names);
  SortByDosName(&order);
  if (with_threads) {
    if (const int code = FinishStats(&run); code != 0) return code;
    // The names are done with: their memory goes before the snapshot's comes.
    std::string().swap(listing->bytes);
    std::vector<std::uint32_t>().swap(listing->start);
    std::vector<host::HostEntryKind>().swap(listing->kind);
    std::vector<std::uint32_t>().swap(which);
  }
  snapshot->reserve(order.size());
  for (const SortKey& key : order) {
    const std::size_t k = key.position;
    // The entry may have changed since it was listed: its stat decides.
    const std::uint8_t entry_attr =
        with_threads ? run.attrs[k] : AttributesOf(names.stat[position(k)]);
    if (entry_attr == kGoneEntry || !Admitted(entry_attr, attr)) continue;
    const std::uint64_t size = with_threads ? run.sizes[k] : names.stat[position(k)].size;
    snapshot->push_back(FoundEntry{size, NameOf(key), entry_attr});
  }
  return 0;
}

bool KindMayMatch(const host::HostNames& names, std::size_t i, const void* attr) {
  return Admitted(KindAttributes(names, i), *static_cast<const std::uint8_t*>(attr));
}

// The DOS names of a folder examined while it is read, as keys, and when they are sorted.
struct NamedEntries {
  std::vector<SortKey> order;
  // Sorted while the stat threads examine the last entries; on one processor, where nothing
  // goes on meanwhile, once the host names are given back (their memory and that of the
  // sort's second array of keys are then not taken at once).
  bool sort_meanwhile = true;
};

// Examination::meanwhile of a search: the DOS names of every entry, sorted, while other
// threads examine the entries.
void NameAndSort(const PartNames& names, void* context) {
  auto& named = *static_cast<NamedEntries*>(context);
  std::vector<SortKey>& order = named.order;
  std::vector<DosName> dos_names;
  MakeDosNames(names, &dos_names);
  order.reserve(dos_names.size());
  for (std::size_t i = 0; i < dos_names.size(); ++i) order.push_back(KeyOf(dos_names[i], i));
  std::vector<DosName>().swap(dos_names);
  if (named.sort_meanwhile) {
    // The host names are still there, beside the keys: the sort takes half the memory.
    SortByDosName(&order, SortMemory::kHalf);
  }
}

// The snapshot of a mask that any name matches, from a listing examined as it was read
// (ReadExamined): `named` holds the keys of every entry when the names were made meanwhile.
void FindExamined(std::uint8_t attr, host::HostNames* listing, const Examination& examination,
                  NamedEntries* named, std::vector<FoundEntry>* snapshot) {
  std::vector<SortKey>* order = &named->order;
  const std::vector<std::uint8_t>& attrs = examination.attrs;
  // The entry may have changed since it was listed: its stat decides.
  auto found = [&](std::size_t i) {
    return attrs[i] != kNotExamined && attrs[i] != kGoneEntry && Admitted(attrs[i], attr);
  };
  if (!examination.named) {
    std::vector<DosName> dos_names;
    MakeDosNames(*listing, &dos_names);
    order->reserve(attrs.size());
    for (std::size_t i = 0; i < attrs.size(); ++i) {
      if (found(i)) order->push_back(KeyOf(dos_names[i], i));
    }
    std::vector<DosName>().swap(dos_names);
    std::string().swap(listing->bytes);
    std::vector<std::uint32_t>().swap(listing->start);
    std::vector<host::HostEntryKind>().swap(listing->kind);
    SortByDosName(order);
  } else if (!named->sort_meanwhile) {
    SortByDosName(order);
  }
  // In DOS-name order the entries' attributes and sizes are read all over their arrays,
  // which a large folder's are far larger than the caches: they are asked for some entries
  // ahead.
  const std::vector<SortKey>& keys = *order;
  std::size_t count = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k + kLookAhead < keys.size()) Prefetch(&attrs[keys[k + kLookAhead].position]);
    if (found(keys[k].position)) ++count;
  }
  snapshot->reserve(count);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k + kLookAhead < keys.size()) {
      Prefetch(&attrs[keys[k + kLookAhead].position]);
      Prefetch(&examination.sizes[keys[k + kLookAhead].position]);
    }
    const std::size_t i = keys[k].position;
    if (!found(i)) continue;
    snapshot->push_back(FoundEntry{examination.sizes[i], NameOf(keys[k]), attrs[i]});
  }
}

void TakeNext(SearchRec& rec) {
  const FoundEntry& entry = rec.snapshot[rec.next++];
  // Names of one length follow each other: the name's bytes are copied over the last one's.
  const std::string_view name = DosNameText(entry.name);
  rec.name.resize(name.size());
  std::memcpy(rec.name.data(), name.data(), name.size());
  rec.size = entry.size;
  rec.attr = entry.attr;
}

// FindFirst, handing on the entry that a pattern without wildcards finds in `file`.
int Find(std::string_view pattern, std::uint8_t attr, SearchRec& rec, FoundFile* file) {
  internal::EnterService();
  pattern = pattern.substr(0, kMaxFileName);
  const std::size_t split = LastSeparator(pattern);
  const std::string_view dir = pattern.substr(0, split);
  const std::string_view mask = pattern.substr(split);

  ResolvedDirectory resolved;
  if (const int code = ResolveDirectory(dir, &resolved); code != 0) return code;
  const std::string& host_dir = resolved.host_dir;
  // The lookup that found the folder's last component examined it already.
  if (!resolved.examined) {
    host::HostStat dir_stat;
    if (const int code = internal::Pass<&host::HostCalls::stat>(host_dir, &dir_stat); code != 0) {
      return code == kFileNotFound ? kPathNotFound : code;
    }
    if (!dir_stat.is_dir) return kPathNotFound;
  }
  NameTemplate wanted;
  const bool wild = HasWildcards(mask);
  if (wild && !MakeTemplate(mask, &wanted)) return kPathNotFound;
  // There is no volume label to find.
  if (mask.empty() || attr == kAttrVolumeId) return kNoMoreFiles;

  OpenNames listing;
  std::vector<FoundEntry> snapshot;
  if (wild && MatchesAll(wanted)) {
    // Any name matches: the entries are examined while the folder is read, and the DOS
    // names made and sorted once it is read, while the last of them are examined.
    NamedEntries named;
    named.sort_meanwhile = !OnOneProcessor();
    Examination examination;
    examination.may_match = KindMayMatch;
    examination.context = &attr;
    examination.meanwhile = NameAndSort;
    examination.meanwhile_context = &named;
    if (const int code = ReadExamined(host_dir, &examination, &listing.names); code != 0) {
      return code;
    }
    if (listing.names.stat.empty()) {
      FindExamined(attr, &listing.names, examination, &named, &snapshot);
    } else if (const int code = FindMatching(wanted, attr, &listing.names, &snapshot); code != 0) {
      return code;
    }
  } else {
    if (const int code = ReadNames(host_dir, &listing.names); code != 0) return code;
    const int code = wild ? FindMatching(wanted, attr, &listing.names, &snapshot)
                          : FindSingle(host_dir, mask, attr, listing.names, &snapshot, file);
    if (code != 0) return code;
  }
  if (snapshot.empty()) return kNoMoreFiles;
  rec.snapshot = std::move(snapshot);
  rec.next = 0;
  TakeNext(rec);
  return 0;
}

}  // namespace

int FindFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec) {
  return Find(pattern, attr, rec, nullptr);
}

int FindFile(std::string_view name, std::uint8_t attr, FoundFile* file) {
  *file = FoundFile();
  SearchRec rec;
  return Find(name, attr, rec, file);
}

int FindNext(SearchRec& rec) {
  // The snapshot answers: the host is not asked, and report lines may go on waiting.
  internal::EnterServiceKeepingWaits();
  if (rec.next >= rec.snapshot.size()) {
    rec.snapshot.clear();
    rec.next = 0;
    return kNoMoreFiles;
  }
  TakeNext(rec);
  return 0;
}

bool SearchMaskRejected(std::string_view pattern) {
  const std::size_t split = pattern.find_last_of("\\/:");
  const std::string_view mask =
      split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  NameTemplate unused;
  return HasWildcards(mask) && !MakeTemplate(mask, &unused);
}

}  // namespace dos

// The directory search: a snapshot of the directory, filtered and in DOS-name order.
#include <algorithm>
#include <string>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host.h"
#include "platform/path_lookup.h"
#include "platform/wildcard.h"

namespace dos {
namespace {

std::uint8_t AttributesOf(const HostStat& stat) {
  std::uint8_t attr = 0;
  if (stat.read_only) attr |= kAttrReadOnly;
  if (stat.hidden) attr |= kAttrHidden;
  if (stat.system) attr |= kAttrSystem;
  if (stat.is_dir) attr |= kAttrDirectory;
  if (stat.is_regular) attr |= kAttrArchive;
  return attr;
}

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

// The one listed entry that the lookup found: its host name exactly, or, where the host
// itself ignores letter case and answered for another spelling, the first listed name in
// byte order that equals it ignoring case.
std::size_t IndexOfFound(const std::vector<HostDirEntry>& entries, const std::string& found) {
  std::size_t best = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == found) return i;
    if (EqualIgnoringAsciiCase(entries[i].name, found) &&
        (best == entries.size() || entries[i].name < entries[best].name)) {
      best = i;
    }
  }
  return best;
}

void TakeNext(SearchRec& rec) {
  FoundEntry& entry = rec.snapshot[rec.next++];
  rec.name = std::move(entry.name);
  rec.size = entry.size;
  rec.attr = entry.attr;
}

}  // namespace

int FindFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec) {
  PollCtrlBreak();
  pattern = pattern.substr(0, kMaxFileName);
  const std::size_t split = LastSeparator(pattern);
  const std::string_view dir = pattern.substr(0, split);
  const std::string_view mask = pattern.substr(split);

  std::string host_dir;
  if (const int code = ResolveDirectory(dir, &host_dir); code != 0) return code;
  HostStat dir_stat;
  if (const int code = Host().stat(host_dir, &dir_stat); code != 0) {
    return code == kFileNotFound ? kPathNotFound : code;
  }
  if (!dir_stat.is_dir) return kPathNotFound;
  NameTemplate wanted;
  const bool wild = HasWildcards(mask);
  if (wild && !MakeTemplate(mask, &wanted)) return kPathNotFound;
  // There is no volume label to find.
  if (mask.empty() || attr == kAttrVolumeId) return kNoMoreFiles;

  std::vector<HostDirEntry> entries;
  if (const int code = Host().list_dir(host_dir, &entries); code != 0) return code;
  // A mask without wildcards names exactly the one entry that the lookup finds.
  std::size_t single = entries.size();
  if (!wild) {
    if (DeviceOf(mask) != Device::kNone) return kNoMoreFiles;
    HostDirEntry found;
    const int code = LookupName(host_dir, mask, &found);
    if (code == kFileNotFound) return kNoMoreFiles;
    if (code != 0) return code;
    single = IndexOfFound(entries, found.name);
    if (single == entries.size()) return kNoMoreFiles;
  }

  std::vector<std::string_view> names;
  names.reserve(entries.size());
  for (const HostDirEntry& entry : entries) names.push_back(entry.name);
  std::vector<std::string> dos_names = MakeDosNames(names);

  std::vector<FoundEntry> snapshot;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t entry_attr = AttributesOf(entries[i].stat);
    if (!Admitted(entry_attr, attr)) continue;
    if (!wild ? i != single : !MatchesTemplate(wanted, PadDosName(dos_names[i]))) {
      continue;
    }
    snapshot.push_back(FoundEntry{std::move(dos_names[i]), entries[i].stat.size, entry_attr});
  }
  std::sort(snapshot.begin(), snapshot.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  if (snapshot.empty()) return kNoMoreFiles;
  rec.snapshot = std::move(snapshot);
  rec.next = 0;
  TakeNext(rec);
  return 0;
}

int FindNext(SearchRec& rec) {
  PollCtrlBreak();
  if (rec.next >= rec.snapshot.size()) {
    rec.snapshot.clear();
    rec.next = 0;
    return kNoMoreFiles;
  }
  TakeNext(rec);
  return 0;
}

}  // namespace dos

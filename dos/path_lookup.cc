#include "dos/path_lookup.h"

#include <algorithm>
#include <vector>

#include "dos/dir_listing.h"
#include "dos/dos.h"
#include "dos/dos_names.h"
#include "dos/host_paths.h"
#include "dos/service_call.h"
#include "dos/wildcard.h"

namespace dos {

namespace {
using host::HostCalls;
using internal::Pass;

// Set while a save runs (RecordLookupFailures).
bool g_lookups_recorded = false;
}  // namespace

void RecordLookupFailures(bool record) { g_lookups_recorded = record; }
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasControlChar(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The components of a DOS path after its drive, and where they start from.
int StartOf(std::string_view path, HostPath* start, std::string_view* rest) {
  std::string_view tail = path;
  bool has_drive = false;
  if (path.size() >= 2 && path[1] == ':') {
    has_drive = true;
    tail = path.substr(2);
  }
  const bool from_root = !tail.empty() && IsSeparator(tail.front());
  HostPath drive;
  if (has_drive) {
    std::string root;
    if (const int code = Pass<&HostCalls::drive_root>(path[0], &root); code != 0) return code;
    drive = SplitHostPath(root);
  }
  *rest = tail;
  if (has_drive && from_root) {
    *start = drive;
    return 0;
  }
  // Whether a name is there depends on where the lookup starts: a current folder that the
  // host cannot give (removed, or not to be read) ends the run, as CurrentDir does, and is
  // never taken for a missing file.
  std::string cwd_text;
  if (const int code = Pass<&HostCalls::current_dir_host>(&cwd_text); code != 0) {
    if (g_lookups_recorded) return code;
    RunError(code, "getting the current directory");
  }
  HostPath cwd = SplitHostPath(cwd_text);
  if (has_drive) {
    // A drive without a separator after it is that drive's current directory; the only
    // one the process has is its own.
    *start = EqualIgnoringAsciiCase(drive.root, cwd.root) ? cwd : drive;
  } else {
    *start = cwd;
    if (from_root) start->parts.clear();
  }
  return 0;
}

std::vector<std::string_view> Components(std::string_view rest, bool* trailing_separator) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > pos) parts.push_back(rest.substr(pos, end - pos));
    pos = end + 1;
  }
  *trailing_separator = !rest.empty() && IsSeparator(rest.back());
  return parts;
}

// Walks one directory component; 3 when it leads nowhere, or the code of a directory that
// could not be read. `found`, when given, receives the directory entry stepped into, and
// is left as it is for "." and "..".
int Step(HostPath* at, std::string_view part, host::HostDirEntry* found = nullptr) {
  if (part == ".") return 0;
  if (part == "..") {
    if (at->parts.empty()) return kPathNotFound;
    at->parts.pop_back();
    return 0;
  }
  if (HasWildcards(part) || HasControlChar(part)) return kPathNotFound;
  host::HostDirEntry entry;
  const int code = LookupName(at->Text(), part, &entry);
  if (code == kFileNotFound || (code == 0 && !entry.stat.is_dir)) return kPathNotFound;
  if (code != 0) return code;
  at->parts.push_back(entry.name);
  if (found != nullptr) *found = std::move(entry);
  return 0;
}

}  // namespace

Device DeviceOf(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  if (EqualIgnoringAsciiCase(base, "NUL")) return Device::kNul;
  if (EqualIgnoringAsciiCase(base, "CON")) return Device::kCon;
  return Device::kNone;
}

namespace {

// The first entry in byte order of those whose host names `pred` holds for that is an
// entry (one listed that went away since, or a link that leads nowhere, is none): only
// those are examined. 0 with it in `found`, 2 when there is none, or the code of an
// examination that failed.
template <typename Pred>
int FirstEntryByName(const host::HostNames& names, Pred pred, host::HostDirEntry* found) {
  std::vector<std::uint32_t> candidates;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (pred(names.name(i))) candidates.push_back(static_cast<std::uint32_t>(i));
  }
  std::sort(candidates.begin(), candidates.end(),
            [&](std::uint32_t a, std::uint32_t b) { return names.name(a) < names.name(b); });
  for (const std::uint32_t i : candidates) {
    host::HostStat stat;
    if (!names.stat.empty()) {
      stat = names.stat[i];
    } else if (const int code = Pass<&HostCalls::stat_at>(names, i, &stat); code == kFileNotFound) {
      continue;
    } else if (code != 0) {
      return code;
    }
    found->name.assign(names.name(i));
    found->stat = stat;
    return 0;
  }
  return kFileNotFound;
}

// The rule of DOS names: the entry whose DOS name equals `name` ignoring case, the first
// in byte order. The DOS names are those of every entry known to be one, so the folder is
// read again and each entry of unknown kind examined. *matched tells whether one was
// found; the code is then that of its examination (2 when it went away since).
int LookupDosName(const std::string& dir, std::string_view name, host::HostDirEntry* found,
                  bool* matched) {
  *matched = false;
  OpenNames listing;
  const host::HostNames& names = listing.names;
  if (const int code = ReadNames(dir, &listing.names); code != 0) return code;
  std::vector<DosName> dos_names;
  MakeDosNames(names, &dos_names);
  const std::string upper = UpperAscii(name);
  std::size_t hit = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (DosNameText(dos_names[i]) == upper &&
        (hit == names.size() || names.name(i) < names.name(hit))) {
      hit = i;
    }
  }
  if (hit == names.size()) return kFileNotFound;
  *matched = true;
  host::HostStat stat;
  if (!names.stat.empty()) {
    stat = names.stat[hit];
  } else if (const int code = Pass<&HostCalls::stat_at>(names, hit, &stat); code != 0) {
    return code;
  }
  found->name.assign(names.name(hit));
  found->stat = stat;
  return 0;
}

// Rule 1: the host name exactly. True with `found` filled when it is there.
bool LookupExactName(const std::string& dir, std::string_view name, host::HostDirEntry* found) {
  host::HostStat stat;
  if (Pass<&HostCalls::stat>(host::JoinHostPath(dir, name), &stat) != 0) return false;
  found->name.assign(name);
  found->stat = stat;
  return true;
}

// The other rules, among the names listed.
int LookupListedName(const std::string& dir, std::string_view name, const host::HostNames& names,
                     host::HostDirEntry* found) {
  int code = FirstEntryByName(
      names, [&](std::string_view entry) { return EqualIgnoringAsciiCase(entry, name); }, found);
  if (code != kFileNotFound) return code;
  if (name.find('~') != std::string_view::npos) {
    bool matched = false;
    code = LookupDosName(dir, name, found, &matched);
    if (matched || code != kFileNotFound) return code;
  }
  NameTemplate wanted;
  if (!MakeTemplate(name, &wanted)) return kFileNotFound;
  return FirstEntryByName(
      names,
      [&](std::string_view entry) {
        NameTemplate cut;
        return MakeTemplate(entry, &cut) && cut == wanted;
      },
      found);
}

}  // namespace

int LookupName(const std::string& dir, std::string_view name, const host::HostNames& listed,
               host::HostDirEntry* found) {
  if (name.empty()) return kFileNotFound;
  if (LookupExactName(dir, name, found)) return 0;
  return LookupListedName(dir, name, listed, found);
}

int LookupName(const std::string& dir, std::string_view name, host::HostDirEntry* found) {
  if (name.empty()) return kFileNotFound;
  if (LookupExactName(dir, name, found)) return 0;
  // The other rules need the folder's names; a folder that cannot be read says nothing
  // about whether the name is there. The names alone serve the rules of letter case and
  // of the 8.3 cut, and only the entries they pick are examined (a folder that gives no
  // entry kinds would have every entry examined for one name). Every DOS name without a
  // tilde is a host name in capitals, which the rule of letter case finds first: only a
  // name with one is looked for among the DOS names.
  OpenNames listing;
  const int listed = Pass<&HostCalls::list_names>(dir, &listing.names);
  if (listed != 0) return listed;
  return LookupListedName(dir, name, listing.names, found);
}

std::size_t ListedIndexOf(const host::HostNames& names, std::string_view found) {
  std::size_t best = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names.name(i);
    if (name == found) return i;
    if (EqualIgnoringAsciiCase(name, found) && (best == names.size() || name < names.name(best))) {
      best = i;
    }
  }
  return best;
}

int ResolvePath(std::string_view dos_path, ResolvedPath* out) {
  dos_path = dos_path.substr(0, kMaxFileName);
  HostPath at;
  std::string_view rest;
  if (const int code = StartOf(dos_path, &at, &rest); code != 0) return code;
  bool trailing = false;
  std::vector<std::string_view> parts = Components(rest, &trailing);
  if (parts.empty() || trailing) return kPathNotFound;
  const std::string_view last = parts.back();
  parts.pop_back();
  for (std::string_view part : parts) {
    if (const int code = Step(&at, part); code != 0) return code;
  }
  if (last == "." || last == "..") return kPathNotFound;
  if (HasWildcards(last) || HasControlChar(last)) return kFileNotFound;
  *out = ResolvedPath();
  out->host_dir = at.Text();
  out->name.assign(last);
  out->device = DeviceOf(last);
  host::HostDirEntry entry;
  const int code =
      out->device == Device::kNone ? LookupName(out->host_dir, last, &entry) : kFileNotFound;
  if (code == 0) {
    out->exists = true;
    out->host_path = host::JoinHostPath(out->host_dir, entry.name);
    out->stat = entry.stat;
  } else if (code == kFileNotFound) {
    out->host_path = host::JoinHostPath(out->host_dir, last);
  } else {
    return code;
  }
  return 0;
}

int ResolveDirectory(std::string_view dos_path, ResolvedDirectory* out) {
  dos_path = dos_path.substr(0, kMaxFileName);
  *out = ResolvedDirectory();
  HostPath at;
  std::string_view rest;
  if (const int code = StartOf(dos_path, &at, &rest); code != 0) return code;
  bool trailing = false;
  host::HostDirEntry entry;
  for (std::string_view part : Components(rest, &trailing)) {
    entry.name.clear();
    if (const int code = Step(&at, part, &entry); code != 0) return code;
  }
  out->host_dir = at.Text();
  // Only a last component that was looked up: "." and ".." leave the name empty.
  out->examined = !entry.name.empty();
  out->stat = entry.stat;
  return 0;
}

int ResolveDirectory(std::string_view dos_path, std::string* host_dir) {
  ResolvedDirectory resolved;
  if (const int code = ResolveDirectory(dos_path, &resolved); code != 0) return code;
  *host_dir = std::move(resolved.host_dir);
  return 0;
}

// Where the host answers for any spelling of a name (it ignores letter case itself), the
// lookup gives the name as written; the folder's listing has the spelling it keeps.

namespace {

// The entries of two host paths found, with their numbers where the host gives them.
bool SameEntry(std::uint64_t device_a, std::uint64_t id_a, std::uint64_t device_b,
               std::uint64_t id_b, std::string_view path_a, std::string_view path_b) {
  if (id_a != 0 && id_b != 0) return device_a == device_b && id_a == id_b;
  // A host that does not number its entries ignores letter case in its names.
  return EqualIgnoringAsciiCase(path_a, path_b);
}

}  // namespace

bool SameFoundFile(const FoundFile& a, const FoundFile& b) {
  if (a.host_path.empty() || b.host_path.empty()) return false;
  return SameEntry(a.device, a.file_id, b.device, b.file_id, a.host_path, b.host_path);
}

namespace internal {

int ResolveForService(const Frame& frame, ResolvedPath* path) {
  EnterService();
  // A failure is the host's only when the host said so during the lookup.
  ForgetHostError();
  if (const int code = ResolvePath(frame.name, path); code != 0) {
    return RecordHostFailure(code, frame);
  }
  return 0;
}

}  // namespace internal

}  // namespace dos

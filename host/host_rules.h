// The DOS rules that every backend applies to what its host reports: written once here,
// so a backend only calls the host and names the host's error numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

// ---- Entries ---------------------------------------------------------------------------

// What a host tells of one entry, before the DOS rules are applied to it.
enum class HostFileType : std::uint8_t { kRegular, kDirectory, kOther };
struct HostFacts {
  HostFileType type = HostFileType::kRegular;
  bool writable = true;  // some user may write it
  bool hidden = false;   // the host's own mark, or a dot name where the host has none
  bool system = false;   // the host's own mark
  std::uint64_t size = 0;
};

// The one classifier of host entries into what DOS makes of them: a directory, a regular
// file, or a system file (anything else: a FIFO, a socket, a device; or what the host marks
// so); read-only when nobody may write it, for every user; a size only for a regular file.
// The entry's identity and last change are the backend's to add.
// Inline: it runs for every entry of a listing, twice.
inline HostStat StatOf(const HostFacts& facts) {
  HostStat out;
  out.is_dir = facts.type == HostFileType::kDirectory;
  out.is_regular = facts.type == HostFileType::kRegular;
  out.system = facts.system || facts.type == HostFileType::kOther;
  out.read_only = !facts.writable;
  out.hidden = facts.hidden;
  out.size = out.is_regular ? facts.size : 0;
  return out;
}

// A dot name ("." first) is hidden on a host that has no mark of its own.
inline bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// What a listing says of an entry whose stat it gives with the names.
inline HostEntryKind KindOf(const HostStat& stat) {
  if (stat.is_dir) return HostEntryKind::kDirectory;
  return stat.is_regular ? HostEntryKind::kRegular : HostEntryKind::kOther;
}

// A host path and a name in it: `name` after `dir` and a "/" (none when `dir` is empty or
// ends in "/" or "\\"). Every host here takes "/" between folders.
std::string JoinHostPath(std::string_view dir, std::string_view name);

// ---- Error codes -------------------------------------------------------------------------

// Which way the failed call moved data: DOS tells a read fault (30) from a write fault
// (29), and a file not open for input (104) from one not open for output (105).
enum class Direction { kOther, kRead, kWrite };

// 30 or 29: a device fault of a call that read, or of any other.
int DeviceFaultCode(Direction direction);
// 104 or 105: a handle the host does not know, for a call that read, or any other.
int NotOpenCode(Direction direction);

// How a host writes its paths: the characters that separate folders, and whether a path
// may start with a drive ("C:"), whose root ("C:\") is then the folder of its entries.
struct HostPathForm {
  std::string_view separators;
  bool drives = false;
};

// The folder that holds the entry `path` names: "." for a bare name, the root for an
// entry of the root.
std::string HostFolderOf(const std::string& path, HostPathForm form);

// The code of an entry the host says is missing: 2 (file not found) when the folder that
// would hold it exists, or when no path is known; 3 (path not found) when that folder is
// missing too. `folder_exists` asks the host.
int MissingEntryCode(const std::string& path, HostPathForm form,
                     bool (*folder_exists)(const std::string& folder));

// The last host error that a backend turned into a DOS code, for the host table's
// error_text. Returns `code`.
int RecordHostError(std::int64_t error, int code);
// The host error kept last, when its DOS code was `code` (false otherwise, or when none is
// kept). The record is forgotten either way, so that its words never stand for a later
// failure.
bool TakeHostError(int code, std::int64_t* error);

}  // namespace host

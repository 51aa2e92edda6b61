// The standard error's lines, and the host's names that they show.
#include <string>

#include "dos/dir_listing.h"
#include "dos/dos.h"
#include "dos/dos_names.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "dos/wildcard.h"
#include "host/host.h"

namespace dos {
namespace {

constexpr std::string_view kPrefix = "look_cat: ";
constexpr std::string_view kWarning = "warning: ";

void Line(std::string_view kind, std::string_view text) {
  std::string line;
  line.reserve(kPrefix.size() + kind.size() + text.size());
  line.append(kPrefix).append(kind).append(text);
  internal::WriteDiagnostic(line);
}

}  // namespace

namespace internal {

// A name can hold any byte but "/" and NUL; shown as it is, ESC sequences would move the
// cursor and a CR or LF would start a line that looks like one of ours.
std::size_t EscapeControlBytes(std::string_view text, char* out, std::size_t size) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t used = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      if (used + 1 > size) break;
      out[used++] = c;
      continue;
    }
    if (used + 4 > size) break;
    out[used++] = '\\';
    out[used++] = 'x';
    out[used++] = kHex[byte >> 4];
    out[used++] = kHex[byte & 0xF];
  }
  return used;
}

// Nothing is allocated: the line may report that memory ran out. A line longer than the
// buffer keeps its start.
void WriteDiagnostic(std::string_view line) {
  char shown[8192];
  Host().diagnostic({shown, EscapeControlBytes(line, shown, sizeof shown)});
}

}  // namespace internal

void Note(std::string_view text) { Line({}, text); }

void Warn(std::string_view text) { Line(kWarning, text); }

// The lookup joins host paths with "/"; a host whose root is a drive ("C:\") reads
// better with its own separator throughout.
std::string HostPathOf(std::string_view dos_path) {
  ResolvedPath resolved;
  if (ResolvePath(dos_path, &resolved) != 0 || resolved.host_path.empty()) {
    return std::string(dos_path);
  }
  std::string path = resolved.host_path;
  std::string name;
  if (resolved.exists && HostNameOf(dos_path, &name) == 0) {
    path = JoinHostPath(resolved.host_dir, name);
  }
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

std::string HostCurrentDir() {
  std::string dir;
  if (Host().current_dir_host(&dir) != 0) dir.clear();
  return dir;
}

bool SearchMaskRejected(std::string_view pattern) {
  const std::size_t split = pattern.find_last_of("\\/:");
  const std::string_view mask =
      split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  NameTemplate unused;
  return HasWildcards(mask) && !MakeTemplate(mask, &unused);
}

// Where the host answers for any spelling of a name (it ignores letter case itself), the
// lookup gives the name as written; the folder's listing has the spelling it keeps.
int HostNameOf(std::string_view path, std::string* name) {
  ResolvedPath resolved;
  if (const int code = ResolvePath(path, &resolved); code != 0) return code;
  if (!resolved.exists || resolved.device != Device::kNone) return kFileNotFound;
  const std::size_t slash = resolved.host_path.find_last_of("\\/");
  const std::string found = resolved.host_path.substr(slash + 1);
  // The names alone: no entry of the folder needs a stat for this.
  OpenNames listed;
  if (const int code = Host().list_names(resolved.host_dir, &listed.names); code != 0) {
    return code;
  }
  const std::size_t index = ListedIndexOf(listed.names, found);
  name->assign(index != listed.names.size() ? listed.names.name(index) : found);
  return 0;
}

bool SameHostEntry(std::string_view a, std::string_view b) {
  ResolvedPath first;
  ResolvedPath second;
  if (ResolvePath(a, &first) != 0 || ResolvePath(b, &second) != 0) return false;
  if (!first.exists || !second.exists) return false;
  if (first.stat.file_id != 0 && second.stat.file_id != 0) {
    return first.stat.device == second.stat.device && first.stat.file_id == second.stat.file_id;
  }
  // A host that does not number its entries ignores letter case in its names.
  return EqualIgnoringAsciiCase(first.host_path, second.host_path);
}

}  // namespace dos

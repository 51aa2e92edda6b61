// The standard error's lines, and the host paths and current folder that they show.
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "host/host.h"

namespace dos {
namespace {

constexpr std::string_view kPrefix = "look_cat: ";
constexpr std::string_view kWarning = "warning: ";

void Line(std::string_view kind, std::string_view text) {
  // A report line that waits was written before this line comes, and its failure with it.
  internal::WriteWaitingBuffers();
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

}  // namespace dos

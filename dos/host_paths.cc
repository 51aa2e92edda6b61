/*
 * Pure text work on host paths, with no call to the host: a path is cut into root and components
 * and joined again, or its slashes are turned for DOS or for display.
 */
#include "dos/host_paths.h"

namespace dos {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string HostPath::Text() const {
  std::string text = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The root brings its own separator, so none goes before the first component.
    if (i > 0) text += '/';
    text += parts[i];
  }
  return text;
}

HostPath SplitHostPath(const std::string& path) {
  HostPath split;
  std::size_t start = 0;
  // Only the colon is tested, not the letter; "C:" alone gives the root "C:" and no components.
  if (path.size() >= 2 && path[1] == ':') start = 2;
  while (start < path.size() && IsSeparator(path[start])) ++start;
  split.root = path.substr(0, start);
  std::size_t pos = start;
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    // Doubled or trailing separators give no empty component.
    if (end > pos) split.parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return split;
}

std::string DosPathOf(std::string_view drive, std::string_view host_path) {
  std::string dos(drive);
  for (char c : host_path) dos += c == '/' ? '\\' : c;
  return dos;
}

std::string DosCurrentDirOf(std::string_view drive, std::string_view host_dir) {
  std::string dos = DosPathOf(drive, host_dir);
  if (dos.size() > 3 && dos.back() == '\\') dos.pop_back();
  return dos;
}

std::string ShownHostPath(std::string path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

}  // namespace dos

// The host's paths as the DOS services see them: their root and folders, their DOS form,
// and the form in which the standard error shows them. Every rule of how a host writes its
// paths that the services need is here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// A host path as its root ("/", "C:\", or empty for a relative one) and its components.
struct HostPath {
  std::string root;
  std::vector<std::string> parts;

  // The root, then the components joined with "/".
  std::string Text() const;
};

// Splits a host path: a drive ("C:") and the separators after it, "\" and "/" alike, make
// the root.
HostPath SplitHostPath(const std::string& path);

// A host path in DOS form: `drive` ("C:" for a host that has no drives of its own, empty
// for one whose paths start with theirs), then the path with every '/' as '\'.
std::string DosPathOf(std::string_view drive, std::string_view host_path);
// The current directory in DOS form: as DosPathOf, without a trailing backslash except
// at a drive's root ("C:\").
std::string DosCurrentDirOf(std::string_view drive, std::string_view host_dir);

// A host path as the standard error shows it: a path whose root is a drive ("C:\") with
// that host's separator throughout, the lookup's "/" included; any other as it is.
std::string ShownHostPath(std::string path);

}  // namespace dos

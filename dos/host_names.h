// The host's names of DOS paths, for the lines of the standard error and for the names a
// save gives its files: what a user of this host sees in the folder.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// A DOS path as the host names it: the host path of the entry that the lookup finds, or of
// the name as it would be created; the text as given when not even its folder can be found.
std::string HostPathOf(std::string_view dos_path);
// The host's current directory; empty when the host cannot give it.
std::string HostCurrentDir();

// The host name (the last component, spelled as the host keeps it) of the entry that the
// lookup finds for `path`. Returns 0 with `name`, 2 when nothing is found, or the code of
// a path that cannot be resolved or a folder that cannot be read.
int HostNameOf(std::string_view path, std::string* name);

}  // namespace dos

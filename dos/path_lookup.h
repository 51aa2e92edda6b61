// DOS paths onto host paths: drives, separators, "." and "..", and the lookup of each
// component among its directory's host names (exact, any case, DOS name, 8.3 cut).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_rules.h"

namespace dos {

enum class Device { kNone, kNul, kCon };

// NUL and CON, in any letter case and with any extension, are devices.
Device DeviceOf(std::string_view name);

// Looks `name` up among the entries of the host directory `dir`; the first rule that finds
// one wins, and within a rule the first host name in byte order: the host name exactly; a
// host name equal ignoring ASCII case; an entry whose DOS name equals it ignoring case; an
// entry whose host name, cut to the 8.3 template, equals the name cut the same way.
// Returns 0 and fills `found` (its host name and what the host says of it), 2 when no
// rule finds the name, or the code of a folder that could not be read: a failure to look
// is never taken for "not there".
int LookupName(const std::string& dir, std::string_view name, host::HostDirEntry* found);
// LookupName with the folder's names already listed (`listed`, open, as ReadNames leaves
// them): the folder is not listed again.
int LookupName(const std::string& dir, std::string_view name, const host::HostNames& listed,
               host::HostDirEntry* found);

// The listed entry that a lookup found as `found`: that host name exactly, or, where the
// host itself ignores letter case and answered for another spelling, the first listed name
// in byte order equal to it ignoring case. names.size() when none is listed.
std::size_t ListedIndexOf(const host::HostNames& names, std::string_view found);

struct ResolvedPath {
  std::string host_dir;   // the host directory that holds the last component
  std::string name;       // the last component as written; empty when the path has none
  bool exists = false;    // an entry was found for it
  std::string host_path;  // the entry found, or host_dir joined with `name` as written
  host::HostStat stat;    // of the entry found
  Device device = Device::kNone;
};

// Resolves a DOS path (at most 255) for a file operation. Returns 0, or 3 for a bad drive,
// a missing directory on the way, a component that is not a directory, ".." above the root,
// a wildcard or control character in a directory component, or an empty last component;
// 2 for a wildcard or control character in the last component; the code of a folder on
// the way (or the one holding the last component) that could not be read. A current
// directory that the host cannot give, where the path starts from it, ends the run with
// its run-time error. A missing last component is no error: `exists` tells.
int ResolvePath(std::string_view dos_path, ResolvedPath* out);

// Resolves a DOS directory path (at most 255; empty is the current directory) to its host
// path. Returns 0, 3, or the code of a folder on the way that could not be read; ends the
// run as ResolvePath does when the current directory cannot be had.
int ResolveDirectory(std::string_view dos_path, std::string* host_dir);

// A directory resolved, with what the lookup found of it.
struct ResolvedDirectory {
  std::string host_dir;
  // The lookup of its last component found it a directory, and `stat` is what the host said
  // of it then; false for a path that ends at its start, ".", or "..".
  bool examined = false;
  host::HostStat stat;
};
// ResolveDirectory, handing on the folder's stat where the lookup took it.
int ResolveDirectory(std::string_view dos_path, ResolvedDirectory* out);

// While set, a lookup whose start (the current folder) the host cannot give fails with the
// host's code, as any lookup that cannot tell does, instead of ending the run: a save
// records every failure and is never cut off between its renames.
void RecordLookupFailures(bool record);

namespace internal {

struct Frame;  // dos/service_call.h

// EnterService, then resolves the frame's name for its service. Returns 0, or the lookup's
// code, which is then recorded as the failure of the service, with the host's words when
// the host made it.
int ResolveForService(const Frame& frame, ResolvedPath* path);

}  // namespace internal

}  // namespace dos

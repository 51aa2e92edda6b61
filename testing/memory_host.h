// An in-memory host for the fuzz targets and the host contract test: one current folder of files
// held in memory behind the host-call table (a name that begins with a dot is hidden, as on POSIX),
// so that a target can search it, load and save thousands of times a second without a disk.
//
// The end of a run cannot end the fuzzer's process: exit_process throws ProcessExit, which
// the target catches. Every frame it passes is plain RAII (strings, vectors, the line
// list), so what a run cut short still held is released on the way out. (The termination
// sequence's own "terminating" flag stays set afterwards; only the Ctrl-C poll looks at
// it, and no target records a Ctrl-C.) The store's target relies on this for the one
// run-time error it can reach, the line list's limit; skipping such inputs instead would
// need a second reading of the file format in the target, and would leave that path out.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/codes.h"
#include "host/host.h"

namespace dos::testing {

// The host folder that is the current directory ("C:\work" in DOS form).
inline constexpr const char* kWorkDir = "/work";

// What exit_process throws: the low byte of the run's code.
struct ProcessExit {
  int status;
};

struct MemoryHost {
  // Host path to contents; a file stays alive while a handle holds it, as on POSIX.
  std::map<std::string, std::shared_ptr<std::string>> files;
  struct OpenFile {
    std::shared_ptr<std::string> data;
    std::size_t pos = 0;
  };
  std::vector<std::unique_ptr<OpenFile>> handles;  // index + kFirstHandle; null when closed
  std::string console;                             // what the standard output received
  // Calls no caller should make: a handle that is not open, a negative seek and the like.
  int misuse = 0;

  static constexpr host::HostHandle kConsoleHandle = 1;
  static constexpr host::HostHandle kFirstHandle = 3;

  std::size_t OpenHandles() const;
  // The contents of the file of that name in the work folder, or null.
  const std::string* File(const std::string& name) const;
  void PutFile(const std::string& name, std::string contents);
  // The names of the files in the work folder, in byte order.
  std::vector<std::string> Names() const;
};

// Makes `host` the host behind host::Host() (the table entries call into it) and empties it.
void InstallMemoryHost(MemoryHost* host);

}  // namespace dos::testing

// Runs the built look_cat binary for the end-to-end cases, and the few host file tricks
// those cases need. The host calls live in run_binary.cc and nowhere else in the tests, so
// another host needs only its own variant of that file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// Where the child's standard output goes.
enum class StdoutMode {
  kCapture,     // a pipe read by the test
  kDevFull,     // the full device: every write fails with "no space"
  kClosed,      // no standard output at all
  kBrokenPipe,  // a pipe whose reader has already gone
};

// Where the child's standard error goes.
enum class StderrMode {
  kCapture,   // a file beside the scratch folder, read by the test
  kClosed,    // no standard error at all
  kFullPipe,  // a pipe that is already full and that nobody reads while the child runs
};

// The mode by its name, wherever GoogleTest prints a parameter.
inline void PrintTo(StderrMode mode, std::ostream* os) {
  *os << (mode == StderrMode::kCapture  ? "capture"
          : mode == StderrMode::kClosed ? "closed"
                                        : "fullPipe");
}

struct RunResult {
  std::string out;     // the bytes of the standard output (kCapture only)
  std::string err;     // the bytes of the standard error
  int exit_code = -1;  // the exit status, or -1 when a signal ended the child
  int signal = 0;      // the signal that ended the child, 0 when it exited
};

// A child that is still running, with its standard output on a pipe (kCapture).
struct Child {
  long pid = -1;
  int out_fd = -1;
  std::filesystem::path err_path;
  int err_fd = -1;  // kFullPipe: the pipe's read end, held until the child has ended
};

// Starts `binary` with `args` in the folder `dir`. The standard error goes to a file
// beside `dir`, so the folder holds only what the child itself makes.
Child Start(const std::filesystem::path& binary, const std::filesystem::path& dir,
            const std::vector<std::string>& args, StdoutMode mode = StdoutMode::kCapture,
            StderrMode err_mode = StderrMode::kCapture);

// What else a child gets, for the fault and memory cases (POSIX runner only): variables
// added to its environment ("NAME=value", replacing one of the same name), and a limit of
// its address space in bytes (0: none), set between fork and exec.
// `host_program`: the binary is one of the host's own (a shell), started as it is, not
// through CommandWords.
struct ChildSetup {
  std::vector<std::string> env;
  std::uint64_t address_space = 0;
  bool one_processor = false;  // bound to one processor, as `taskset -c N` binds it
  bool host_program = false;
};
Child Start(const std::filesystem::path& binary, const std::filesystem::path& dir,
            const std::vector<std::string>& args, StdoutMode mode, const ChildSetup& setup,
            StderrMode err_mode = StderrMode::kCapture);

// Reads the child's standard output to its end and waits for it.
RunResult Finish(Child& child);

// Start + Finish.
RunResult Run(const std::filesystem::path& binary, const std::filesystem::path& dir,
              const std::vector<std::string>& args, StdoutMode mode = StdoutMode::kCapture,
              StderrMode err_mode = StderrMode::kCapture);

// Waits, up to a few seconds, until the child sleeps in a call that does not return by
// itself (a write to a full pipe, the open of a FIFO without a reader): it sleeps and its
// output pipe holds the same bytes over several looks. Returns false on timeout.
bool WaitUntilBlocked(const Child& child);

// Closes the read end of a kFullPipe standard error, as a reader that went away.
void CloseErrorPipe(Child& child);

// Sends the child SIGINT, as Ctrl-C at the terminal does.
void Interrupt(const Child& child);

// Waits, up to a few seconds, until the child has ended, without reading its output (Finish
// still gives its result). Returns false on timeout.
bool WaitUntilEnded(const Child& child);

// Sets the modification time of the file at `path` to `seconds` after 1970-01-01 00:00
// UTC; true when the host kept that time (a host of 32-bit times refuses one past 2038).
bool SetModifiedTime(const std::filesystem::path& path, std::int64_t seconds);

// Makes a FIFO at `path`.
void MakeFifo(const std::filesystem::path& path);
// Holds the lock that saves in `folder` take, as a run of the tool would, until
// ReleaseFolderLock (POSIX only: -1 elsewhere).
int HoldFolderLock(const std::filesystem::path& folder);
void ReleaseFolderLock(int lock);
// Opens the FIFO at `path` for reading without waiting for a writer, so that a child's
// open of it for writing does not block; ReadFifo gives what was written and closes it.
long OpenFifoReader(const std::filesystem::path& path);
std::string ReadFifo(long reader);
// Makes a socket at `path` that nobody listens on (on a host with FIFOs).
void MakeSocket(const std::filesystem::path& path);

// The words that start `binary` here: the emulator's first where there is one (see
// RunsUnderEmulator), then the binary's path. Start uses them; a shell script that starts
// look_cat itself needs them too.
std::vector<std::string> CommandWords(const std::filesystem::path& binary);

// Whether look_cat runs under an emulator here (qemu-user, for a cross build), whose own
// memory and timing a case then measures along with look_cat's.
bool RunsUnderEmulator();

// What differs between hosts. Whether MakeFifo works here; the path (in the tool's terms) of
// a device whose every write fails with "no space", empty when the host has none; and a
// host path as the tool shows it, drive and backslashes.
bool HostHasFifos();
// Whether the host refuses a path past a length that a test can reach (PATH_MAX).
bool HostLimitsPathLength();
// Whether StderrMode::kFullPipe works here.
bool HostCanFillPipes();
// Whether a child can be bound to one processor here (ChildSetup::one_processor), and the
// most entries of a folder that a case should make (making files costs far more under an
// emulated host).
bool HostCanBindToOneProcessor();
// Whether the host's file names are bytes (POSIX), not only texts that UTF-8 can carry.
bool HostNamesAreBytes();
std::size_t LargestScratchFolder();
std::string FullDevicePath();
std::string DosPathOf(const std::filesystem::path& path);

}  // namespace e2e

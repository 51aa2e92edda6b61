// POSIX variant: fork + exec, pipes, /proc for the state of the child.
#include "tests/run_binary.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "testing/file_bytes.h"

namespace e2e {

namespace {

// The calling process bound to the first processor it may run on. For the child between
// fork and exec: no allocation.
bool BindToOneProcessor() {
  // One set serves twice: it is filled with the processors allowed, then emptied and given the one
  // chosen. A process allowed only 4 to 7 is bound to 4, not to 0, which the host would refuse.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
  }
  return false;
}

// For failures in the test process itself. The child after fork reports by _exit(127) instead.
[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

// In the child: puts `fd` on `target`, closing the original.
void MoveFd(int fd, int target) {
  // Without this check dup2 would change nothing and the close below would shut the target itself.
  if (fd == target) return;
  if (dup2(fd, target) < 0) _exit(127);
  close(fd);
}

// The state letter of /proc/PID/stat ('R' running, 'S' sleeping, ...).
char ProcessState(long pid) {
  const std::string text = dos::testing::ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  // The program's name stands in parentheses and may hold spaces and parentheses of its own, so
  // the last one counts: in "12 (a) b) S 1" the letter is two places after the second ')'.
  const std::size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos || close_paren + 2 >= text.size()) return '?';
  return text[close_paren + 2];
}

// Gives the bytes written to the pipe and not yet read, without taking them. A child without an
// output pipe gives -1 at each look, so WaitUntilBlocked then judges by the sleep alone.
int PendingBytes(int fd) {
  int bytes = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &bytes) < 0) return -1;
  return bytes;
}

// The words put before the program's path: the emulator that runs a cross build's
// programs, as the host's binfmt_misc handler would; none in a native build.
const std::vector<std::string>& EmulatorPrefix() {
  static const std::vector<std::string> words{
#include "emulator_prefix.inc"
  };
  return words;
}

// The test's environment with `extra` put in.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    // An entry is replaced only when the whole name agrees. For "PATH=/bin" the size is 4:
    // "PATH=/x" has '=' at index 4 and replaces it, "PATHS=/x" has 'S' there and does not.
    const std::size_t name_size =
        equals == nullptr ? std::strlen(*entry) : static_cast<std::size_t>(equals - *entry);
    bool replaced = false;
    for (const std::string& text : extra) {
      replaced = replaced || (text.size() > name_size && text[name_size] == '=' &&
                              text.compare(0, name_size, *entry, name_size) == 0);
    }
    if (!replaced) env.emplace_back(*entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A pipe whose buffer is full: a blocking write to its write end waits for a reader.
void MakeFullPipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) < 0) Die("pipe");
  const int flags = fcntl(fds[1], F_GETFL);
  // Non-blocking only while filling, so that the write that finds no room fails instead of waiting
  // forever.
  fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(fds[1], block.data(), block.size()) > 0) {
  }
  // Single bytes take up whatever room is too small for a whole block.
  while (write(fds[1], block.data(), 1) > 0) {
  }
  // These flags belong to the open pipe and are shared by the child's copies of the descriptor, so
  // blocking has to be back before the child writes.
  fcntl(fds[1], F_SETFL, flags);
}

}  // namespace

Child Start(const std::filesystem::path& binary, const std::filesystem::path& dir,
            const std::vector<std::string>& args, StdoutMode mode, StderrMode err_mode) {
  return Start(binary, dir, args, mode, ChildSetup{}, err_mode);
}

// Arguments, environment and paths are all built before the fork: the test may have several
// threads, and in the child an allocation could wait for a lock that another thread held at that
// moment. A step that fails in the child ends it with 127, which Finish returns as the exit code.
Child Start(const std::filesystem::path& binary, const std::filesystem::path& dir,
            const std::vector<std::string>& args, StdoutMode mode, const ChildSetup& setup,
            StderrMode err_mode) {
  Child child;
  // One file per child: runs in one folder may be started together.
  static std::atomic<unsigned> started{0};
  child.err_path = dir.string() + "." + std::to_string(started++) + ".stderr";
  int err_pipe[2] = {-1, -1};
  if (err_mode == StderrMode::kFullPipe) MakeFullPipe(err_pipe);
  int out_pipe[2] = {-1, -1};
  // Close-on-exec: cases may start children from several threads at once, and a child
  // must not keep another one's pipe open.
  if (mode == StdoutMode::kCapture || mode == StdoutMode::kBrokenPipe) {
    if (pipe2(out_pipe, O_CLOEXEC) < 0) Die("pipe");
  }
  std::vector<std::string> argv_text =
      setup.host_program ? std::vector<std::string>{binary.string()} : CommandWords(binary);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_text, which must not change until execve. The
  // closing null is what ends the list; envp is built the same way.
  argv.reserve(argv_text.size() + 1);
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = ChildEnvironment(setup.env);
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const rlim_t address_space = static_cast<rlim_t>(setup.address_space);

  if (mode == StdoutMode::kBrokenPipe) {
    close(out_pipe[0]);  // the reader is gone before the child writes anything
    out_pipe[0] = -1;
  }
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    // An ignored signal stays ignored through exec, so the defaults are set here explicitly.
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    signal(SIGINT, SIG_DFL);
    // The pipe's write end is moved out of the way first: the test itself may run without
    // a standard input, so the pipe may sit on one of the standard numbers.
    int out = -1;
    if (out_pipe[1] >= 0) {
      out = fcntl(out_pipe[1], F_DUPFD, 10);
      if (out < 0) _exit(127);
      close(out_pipe[1]);
    }
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    if (chdir(dir.c_str()) < 0) _exit(127);
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in < 0) _exit(127);
    MoveFd(null_in, STDIN_FILENO);
    switch (err_mode) {
      case StderrMode::kCapture: {
        const int err = open(child.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0) _exit(127);
        MoveFd(err, STDERR_FILENO);
        break;
      }
      case StderrMode::kClosed:
        close(STDERR_FILENO);
        break;
      case StderrMode::kFullPipe: {
        close(err_pipe[0]);
        const int err = fcntl(err_pipe[1], F_DUPFD, 10);
        if (err < 0) _exit(127);
        close(err_pipe[1]);
        MoveFd(err, STDERR_FILENO);
        break;
      }
    }
    switch (mode) {
      case StdoutMode::kCapture:
      case StdoutMode::kBrokenPipe:
        MoveFd(out, STDOUT_FILENO);
        break;
      case StdoutMode::kDevFull: {
        // When standard error has been closed above, this open may be given number 2. MoveFd
        // closes that number after the copy, so standard error still ends up closed.
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0) _exit(127);
        MoveFd(full, STDOUT_FILENO);
        break;
      }
      case StdoutMode::kClosed:
        close(STDOUT_FILENO);
        break;
    }
    if (address_space != 0) {
      // The soft and the hard limit are equal, so an unprivileged child cannot raise its own
      // limit.
      const struct rlimit limit = {address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) < 0) _exit(127);
    }
    // A child that cannot be bound is ended, not run unbound, since the case would then pass
    // without testing what it names. The binding lasts through exec and passes to the threads the
    // program starts.
    if (setup.one_processor && !BindToOneProcessor()) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed. _exit leaves out the exit handlers and the buffered output
    // copied from the test process, which would otherwise run and be written twice.
    _exit(127);
  }
  // The parent must not keep a write end: the read in Finish sees the end of the output only when
  // no writer is left.
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  child.err_fd = err_pipe[0];
  child.pid = pid;
  child.out_fd = out_pipe[0];
  return child;
}

// The output is read to its end before the wait. The other way round, a child with more output
// than the pipe holds would block in its write and never end.
RunResult Finish(Child& child) {
  RunResult result;
  if (child.out_fd >= 0) {
    char block[4096];
    for (;;) {
      const ssize_t got = read(child.out_fd, block, sizeof block);
      if (got > 0) {
        result.out.append(block, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    close(child.out_fd);
    child.out_fd = -1;
  }
  int status = 0;
  while (waitpid(static_cast<pid_t>(child.pid), &status, 0) < 0) {
    if (errno != EINTR) Die("waitpid");
  }
  // One of the two applies: an exit with 3 gives exit_code 3 and signal 0, while an end by SIGINT
  // leaves exit_code at -1 and sets signal to 2.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (child.err_fd >= 0) {
    close(child.err_fd);
    child.err_fd = -1;
  }
  result.err = dos::testing::ReadBytes(child.err_path);
  // Only kCapture makes this file; where there is none, remove merely returns false.
  std::filesystem::remove(child.err_path);
  return result;
}

bool WaitUntilBlocked(const Child& child) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int calm_looks = 0;
  int last_bytes = -2;
  while (std::chrono::steady_clock::now() < deadline) {
    const int bytes = PendingBytes(child.out_fd);
    const bool sleeping = ProcessState(child.pid) == 'S';
    // A single look may catch a short sleep, so a change in the bytes or a running state starts
    // the count again. The first look never counts, because -2 is no possible result of
    // PendingBytes; with five calm looks after it, the sixth look at the earliest returns true,
    // about 100 ms after the first.
    calm_looks = (sleeping && bytes == last_bytes) ? calm_looks + 1 : 0;
    if (calm_looks >= 5) return true;
    last_bytes = bytes;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void CloseErrorPipe(Child& child) {
  if (child.err_fd >= 0) close(child.err_fd);
  // Marks the pipe as closed, so that Finish does not close the same number again after something
  // else may have got it.
  child.err_fd = -1;
}

// Call it before Finish: once the child has been waited for, its number may belong to another
// process.
void Interrupt(const Child& child) { kill(static_cast<pid_t>(child.pid), SIGINT); }

bool WaitUntilEnded(const Child& child) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // This state lasts until Finish waits for the child, so the wait has to come first. A child
    // blocked on a full output pipe does not get here, and the result is false after ten seconds.
    if (ProcessState(child.pid) == 'Z') return true;  // ended, not yet waited for
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

int HoldFolderLock(const std::filesystem::path& folder) {
  // The lock lasts as long as this open folder does. Close-on-exec keeps a started program from
  // inheriting it and holding the lock after ReleaseFolderLock.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Waits while another holder has the lock; -1 means that the folder could not be opened or
  // locked.
  if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ReleaseFolderLock(int lock) {
  if (lock >= 0) ::close(lock);
}

bool SetModifiedTime(const std::filesystem::path& path, std::int64_t seconds) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                    {static_cast<time_t>(seconds), 0}};
  struct stat st {};
  // The time is read back because a file system may store another one than it was given. Comparing
  // in 64 bits also shows a value that a narrower time_t cut short.
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ::stat(path.c_str(), &st) == 0 &&
         static_cast<std::int64_t>(st.st_mtim.tv_sec) == seconds;
}

void MakeFifo(const std::filesystem::path& path) {
  if (mkfifo(path.c_str(), 0644) < 0) Die("mkfifo");
}

long OpenFifoReader(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Die("open FIFO");
  return fd;
}

std::string ReadFifo(long reader) {
  std::string bytes;
  char block[4096];
  // The reader does not block, so the loop ends at the end of the data and also when the FIFO is
  // merely empty for now. Call it after the writer has finished, or later bytes are lost.
  for (ssize_t n; (n = read(static_cast<int>(reader), block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(n));
  }
  close(static_cast<int>(reader));
  return bytes;
}

void MakeSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must fit with its closing null: where sun_path has 108 bytes, 107 characters are the
  // most.
  if (text.size() >= sizeof address.sun_path) Die("socket path too long");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    Die("socket");
  }
  close(fd);  // the entry stays, with nobody behind it
}

std::vector<std::string> CommandWords(const std::filesystem::path& binary) {
  std::vector<std::string> words = EmulatorPrefix();
  words.push_back(binary.string());
  return words;
}

bool RunsUnderEmulator() { return !EmulatorPrefix().empty(); }

bool HostHasFifos() { return true; }

bool HostCanBindToOneProcessor() { return true; }

bool HostNamesAreBytes() { return true; }

// No limit here, so the folders of a case are never cut short.
std::size_t LargestScratchFolder() { return SIZE_MAX; }

bool HostCanFillPipes() { return true; }

bool HostLimitsPathLength() { return true; }

std::string FullDevicePath() { return "/dev/full"; }

// Drive C: is the host's root.
std::string DosPathOf(const std::filesystem::path& path) {
  // For example, "/tmp/a" becomes "C:\tmp\a". The path should be absolute, since nothing is put
  // between the drive and its first character.
  std::string text = "C:" + path.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

}  // namespace e2e

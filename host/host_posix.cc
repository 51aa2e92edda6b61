// The POSIX backend of the host calls. Drive C: is the host's root; every error number is
// turned into a DOS code by MapError alone (MapListedError only says first which failures
// of a listing's stat are no failures).
#include "host/host_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "host/host.h"
#include "host/host_rules.h"

namespace host {
namespace posix {
namespace {

constexpr HostPathForm kPathForm{"/", false};

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CodeOf(int error, Direction direction, const std::string& path, Sought sought) {
  switch (error) {
    case ENOENT:
      if (sought == Sought::kFolder) return kPathNotFound;
      return MissingEntryCode(path, kPathForm, FolderExists);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
      return kHeapOverflow;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kWriteProtected;
    case EIO:
      return DeviceFaultCode(direction);
    case ENODEV:
    case ENXIO:
      return kDriveNotReady;
    case EPIPE:
      return kWriteFault;
    case EBADF:
      return NotOpenCode(direction);
    case EWOULDBLOCK:
      return kLockViolation;
    default:
      return kGeneralFailure;
  }
}

}  // namespace

// The one place where host error numbers become DOS codes.
int MapError(int error, Direction direction, const std::string& path, Sought sought) {
  return RecordHostError(error, CodeOf(error, direction, path, sought));
}

// An entry that went away between readdir and fstatat, and a link that leads nowhere
// (or round in a loop), are no entries: 2, and no failure whose words are kept. Any other
// failure to examine one is a failure of the listing, which is never returned shorter
// than the folder is.
int MapListedError(int error) {
  if (error == ENOENT || error == ELOOP) return kFileNotFound;
  return MapError(error, Direction::kRead);
}

const char* HostErrorText(int code) {
  std::int64_t error = 0;
  return TakeHostError(code, &error) ? std::strerror(static_cast<int>(error)) : nullptr;
}

}  // namespace posix

namespace {

using posix::MapError;
using posix::MapListedError;

std::string g_command_tail;

// An interrupted call is made again, unless Ctrl-C interrupted it: then the failure goes
// back and the service ends the run.
bool Retry(int error) { return error == EINTR && !CtrlBreakStops(); }

// Made in place: a listing makes one for every entry.
inline void FillStat(const struct stat& st, const char* name, HostStat* out) {
  HostFacts facts;
  facts.type = S_ISDIR(st.st_mode)   ? HostFileType::kDirectory
               : S_ISREG(st.st_mode) ? HostFileType::kRegular
                                     : HostFileType::kOther;
  facts.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  facts.hidden = IsDotName(name);
  facts.size = static_cast<std::uint64_t>(st.st_size);
  *out = host::StatOf(facts);
  out->device = static_cast<std::uint64_t>(st.st_dev);
  out->file_id = static_cast<std::uint64_t>(st.st_ino);
  out->modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out->changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  out->links = static_cast<std::uint32_t>(st.st_nlink);
}

HostStat StatOf(const struct stat& st, const char* name) {
  HostStat out;
  FillStat(st, name, &out);
  return out;
}

int PosixStat(const std::string& path, HostStat* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return MapError(errno, Direction::kOther, path);
  const std::size_t slash = path.find_last_of('/');
  *out = StatOf(st, path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
  return 0;
}

// The next entry of a directory other than "." and "..", and its name: 0 with *entry null
// at the end, or the code of a failed read.
int NextEntry(DIR* dir, const struct dirent** entry, std::string_view* name) {
  for (;;) {
    errno = 0;
    *entry = ::readdir(dir);
    if (*entry == nullptr) return errno != 0 ? MapError(errno, Direction::kRead) : 0;
    *name = (*entry)->d_name;
    if (*name != "." && *name != "..") return 0;
  }
}

// What a directory entry says of itself (d_type).
HostEntryKind KindOfType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return HostEntryKind::kRegular;
    case DT_DIR:
      return HostEntryKind::kDirectory;
    case DT_LNK:
    case DT_UNKNOWN:
      return HostEntryKind::kUnknown;
    default:
      return HostEntryKind::kOther;
  }
}

// Room for the names from the directory's own size, where the file system gives one that
// bounds them (ext4: every entry takes its name and 8 bytes or more): growing by copies
// would hold the names twice over at the end. Pages never written cost no memory.
void ReserveFor(int dir_fd, HostNames* out) {
  constexpr std::uint64_t kMostReserved = std::uint64_t{256} << 20;
  struct stat st;
  if (::fstat(dir_fd, &st) != 0 || st.st_size <= 0) return;
  const std::uint64_t size = std::min(static_cast<std::uint64_t>(st.st_size), kMostReserved);
  out->bytes.reserve(static_cast<std::size_t>(size));
  out->start.reserve(static_cast<std::size_t>(size / 12));
  out->kind.reserve(static_cast<std::size_t>(size / 12));
}

// Ctrl-C is looked at every so many entries of a long listing.
constexpr std::size_t kPollEvery = 4096;

int PosixListNames(const std::string& path, HostNames* out) {
  out->path = path;
  out->clear();
  const int dir_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return MapError(errno, Direction::kRead, path);
  out->dir = dir_fd;
  // The stream reads through a descriptor of its own; dir_fd stays open for stat_at.
  const int read_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = read_fd < 0 ? nullptr : ::fdopendir(read_fd);
  if (dir == nullptr) {
    const int error = errno;
    if (read_fd >= 0) ::close(read_fd);
    return MapError(error, Direction::kRead, path);
  }
  // Parts handed over take their buffers with them: the folder's size bounds all of them.
  if (out->take == nullptr) ReserveFor(dir_fd, out);
  int code = 0;
  const std::size_t largest = out->part_most != 0 ? out->part_most : kLargestNamesPart;
  std::size_t part = std::min(kFirstNamesPart, largest);
  for (std::size_t n = 1;; ++n) {
    if (n % kPollEvery == 0 && CtrlBreakStops()) {
      code = kGeneralFailure;
      break;
    }
    const struct dirent* entry = nullptr;
    std::string_view name;
    code = NextEntry(dir, &entry, &name);
    if (entry == nullptr) break;
    if (!out->add(name, KindOfType(entry->d_type))) {
      code = kHeapOverflow;
      break;
    }
    if (out->take != nullptr && out->size() == part) {
      out->take(*out, out->take_context);
      part = std::min(2 * part, largest);
    }
  }
  ::closedir(dir);
  if (code != 0) out->clear();
  return code;
}

int PosixStatAt(const HostNames& names, std::size_t i, HostStat* out) {
  struct stat st;
  while (::fstatat(static_cast<int>(names.dir), names.c_name(i), &st, 0) != 0) {
    if (!Retry(errno)) return MapListedError(errno);
  }
  FillStat(st, names.c_name(i), out);
  return 0;
}

// The processors of the affinity mask: a run pinned to one gets no threads that would only
// take turns on it.
unsigned PosixProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

int PosixOpen(const std::string& path, HostOpenMode mode, HostHandle* out) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case HostOpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case HostOpenMode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case HostOpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case HostOpenMode::kCreateNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  for (;;) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0) {
      *out = fd;
      return 0;
    }
    if (!Retry(errno)) {
      return MapError(errno, mode == HostOpenMode::kRead ? Direction::kRead : Direction::kWrite,
                      path);
    }
  }
}

int PosixRead(HostHandle handle, char* data, std::size_t size, std::size_t* got) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle), data, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return 0;
    }
    if (!Retry(errno)) return MapError(errno, Direction::kRead);
  }
}

int PosixWrite(HostHandle handle, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle), data, size);
    if (n < 0) {
      if (Retry(errno)) continue;
      return MapError(errno, Direction::kWrite);
    }
    if (n == 0) return kDiskWriteError;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixSeek(HostHandle handle, std::uint64_t offset) {
  if (::lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return MapError(errno, Direction::kOther);
  }
  return 0;
}

int PosixFileSize(HostHandle handle, std::uint64_t* size) {
  struct stat st;
  if (::fstat(static_cast<int>(handle), &st) != 0) return MapError(errno, Direction::kOther);
  *size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return 0;
}

int PosixTruncate(HostHandle handle, std::uint64_t size) {
  if (::ftruncate(static_cast<int>(handle), static_cast<off_t>(size)) != 0) {
    return MapError(errno, Direction::kWrite);
  }
  return 0;
}

int PosixSync(HostHandle handle) {
  if (::fsync(static_cast<int>(handle)) != 0 && errno != EINVAL && errno != EROFS) {
    return MapError(errno, Direction::kWrite);
  }
  return 0;
}

int PosixClose(HostHandle handle) {
  // A close interrupted by a signal has still released the descriptor on Linux.
  if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) {
    return MapError(errno, Direction::kWrite);
  }
  return 0;
}

int PosixRemove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return MapError(errno, Direction::kOther, path);
  return 0;
}

int PosixRename(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    // A missing entry is the file itself when it is gone, else the target's folder: 3,
    // as every host gives for a rename into a folder that does not exist.
    const int error = errno;
    struct stat st;
    const bool from_there = error == ENOENT && ::lstat(from.c_str(), &st) == 0;
    return MapError(error, Direction::kOther, from_there ? to : from);
  }
  // A file system that cannot refuse to replace: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return MapError(errno, Direction::kOther, to);
  if (::unlink(from.c_str()) != 0) return MapError(errno, Direction::kOther, from);
  return 0;
}

int PosixStatEntry(const std::string& path, HostStat* out) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return MapError(errno, Direction::kOther, path);
  const std::size_t slash = path.find_last_of('/');
  *out = StatOf(st, path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
  out->is_link = S_ISLNK(st.st_mode);
  return 0;
}

int PosixStatOpen(HostHandle handle, HostStat* out) {
  struct stat st;
  if (::fstat(static_cast<int>(handle), &st) != 0) return MapError(errno, Direction::kOther);
  *out = StatOf(st, "");
  return 0;
}

// flock on the folder itself: no lock file is made, and none is left by a run that dies.
int PosixLockFolder(const std::string& folder, HostHandle* out) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return MapError(errno, Direction::kOther, folder);
  constexpr int kTries = 300;  // 3 seconds in steps of 10 ms
  for (int tried = 0;; ++tried) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      *out = fd;
      return 0;
    }
    const int error = errno;
    if (Retry(error)) continue;
    // A folder that takes no lock at all (NFS gives EBADF for a folder opened to read)
    // says nothing of other holders.
    if (error == EBADF || error == ENOLCK || error == EOPNOTSUPP) {
      ::close(fd);
      return RecordHostError(error, kInvalidFunction);
    }
    if (error != EWOULDBLOCK || tried == kTries) {
      ::close(fd);
      return MapError(error, Direction::kOther, folder);
    }
    struct timespec step = {0, 10L * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
}

int PosixCopyMode(const std::string& from, HostHandle to, bool* owner_kept) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return MapError(errno, Direction::kOther, from);
  const int fd = static_cast<int>(to);
  *owner_kept = st.st_uid == ::geteuid();
  // The group first: a change of group may clear the set-group-ID bit that fchmod sets.
  struct stat mine;
  if (::fstat(fd, &mine) != 0) return MapError(errno, Direction::kOther);
  if (mine.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // A group this user is not in cannot be given; the mode then keeps it from others.
    if (errno != EPERM) return MapError(errno, Direction::kWrite);
    *owner_kept = false;
  }
  if (::fchmod(fd, st.st_mode & 0777) != 0) return MapError(errno, Direction::kWrite);
  return 0;
}

// Fills *out by `get(data, size)`, an extended attribute call: its size first (no buffer),
// then its bytes, and again when it grew meanwhile (ERANGE). 0, or the error number.
template <typename Get>
int GetGrowing(Get get, std::string* out) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    out->resize(static_cast<std::size_t>(size));
    const ssize_t got = get(out->data(), out->size());
    if (got >= 0) {
      out->resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of a file's extended attributes, each ended by '\0' (of the open file where
// `fd` is not -1, else of `path`): 0, or the error number. A file system without them has
// none.
int AttributeNames(const char* path, int fd, std::string* names) {
  names->clear();
  const int error = GetGrowing(
      [&](char* data, std::size_t size) {
        return fd != -1 ? ::flistxattr(fd, data, size) : ::listxattr(path, data, size);
      },
      names);
  return error == ENOTSUP ? 0 : error;
}

// The value of one extended attribute (as AttributeNames): 0, or the error number (ENODATA
// when it is not there).
int AttributeValue(const char* path, int fd, const char* name, std::string* value) {
  return GetGrowing(
      [&](char* data, std::size_t size) {
        return fd != -1 ? ::fgetxattr(fd, name, data, size) : ::getxattr(path, name, data, size);
      },
      value);
}

// What a process may be refused when it gives or takes an attribute: the attribute is then
// not kept, which the caller decides on; any other failure is a failure of the host.
bool RefusedAttribute(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EINVAL;
}

bool HasName(const std::string& names, std::string_view name) {
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    if (std::string_view(names.c_str() + at) == name) return true;
  }
  return false;
}

int PosixCopyAttributes(const std::string& from, HostHandle to, std::string* not_copied) {
  not_copied->clear();
  const int fd = static_cast<int>(to);
  std::string theirs;
  std::string mine;
  if (const int error = AttributeNames(from.c_str(), -1, &theirs); error != 0) {
    return MapError(error, Direction::kRead, from);
  }
  if (const int error = AttributeNames(nullptr, fd, &mine); error != 0) {
    return MapError(error, Direction::kRead);
  }
  // What the new file got from its folder (a default ACL becomes its access ACL) and the
  // old one does not carry would grant what the old one did not.
  for (std::size_t at = 0; at < mine.size(); at = mine.find('\0', at) + 1) {
    const char* name = mine.c_str() + at;
    if (HasName(theirs, name) || ::fremovexattr(fd, name) == 0 || errno == ENODATA) continue;
    if (!RefusedAttribute(errno)) return MapError(errno, Direction::kWrite);
    *not_copied = name;
    return 0;
  }
  std::string value;
  std::string given;
  for (std::size_t at = 0; at < theirs.size(); at = theirs.find('\0', at) + 1) {
    const char* name = theirs.c_str() + at;
    // A file has no default ACL; only a folder's is inherited.
    if (std::string_view(name) == "system.posix_acl_default") continue;
    if (const int error = AttributeValue(from.c_str(), -1, name, &value); error != 0) {
      if (error == ENODATA) continue;  // removed meanwhile
      return MapError(error, Direction::kRead, from);
    }
    if (::fsetxattr(fd, name, value.data(), value.size(), 0) == 0) continue;
    const int error = errno;
    if (!RefusedAttribute(error)) return MapError(error, Direction::kWrite);
    // Refused, and yet already there as it should be (a security label the folder gives).
    if (AttributeValue(nullptr, fd, name, &given) == 0 && given == value) continue;
    *not_copied = name;
    return 0;
  }
  return 0;
}

int PosixSyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return MapError(errno, Direction::kOther, folder);
  int code = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    code = MapError(errno, Direction::kWrite, folder);
  }
  ::close(fd);
  return code;
}

void PosixPause(unsigned milliseconds) {
  struct timespec step = {static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000 * 1000};
  ::nanosleep(&step, nullptr);
}

int PosixDriveRoot(char letter, std::string* root) {
  if (UpperAsciiChar(letter) != 'C') return kPathNotFound;
  *root = "/";
  return 0;
}

int PosixCurrentDirHost(std::string* out) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      *out = std::move(buffer);
      return 0;
    }
    if (errno != ERANGE) break;
    buffer.resize(buffer.size() * 2);
  }
  // A folder that another process removed has no path any more: 3, as for any folder
  // that is not there.
  return MapError(errno, Direction::kOther, {}, posix::Sought::kFolder);
}

// The host's root is drive C:.
constexpr std::string_view kDrive = "C:";

std::string PosixProgramPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

std::string PosixCommandTail() { return g_command_tail; }

Date PosixToday() {
  const std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The standard files the process was started without. Start-up puts the null device in
// their places, so that no file the run opens takes one of their numbers (a report file
// would otherwise receive the lines meant for the standard error), and they stay closed
// for the services.
bool g_std_closed[3] = {false, false, false};

void OccupyClosedStdFiles() {
  for (int fd = 0; fd < 3; ++fd) {
    g_std_closed[fd] = ::fcntl(fd, F_GETFD) == -1;
    if (!g_std_closed[fd]) continue;
    const int null_fd = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

HostHandle PosixStdHandle(HostStdHandle which) {
  const int fd = which == HostStdHandle::kInput ? 0 : which == HostStdHandle::kOutput ? 1 : 2;
  if (g_std_closed[fd]) return -1;
  return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

// One write of the line and its end, with nothing allocated: the line may report that
// memory ran out. The line is written only when the standard error takes it at once: a
// pipe that nobody reads must not hold up the run, and the descriptor's own mode is
// shared with other processes, so it is asked, not changed.
void PosixDiagnostic(std::string_view line) {
  if (g_std_closed[2]) return;
  struct pollfd ready = {2, POLLOUT, 0};
  if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0 ||
      (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    return;
  }
  char end[] = "\n";
  struct iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {end, 1}};
  const ssize_t ignored = ::writev(2, parts, 2);
  (void)ignored;
}

[[noreturn]] void PosixExit(int status) { std::exit(status); }

void OnInterrupt(int) { RecordCtrlBreak(); }

}  // namespace

const HostCalls& DefaultHostCalls() {
  static const HostCalls calls = {
      .stat = PosixStat,
      .list_names = PosixListNames,
      .stat_at = PosixStatAt,
      .start_thread = StartStdThread,
      .processors = PosixProcessors,
      .open = PosixOpen,
      .read = PosixRead,
      .write = PosixWrite,
      .seek = PosixSeek,
      .file_size = PosixFileSize,
      .truncate = PosixTruncate,
      .sync = PosixSync,
      .close = PosixClose,
      .remove = PosixRemove,
      .rename = PosixRename,
      .stat_entry = PosixStatEntry,
      .stat_open = PosixStatOpen,
      .lock_folder = PosixLockFolder,
      .copy_mode = PosixCopyMode,
      .copy_attributes = PosixCopyAttributes,
      .sync_folder = PosixSyncFolder,
      .pause = PosixPause,
      .drive_root = PosixDriveRoot,
      .current_dir_host = PosixCurrentDirHost,
      .dos_drive = kDrive,
      .program_path_host = PosixProgramPath,
      .command_tail = PosixCommandTail,
      .today = PosixToday,
      .std_handle = PosixStdHandle,
      .diagnostic = PosixDiagnostic,
      .error_text = posix::HostErrorText,
      .exit_process = PosixExit,
  };
  return calls;
}

void HostStartUp(int argc, char** argv) {
  OccupyClosedStdFiles();
  g_command_tail.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) g_command_tail += ' ';
    g_command_tail += argv[i];
  }
  // The handler only records Ctrl-C; without SA_RESTART a blocked call returns at once.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  // A reader that went away is an error code (160), never a signal.
  ::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
  // A large folder's arrays come and go in turn (the parts of the names, the table of taken
  // names, the sort keys). glibc raises its threshold for mapping a block of its own to the
  // size of each such array given back, and the next ones below it then come from the heap,
  // whose freed middle it keeps: 7 MB kept of 100 at 1,000,000 aliased names. At its first
  // value, fixed, every such array is mapped, and its memory leaves with it.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace host

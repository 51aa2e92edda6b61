// The host calls behind the DOS services: one table of replaceable functions.
//
// Each backend (host_posix.cc, host_win32.cc) fills the table with its own functions, by
// name (`.stat = PosixStat, ...`); the host-neutral code of this folder calls the host only
// through Host(), the table in force. A test swaps one entry of it, for instance
//
//   Host().open = [](const std::string&, HostOpenMode, HostHandle*) { return kAccessDenied; };
//
// to make an open fail with a chosen code, and puts the backend's table back with
// `Host() = DefaultHostCalls();` (the teardown of dos::testing::ScratchDirTest does it for
// every test built on it). The fault shim of the end-to-end tests and the fuzzers' memory
// host replace entries the same way.
//
// Every call returns 0 or a DOS error code; the backend reports what the host says (an
// error number, a stat, a list of names) and turns host error numbers into DOS codes in
// one function. Interrupted calls are retried there unless Ctrl-C was recorded, in which
// case they return a failure and the caller ends the run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/host_codes.h"

namespace host {

using HostHandle = std::intptr_t;

// What the host says of one entry (symbolic links followed).
struct HostStat {
  bool is_dir = false;
  bool is_regular = false;
  bool read_only = false;  // nobody may write it
  bool hidden = false;
  bool system = false;  // neither a regular file nor a directory, or the host says so
  std::uint64_t size = 0;
  // Which entry of the host this is (device and file number), where the host tells it
  // cheaply; both 0 where it does not.
  std::uint64_t device = 0;
  std::uint64_t file_id = 0;
  // The last change of its content, in the host's own units; 0 where it does not tell.
  std::int64_t modified = 0;
  // The last change of the entry itself (its content, size, mode or names: POSIX's ctime,
  // Windows' ChangeTime), in the host's own units; 0 where it does not tell. A copy that
  // puts the modification time back still moves it.
  std::int64_t changed = 0;
  // How many names (hard links) the file has; 0 where the host does not tell.
  std::uint32_t links = 0;
  // Set only by stat_entry: the entry is a symbolic link (or a reparse point) itself.
  bool is_link = false;
};

struct HostDirEntry {
  std::string name;  // host name, no path
  HostStat stat;
};

// What a directory entry itself tells of the entry, before any stat. kUnknown: only a stat
// can tell (a symbolic link, or a file system that does not say).
enum class HostEntryKind : std::uint8_t { kUnknown, kRegular, kDirectory, kOther };

// Entries in the parts that a listing hands over to its take (HostNames::take) where the
// host reads a folder in parts: a small first one, for the caller to start on early, then
// twice as many each time up to the most (or up to part_most), so that a large folder comes
// in a few large parts.
inline constexpr std::size_t kFirstNamesPart = 1024;
inline constexpr std::size_t kLargestNamesPart = 65536;

// The names of one directory's entries, packed into one buffer: name i starts at start[i]
// and ends at the '\0' before the next one.
struct HostNames {
  std::string path;     // the directory, as it was listed
  HostHandle dir = -1;  // the directory, kept open for stat_at; -1 when the host needs none
  std::string bytes;
  std::vector<std::uint32_t> start;
  std::vector<HostEntryKind> kind;
  // Empty, or one per entry when the host gives the full stat with the names.
  std::vector<HostStat> stat;
  // Where set, list_names hands the entries over as it reads them. Each time it has added
  // a part of them, it calls take(*this, take_context). The call takes those entries out
  // and leaves none. The entries left at the end are the caller's as usual. The outcome is
  // still list_names': when it fails, the parts taken before are no listing. A host that
  // gives the stats with the names does not call take.
  void (*take)(HostNames& part, void* context) = nullptr;
  void* take_context = nullptr;
  // The most entries of a part handed to take; 0: as many as the host finds best.
  std::size_t part_most = 0;

  std::size_t size() const { return start.size(); }
  // Forgets every entry; the path and the open directory stay.
  void clear() {
    bytes.clear();
    start.clear();
    kind.clear();
    stat.clear();
  }
  // One more entry, without its stat. False, and nothing added, when its name would end
  // beyond the 4 GiB that the 32-bit starts address: the listing then fails with 203.
  bool add(std::string_view entry, HostEntryKind entry_kind) {
    if (bytes.size() + entry.size() + 1 > UINT32_MAX) return false;
    start.push_back(static_cast<std::uint32_t>(bytes.size()));
    bytes.append(entry.data(), entry.size());
    bytes.push_back('\0');
    kind.push_back(entry_kind);
    return true;
  }
  const char* c_name(std::size_t i) const { return bytes.data() + start[i]; }
  std::string_view name(std::size_t i) const {
    const std::size_t end = i + 1 < start.size() ? start[i + 1] : bytes.size();
    return std::string_view(bytes.data() + start[i], end - start[i] - 1);
  }
};

enum class HostOpenMode {
  kRead,       // existing file, reading
  kCreate,     // writing; created when missing, emptied when it exists
  kReadWrite,  // existing file, reading and writing, positioned at its start
  kCreateNew,  // writing; created new: any existing entry, a link among them, gives 5
};

enum class HostStdHandle { kInput, kOutput, kError };

struct HostCalls {
  // Files and directories, by host path.
  int (*stat)(const std::string& path, HostStat* out);
  // The names of every entry of a directory except "." and "..", and what the directory
  // says of each, without a stat per entry; a failure to read the directory fails the
  // whole call with its code: a shorter list is never returned as complete. Leaves the
  // directory open in out->dir (closed with close).
  int (*list_names)(const std::string& path, HostNames* out);
  // The stat of entry i of a listing: 0, 2 when it is no entry (it went away, or it is a
  // link that leads nowhere), or the failure's code. Called from several threads at once:
  // it allocates nothing and never ends the run.
  int (*stat_at)(const HostNames& names, std::size_t i, HostStat* out);
  // Starts body(arg) on a thread of its own in *out: 0, 203 when memory ran out, or
  // another code when no thread can be started now.
  int (*start_thread)(std::thread* out, void (*body)(void*), void* arg);
  // How many processors this process may run on (at least 1).
  unsigned (*processors)();
  int (*open)(const std::string& path, HostOpenMode mode, HostHandle* out);
  // Reads up to `size` bytes; `*got` 0 means the end of the file.
  int (*read)(HostHandle handle, char* data, std::size_t size, std::size_t* got);
  // Writes all `size` bytes; a short write is 101.
  int (*write)(HostHandle handle, const char* data, std::size_t size);
  int (*seek)(HostHandle handle, std::uint64_t offset);
  int (*file_size)(HostHandle handle, std::uint64_t* size);
  int (*truncate)(HostHandle handle, std::uint64_t size);
  int (*sync)(HostHandle handle);
  int (*close)(HostHandle handle);
  int (*remove)(const std::string& path);
  // Never replaces an existing target (5). What it moved is on the disk when it returns
  // where the host can say so in the call itself (Windows); elsewhere sync_folder does it.
  int (*rename)(const std::string& from, const std::string& to);

  // What the save of a file needs where other runs and programs share its folder.
  // The entry itself, a link not followed (is_link set for it).
  int (*stat_entry)(const std::string& path, HostStat* out);
  // The stat of an open file.
  int (*stat_open)(HostHandle handle, HostStat* out);
  // An exclusive lock of the folder that saves take in turn, held in *out until it is
  // closed with close; the host releases it when the process ends, however it ends. Waits
  // a few seconds for another holder, then gives 33 (lock violation). 1 (invalid function)
  // when the folder cannot be locked at all (NFS, a file system without locks): that says
  // nothing of other holders.
  int (*lock_folder)(const std::string& folder, HostHandle* out);
  // Gives the open file the permissions of the file `from` (mode and group on POSIX, the
  // attributes on Windows); *owner_kept false when `from` belongs to another user, whose
  // ownership this process cannot give.
  int (*copy_mode)(const std::string& from, HostHandle to, bool* owner_kept);
  // Gives the open file the extended attributes of the file `from` (its access ACL among
  // them, on POSIX), and takes from it those that `from` does not carry (an ACL inherited
  // from the folder): 0 with *not_copied empty when the open file then carries what `from`
  // does; 0 with *not_copied the name of an attribute that the host would not let this
  // process give or take; or the host's code when they could not be read or written. Made
  // before copy_mode, which then sets the mode over what it gave.
  int (*copy_attributes)(const std::string& from, HostHandle to, std::string* not_copied);
  // Forces the folder's entries (the renames made in it) onto the disk.
  int (*sync_folder)(const std::string& folder);
  // Waits about `milliseconds` (a folder without locks: another run's save is waited for by
  // looking again).
  void (*pause)(unsigned milliseconds);

  // Where DOS paths start: the host path of a drive's root (3 for a drive the host does
  // not have), and of the process's current directory (3 when it was removed, or the
  // host's code when it cannot tell; nothing ever stands in for it).
  int (*drive_root)(char letter, std::string* root);
  int (*current_dir_host)(std::string* out);
  // The drive that this host's paths take in DOS form (DosPathOf of the services): "C:" for a host
  // without drives of its own, whose root is C:\, empty for one whose paths begin with theirs.
  std::string_view dos_drive;
  // The program's own path on the host; empty when the host cannot tell.
  std::string (*program_path_host)();
  // The command tail: the arguments as one text, before DOS splits it.
  std::string (*command_tail)();
  Date (*today)();

  HostHandle (*std_handle)(HostStdHandle which);
  // The diagnostic line for people (stderr); failures are ignored.
  void (*diagnostic)(std::string_view line);
  // The host's own words for the error of its last failed call ("Permission denied"),
  // when that failure gave the DOS code `code`; null otherwise. The failure is forgotten
  // either way, so that its words never stand for a later one. Allocates nothing.
  const char* (*error_text)(int code);
  // Ends the process; never returns (called through HostExit).
  void (*exit_process)(int status);
};

// The table in force. Tests may replace entries and put the defaults back afterwards.
HostCalls& Host();
// The backend's own table.
const HostCalls& DefaultHostCalls();

// Ends the process through the table's exit_process; aborts should that entry return.
[[noreturn]] void HostExit(int status);

// The start_thread of both backends: a std::thread.
int StartStdThread(std::thread* out, void (*body)(void*), void* arg);

// Backend start-up: records argc/argv, installs the Ctrl-C handler and ignores SIGPIPE.
void HostStartUp(int argc, char** argv);

// ---- Ctrl-C ----------------------------------------------------------------------------
//
// Recorded by the backend's Ctrl-C handler (a signal handler on POSIX, the console-event
// thread on Windows), read by the backends and the services.
//
// Inline, since the services check it at every statement: a load of each flag.
namespace ctrl_break_state {
// Written by the Ctrl-C handler and read by the main thread: a lock-free atomic serves both.
inline std::atomic<bool> recorded{false};
static_assert(std::atomic<bool>::is_always_lock_free);
inline bool terminating = false;
}  // namespace ctrl_break_state
inline bool CtrlBreakRecorded() { return ctrl_break_state::recorded.load(); }
inline void RecordCtrlBreak() { ctrl_break_state::recorded.store(true); }  // async-signal-safe
// True once the run has begun to end (set by the services' termination): from then on an
// interrupted host call is retried, since the run ends anyway.
inline bool Terminating() { return ctrl_break_state::terminating; }
inline void BeginTermination() { ctrl_break_state::terminating = true; }
// True when a recorded Ctrl-C should stop the host call that waits: recorded, and the run
// not ending yet.
inline bool CtrlBreakStops() { return CtrlBreakRecorded() && !Terminating(); }
// What ends the run for a recorded Ctrl-C (the services' Ctrl-C check, set at start-up);
// the Windows console thread calls it when the main thread waits in a host call. Does
// nothing while none is set.
void SetCtrlBreakAction(void (*action)());
void RunCtrlBreakAction();

}  // namespace host

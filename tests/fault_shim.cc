// Test build only: a shim over the host table that counts every host call that can fail,
// and makes one of them fail with a chosen DOS code. Linked into look_cat_faults, never
// into look_cat. Set from the environment before main runs:
//   LOOK_CAT_FAULT_AT=N     the Nth call (from 1) fails; 0 or unset: none fails
//   LOOK_CAT_FAULT_CODE=C   the DOS code it fails with (the host's own mapping of, say,
//                           ENOMEM is 203, of EIO on a write 160)
//   LOOK_CAT_FAULT_PERSIST=1  every later call of the same kind fails too (a disk that
//                           stays full, a folder that stays unreadable)
//   LOOK_CAT_FAULT_ALLOC_AT=N the Nth allocation through operator new finds no memory
//                           (with LOOK_CAT_FAULT_PERSIST, every later one too)
//   LOOK_CAT_FAULT_ROOM=N   a disk that takes only the first N bytes of each file the run
//                           creates or appends to (a save's file created new is not
//                           limited): a write past them writes what fits and fails with
//                           LOOK_CAT_FAULT_CODE, as a full disk does
//   LOOK_CAT_FAULT_LOG=path one line per host call, "N kind argument", the failed one
//                           marked with "!", and at the end "exit S calls N allocations M"
//   LOOK_CAT_FAULT_HOLD=kind  the call of that kind (the first, or the LOOK_CAT_FAULT_HOLD_AT
//                           th; "*": of any kind) waits before it runs: it makes the file
//                           GATE.held and waits until a file GATE appears (at most 30 s),
//   LOOK_CAT_FAULT_GATE=path  GATE being this path, so that a test acts at a chosen instant
//                           of the run (the user's editor while the save syncs, say)
//   LOOK_CAT_FAULT_HOLD2=kind, LOOK_CAT_FAULT_HOLD2_AT=N  a second call held as the first,
//                           at the gate GATE-2 (GATE-2.held), for a test that acts twice
//   LOOK_CAT_FAULT_KILL=kind  the call of that kind (the first, or the LOOK_CAT_FAULT_KILL_AT
//                           th) ends the process by SIGKILL before it runs, as a power cut
//                           or `kill -9` would: no exit hook, nothing flushed
//   LOOK_CAT_FAULT_NO_LOCKS=1  a folder that takes no lock at all, as on NFS: every
//                           lock_folder gives 1 (invalid function)
//   LOOK_CAT_FAULT_IDS_BY_NAME=1  file ids as FUSE gives them without use_ino (sshfs): the
//                           id of a file is numbered by its name too, so a file moved to
//                           another name (a rename, a link and unlink) has another id
// A failed call does nothing on the host: nothing is opened, written, renamed or closed.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dos/codes.h"
#include "host/host.h"

namespace {

struct FaultPlan {
  long at = 0;
  int code = 0;
  bool persist = false;
  const char* failed_kind = nullptr;
  std::FILE* log = nullptr;
  long calls = 0;
};

long g_allocations = 0;
long g_allocation_at = 0;

FaultPlan g_plan;
host::HostCalls g_real;

// LOOK_CAT_FAULT_ROOM: where each limited handle writes next (main thread only).
long g_room = -1;
std::map<host::HostHandle, std::uint64_t> g_limited;

// LOOK_CAT_FAULT_HOLD and HOLD2: the kind of call that waits, which one of its kind, and
// the gate.
struct Hold {
  const char* kind = nullptr;
  long at = 1;
  long seen = 0;
  std::string gate;
};
Hold g_holds[2];

bool FileThere(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

// LOOK_CAT_FAULT_KILL: the kind of call that kills the process, and which one of its kind.
const char* g_kill_kind = nullptr;
long g_kill_at = 1;
long g_kill_seen = 0;

void KillIfChosen(const char* kind) {
  if (g_kill_kind == nullptr || std::strcmp(kind, g_kill_kind) != 0) return;
  if (++g_kill_seen == g_kill_at) ::raise(SIGKILL);
}

// Called for every call counted: holds the ones chosen until the test opens their gates.
void HoldIfChosen(const char* kind) {
  for (Hold& hold : g_holds) {
    if (hold.kind == nullptr) continue;
    if (std::strcmp(hold.kind, "*") != 0 && std::strcmp(kind, hold.kind) != 0) continue;
    if (++hold.seen != hold.at) continue;
    if (std::FILE* held = std::fopen((hold.gate + ".held").c_str(), "wb"); held != nullptr) {
      std::fclose(held);
    }
    for (int waited = 0; waited < 30000 && !FileThere(hold.gate); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// Counts the call and says whether it is the one to fail. The entries of a large folder
// are examined on several threads: one at a time here.
std::mutex g_count_lock;
bool Fails(const char* kind, std::string_view argument) {
  const std::lock_guard<std::mutex> hold(g_count_lock);
  ++g_plan.calls;
  bool fails = g_plan.calls == g_plan.at;
  if (fails) {
    g_plan.failed_kind = kind;
  } else if (g_plan.persist && g_plan.failed_kind != nullptr) {
    fails = std::strcmp(kind, g_plan.failed_kind) == 0;
  }
  if (g_plan.log != nullptr) {
    std::fprintf(g_plan.log, "%ld %s%s %.*s\n", g_plan.calls, fails ? "!" : "", kind,
                 static_cast<int>(argument.size()), argument.data());
  }
  HoldIfChosen(kind);
  KillIfChosen(kind);
  return fails;
}

std::string HandleText(host::HostHandle handle) { return std::to_string(handle); }

// LOOK_CAT_FAULT_IDS_BY_NAME: every file id given out is mixed with the file's name (the
// last part of its path; for an open file, of the path it was opened by), the same way in
// every process, as FUSE numbers its nodes by path.
bool g_ids_by_name = false;
std::map<host::HostHandle, std::string> g_opened_as;

void RenumberByName(std::string_view path, host::HostStat* stat) {
  if (!g_ids_by_name || stat->file_id == 0) return;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::uint64_t mixed = 14695981039346656037ULL;
  for (const char c : name) mixed = (mixed ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  stat->file_id = (stat->file_id * 0x9E3779B97F4A7C15ULL) ^ mixed;
  if (stat->file_id == 0) stat->file_id = 1;
}

int Stat(const std::string& path, host::HostStat* out) {
  if (Fails("stat", path)) return g_plan.code;
  const int code = g_real.stat(path, out);
  if (code == 0) RenumberByName(path, out);
  return code;
}
int ListNames(const std::string& path, host::HostNames* out) {
  if (Fails("list_names", path)) {
    out->path = path;
    return g_plan.code;
  }
  return g_real.list_names(path, out);
}
int StatAt(const host::HostNames& names, std::size_t i, host::HostStat* out) {
  // Called on the threads of a large listing: nothing is allocated for the log line.
  if (Fails("stat_at", names.name(i))) return g_plan.code;
  const int code = g_real.stat_at(names, i, out);
  if (code == 0) RenumberByName(names.name(i), out);
  return code;
}
int Open(const std::string& path, host::HostOpenMode mode, host::HostHandle* out) {
  const char* kind = mode == host::HostOpenMode::kRead        ? "open_read"
                     : mode == host::HostOpenMode::kCreate    ? "open_create"
                     : mode == host::HostOpenMode::kCreateNew ? "open_new"
                                                              : "open_rw";
  if (Fails(kind, path)) return g_plan.code;
  const int code = g_real.open(path, mode, out);
  if (code == 0 && g_ids_by_name) g_opened_as[*out] = path;
  if (code == 0 && g_room >= 0 &&
      (mode == host::HostOpenMode::kCreate || mode == host::HostOpenMode::kReadWrite)) {
    g_limited[*out] = 0;
  }
  return code;
}
int Read(host::HostHandle handle, char* data, std::size_t size, std::size_t* got) {
  if (Fails("read", HandleText(handle))) {
    *got = 0;
    return g_plan.code;
  }
  return g_real.read(handle, data, size, got);
}
int Write(host::HostHandle handle, const char* data, std::size_t size) {
  if (Fails("write", HandleText(handle))) return g_plan.code;
  const auto limited = g_limited.find(handle);
  if (limited == g_limited.end()) return g_real.write(handle, data, size);
  const auto room = static_cast<std::uint64_t>(g_room);
  std::uint64_t& at = limited->second;
  const std::size_t fits =
      at >= room ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, room - at));
  if (fits > 0) {
    if (const int code = g_real.write(handle, data, fits); code != 0) return code;
    at += fits;
  }
  return fits == size ? 0 : g_plan.code;
}
int Seek(host::HostHandle handle, std::uint64_t offset) {
  if (Fails("seek", HandleText(handle))) return g_plan.code;
  const int code = g_real.seek(handle, offset);
  if (const auto limited = g_limited.find(handle); code == 0 && limited != g_limited.end()) {
    limited->second = offset;
  }
  return code;
}
int FileSize(host::HostHandle handle, std::uint64_t* size) {
  return Fails("file_size", HandleText(handle)) ? g_plan.code : g_real.file_size(handle, size);
}
int Truncate(host::HostHandle handle, std::uint64_t size) {
  return Fails("truncate", HandleText(handle)) ? g_plan.code : g_real.truncate(handle, size);
}
int Sync(host::HostHandle handle) {
  return Fails("sync", HandleText(handle)) ? g_plan.code : g_real.sync(handle);
}
int Close(host::HostHandle handle) {
  if (Fails("close", HandleText(handle))) return g_plan.code;
  g_limited.erase(handle);
  g_opened_as.erase(handle);
  return g_real.close(handle);
}
int Remove(const std::string& path) {
  return Fails("remove", path) ? g_plan.code : g_real.remove(path);
}
int Rename(const std::string& from, const std::string& to) {
  return Fails("rename", from + " " + to) ? g_plan.code : g_real.rename(from, to);
}
int StatEntry(const std::string& path, host::HostStat* out) {
  if (Fails("stat_entry", path)) return g_plan.code;
  const int code = g_real.stat_entry(path, out);
  if (code == 0) RenumberByName(path, out);
  return code;
}
int StatOpen(host::HostHandle handle, host::HostStat* out) {
  if (Fails("stat_open", HandleText(handle))) return g_plan.code;
  const int code = g_real.stat_open(handle, out);
  if (const auto opened = g_opened_as.find(handle); code == 0 && opened != g_opened_as.end()) {
    RenumberByName(opened->second, out);
  }
  return code;
}
bool g_no_locks = false;
int LockFolder(const std::string& folder, host::HostHandle* out) {
  if (Fails("lock_folder", folder)) return g_plan.code;
  return g_no_locks ? dos::kInvalidFunction : g_real.lock_folder(folder, out);
}
int CopyMode(const std::string& from, host::HostHandle to, bool* owner_kept) {
  return Fails("copy_mode", from) ? g_plan.code : g_real.copy_mode(from, to, owner_kept);
}
int CopyAttributes(const std::string& from, host::HostHandle to, std::string* not_copied) {
  return Fails("copy_attributes", from) ? g_plan.code
                                        : g_real.copy_attributes(from, to, not_copied);
}
int SyncFolder(const std::string& folder) {
  return Fails("sync_folder", folder) ? g_plan.code : g_real.sync_folder(folder);
}
int DriveRoot(char letter, std::string* root) {
  return Fails("drive_root", std::string(1, letter)) ? g_plan.code
                                                     : g_real.drive_root(letter, root);
}
int CurrentDirHost(std::string* out) {
  return Fails("current_dir_host", "") ? g_plan.code : g_real.current_dir_host(out);
}

void ExitProcess(int status) {
  if (g_plan.log != nullptr) {
    std::fprintf(g_plan.log, "exit %d calls %ld allocations %ld\n", status, g_plan.calls,
                 g_allocations);
    std::fclose(g_plan.log);
    g_plan.log = nullptr;
  }
  g_real.exit_process(status);
}

long Number(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

// Runs before main, so before dos::StartUp; the table is filled once, on first use, and
// start-up never refills it.
[[maybe_unused]] const bool g_installed = [] {
  g_plan.at = Number("LOOK_CAT_FAULT_AT");
  g_plan.code = static_cast<int>(Number("LOOK_CAT_FAULT_CODE"));
  g_plan.persist = Number("LOOK_CAT_FAULT_PERSIST") != 0;
  g_allocation_at = Number("LOOK_CAT_FAULT_ALLOC_AT");
  if (std::getenv("LOOK_CAT_FAULT_ROOM") != nullptr) g_room = Number("LOOK_CAT_FAULT_ROOM");
  if (const char* log = std::getenv("LOOK_CAT_FAULT_LOG"); log != nullptr && *log != '\0') {
    g_plan.log = std::fopen(log, "w");
  }
  // Nothing is allocated here unless a hold is asked for: allocations are counted from the
  // first one.
  const char* gate = std::getenv("LOOK_CAT_FAULT_GATE");
  const char* const kHoldNames[2][2] = {{"LOOK_CAT_FAULT_HOLD", "LOOK_CAT_FAULT_HOLD_AT"},
                                        {"LOOK_CAT_FAULT_HOLD2", "LOOK_CAT_FAULT_HOLD2_AT"}};
  for (int i = 0; i < 2; ++i) {
    const char* kind = std::getenv(kHoldNames[i][0]);
    if (kind == nullptr || *kind == '\0') continue;
    g_holds[i].kind = kind;
    if (const long at = Number(kHoldNames[i][1]); at > 0) g_holds[i].at = at;
    if (gate != nullptr) g_holds[i].gate = std::string(gate) + (i == 0 ? "" : "-2");
  }
  if (const char* kind = std::getenv("LOOK_CAT_FAULT_KILL"); kind != nullptr && *kind != '\0') {
    g_kill_kind = kind;
    if (const long at = Number("LOOK_CAT_FAULT_KILL_AT"); at > 0) g_kill_at = at;
  }
  g_ids_by_name = Number("LOOK_CAT_FAULT_IDS_BY_NAME") != 0;
  g_no_locks = Number("LOOK_CAT_FAULT_NO_LOCKS") != 0;
  g_real = host::Host();
  // Every host call by name, so that a call added to the table is not silently left to the
  // backend: g++ (-Wextra) refuses a table that leaves one out. The calls a service checks
  // are logged and may fail; the others (threads, the console and the standard error, the
  // program's own facts, a pause) are the backend's.
  host::Host() = host::HostCalls{
      .stat = Stat,
      .list_names = ListNames,
      .stat_at = StatAt,
      .start_thread = g_real.start_thread,
      .processors = g_real.processors,
      .open = Open,
      .read = Read,
      .write = Write,
      .seek = Seek,
      .file_size = FileSize,
      .truncate = Truncate,
      .sync = Sync,
      .close = Close,
      .remove = Remove,
      .rename = Rename,
      .stat_entry = StatEntry,
      .stat_open = StatOpen,
      .lock_folder = LockFolder,
      .copy_mode = CopyMode,
      .copy_attributes = CopyAttributes,
      .sync_folder = SyncFolder,
      .pause = g_real.pause,
      .drive_root = DriveRoot,
      .current_dir_host = CurrentDirHost,
      .dos_drive = g_real.dos_drive,
      .program_path_host = g_real.program_path_host,
      .command_tail = g_real.command_tail,
      .today = g_real.today,
      .std_handle = g_real.std_handle,
      .diagnostic = g_real.diagnostic,
      .error_text = g_real.error_text,
      .exit_process = ExitProcess,
  };
  return true;
}();

}  // namespace

// As the library's own operator new, except that the chosen allocation (and with
// LOOK_CAT_FAULT_PERSIST every later one) fails: the new handler is called, and the
// allocation tried again when it returns.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  ++g_allocations;
  const bool fails = g_allocation_at != 0 && (g_allocations == g_allocation_at ||
                                              (g_plan.persist && g_allocations > g_allocation_at));
  if (!fails) {
    if (void* block = std::malloc(size)) return block;
  }
  for (;;) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    if (void* block = std::malloc(size)) return block;
  }
}

// Never inlined: GCC 12 at -O2 would otherwise see the free() of a block that, as far as it
// can tell, came from operator new, and warn (-Wmismatched-new-delete) in every container
// of this file.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

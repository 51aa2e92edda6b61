/*
 * Implements the host-call table over a map of strings in memory, so that files can be created,
 * listed, read, written and renamed without a disk. The calls in the table are plain functions, so
 * they reach their state through one global pointer, which InstallMemoryHost sets and which must
 * be set before a file call runs. Path calls look a file up in the map; Open turns a path into a
 * numbered slot that shares the file's string, and the handle calls then work on that slot alone.
 * Failures come back as DOS codes, and a handle that is not open is also counted as misuse.
 */
#include "testing/memory_host.h"

#include <algorithm>

#include "host/host_rules.h"

namespace dos::testing {
namespace {

// Not owned: the installed host must outlive every call made through the table.
MemoryHost* g_host = nullptr;

constexpr std::string_view kRoot = "/";

constexpr host::HostPathForm kPathForm{"/", false};

std::string ParentOf(const std::string& path) { return host::HostFolderOf(path, kPathForm); }

// These two are the only folders, and no call here adds or removes one.
bool IsDir(const std::string& path) { return path == kRoot || path == kWorkDir; }

// Slot i answers to handle i + kFirstHandle, so handle 5 is slot 2. The lower bound is tested
// before the slot is read, because a smaller handle has no valid index.
MemoryHost::OpenFile* Handle(host::HostHandle handle) {
  const auto index = static_cast<std::size_t>(handle - MemoryHost::kFirstHandle);
  if (handle < MemoryHost::kFirstHandle || index >= g_host->handles.size() ||
      !g_host->handles[index]) {
    ++g_host->misuse;
    return nullptr;
  }
  return g_host->handles[index].get();
}

// A file of the memory host: a regular file, hidden by a dot name as on POSIX.
host::HostStat FileStat(std::string_view name, const std::string& data) {
  return host::StatOf({.hidden = host::IsDotName(name), .size = data.size()});
}

int Stat(const std::string& path, host::HostStat* out) {
  if (IsDir(path)) {
    *out = host::StatOf({.type = host::HostFileType::kDirectory});
    return 0;
  }
  const auto it = g_host->files.find(path);
  if (it == g_host->files.end()) return host::MissingEntryCode(path, kPathForm, IsDir);
  *out = FileStat(path.substr(path.rfind('/') + 1), *it->second);
  // The string's address serves as the file's identity. StatOpen reports the same one, and Rename
  // keeps it because the string itself moves to the new name.
  out->file_id = reinterpret_cast<std::uintptr_t>(it->second.get());
  return 0;
}

int ListEntries(const std::string& path, std::vector<host::HostDirEntry>* out) {
  out->clear();
  if (!IsDir(path)) return dos::kPathNotFound;
  // The work folder has no entry in the map, so the root's listing adds it by hand, with the
  // leading slash cut off.
  if (path == kRoot) {
    host::HostDirEntry work;
    work.name = std::string(kWorkDir).substr(1);
    work.stat = host::StatOf({.type = host::HostFileType::kDirectory});
    out->push_back(work);
  }
  for (const auto& [name, data] : g_host->files) {
    // The map holds full paths of both folders; only direct children of the one asked for are
    // listed.
    if (ParentOf(name) != path) continue;
    host::HostDirEntry entry;
    entry.name = name.substr(name.rfind('/') + 1);
    entry.stat = FileStat(entry.name, *data);
    out->push_back(std::move(entry));
  }
  return 0;
}

// The same entries with their stats, as a host that gives both at once.
int ListNames(const std::string& path, host::HostNames* out) {
  *out = host::HostNames{};
  out->path = path;
  std::vector<host::HostDirEntry> entries;
  if (const int code = ListEntries(path, &entries); code != 0) return code;
  for (const host::HostDirEntry& entry : entries) {
    if (!out->add(entry.name, host::KindOf(entry.stat))) return dos::kHeapOverflow;
    out->stat.push_back(entry.stat);
  }
  return 0;
}

// Looks the entry up again by its joined path, so a file removed since the listing is reported as
// missing.
int StatAt(const host::HostNames& names, std::size_t i, host::HostStat* out) {
  return Stat(host::JoinHostPath(names.path, names.name(i)), out);
}

int Open(const std::string& path, host::HostOpenMode mode, host::HostHandle* out) {
  if (IsDir(path)) return dos::kAccessDenied;
  // Checked before the lookup, so a missing folder gives "path not found" in every mode, not "file
  // not found".
  if (!IsDir(ParentOf(path))) return dos::kPathNotFound;
  auto it = g_host->files.find(path);
  const bool creates =
      mode == host::HostOpenMode::kCreate || mode == host::HostOpenMode::kCreateNew;
  if (it == g_host->files.end()) {
    if (!creates) return dos::kFileNotFound;
    it = g_host->files.emplace(path, std::make_shared<std::string>()).first;
  } else if (mode == host::HostOpenMode::kCreateNew) {
    return dos::kAccessDenied;
  } else if (mode == host::HostOpenMode::kCreate) {
    // Empties the shared string in place: handles already open on the file see it become empty
    // too.
    it->second->clear();
  }
  auto file = std::make_unique<MemoryHost::OpenFile>();
  file->data = it->second;
  auto& handles = g_host->handles;
  // The lowest closed slot is used again before the table grows. With 3 and 4 open, closing 3
  // makes the next Open return 3.
  auto free_slot = std::find(handles.begin(), handles.end(), nullptr);
  if (free_slot == handles.end()) free_slot = handles.insert(handles.end(), nullptr);
  *free_slot = std::move(file);
  *out = static_cast<host::HostHandle>(free_slot - handles.begin()) + MemoryHost::kFirstHandle;
  return 0;
}

int Read(host::HostHandle handle, char* data, std::size_t size, std::size_t* got) {
  *got = 0;
  MemoryHost::OpenFile* file = Handle(handle);
  if (file == nullptr) return dos::kGeneralFailure;
  const std::string& bytes = *file->data;
  // At or past the end nothing is read and the call still succeeds, so *got == 0 marks the end of
  // the file. With 10 bytes and the position at 8, a read of 4 gets 2.
  if (file->pos < bytes.size()) *got = std::min(size, bytes.size() - file->pos);
  std::copy_n(bytes.data() + file->pos, *got, data);
  file->pos += *got;
  return 0;
}

int Write(host::HostHandle handle, const char* data, std::size_t size) {
  // Must come before Handle, which would count the console's number as misuse since it lies below
  // kFirstHandle.
  if (handle == MemoryHost::kConsoleHandle) {
    g_host->console.append(data, size);
    return 0;
  }
  MemoryHost::OpenFile* file = Handle(handle);
  if (file == nullptr) return dos::kGeneralFailure;
  std::string& bytes = *file->data;
  // A write past the end fills the gap with zero bytes: 2 bytes held, position 5 and 3 written
  // give 8 bytes, of which 2 to 4 are zero.
  if (bytes.size() < file->pos + size) bytes.resize(file->pos + size);
  std::copy_n(data, size, bytes.data() + file->pos);
  file->pos += size;
  return 0;
}

int Seek(host::HostHandle handle, std::uint64_t offset) {
  MemoryHost::OpenFile* file = Handle(handle);
  if (file == nullptr) return dos::kGeneralFailure;
  file->pos = static_cast<std::size_t>(offset);
  return 0;
}

int FileSize(host::HostHandle handle, std::uint64_t* size) {
  MemoryHost::OpenFile* file = Handle(handle);
  if (file == nullptr) return dos::kGeneralFailure;
  *size = file->data->size();
  return 0;
}

int Truncate(host::HostHandle handle, std::uint64_t size) {
  MemoryHost::OpenFile* file = Handle(handle);
  if (file == nullptr) return dos::kGeneralFailure;
  // Growing pads with zero bytes. The handle's position stays where it was.
  file->data->resize(static_cast<std::size_t>(size));
  return 0;
}

int Sync(host::HostHandle handle) { return Handle(handle) == nullptr ? dos::kGeneralFailure : 0; }

int Close(host::HostHandle handle) {
  if (Handle(handle) == nullptr) return dos::kGeneralFailure;
  // The slot is emptied, not erased, so the other open handles keep their numbers.
  g_host->handles[static_cast<std::size_t>(handle - MemoryHost::kFirstHandle)].reset();
  return 0;
}

int Remove(const std::string& path) {
  if (IsDir(path)) return dos::kAccessDenied;
  // Only the name goes; an open handle still shares the string and can go on using it.
  return g_host->files.erase(path) == 1 ? 0 : dos::kFileNotFound;
}

int Rename(const std::string& from, const std::string& to) {
  const auto it = g_host->files.find(from);
  if (it == g_host->files.end()) return dos::kFileNotFound;
  // An existing target is never replaced, and renaming a file to its own name is refused as well.
  if (IsDir(to) || g_host->files.count(to) != 0) return dos::kAccessDenied;
  if (!IsDir(ParentOf(to))) return dos::kPathNotFound;
  // Taken before the erase, which invalidates the iterator.
  std::shared_ptr<std::string> data = it->second;
  g_host->files.erase(it);
  g_host->files.emplace(to, std::move(data));
  return 0;
}

// No links here: an entry is what it is.
int StatOpen(host::HostHandle handle, host::HostStat* out) {
  MemoryHost::OpenFile* file = Handle(handle);
  if (file == nullptr) return dos::kGeneralFailure;
  *out = host::HostStat{};
  out->is_regular = true;
  out->size = file->data->size();
  out->file_id = reinterpret_cast<std::uintptr_t>(file->data.get());
  return 0;
}

int DriveRoot(char letter, std::string* root) {
  if (letter != 'C' && letter != 'c') return dos::kPathNotFound;
  *root = kRoot;
  return 0;
}

int CurrentDirHost(std::string* out) {
  *out = kWorkDir;
  return 0;
}

host::HostHandle StdHandle(host::HostStdHandle which) {
  return which == host::HostStdHandle::kOutput ? MemoryHost::kConsoleHandle : -1;
}

[[noreturn]] void ExitProcess(int status) { throw ProcessExit{status}; }

}  // namespace

std::size_t MemoryHost::OpenHandles() const {
  return static_cast<std::size_t>(
      std::count_if(handles.begin(), handles.end(), [](const auto& h) { return h != nullptr; }));
}

const std::string* MemoryHost::File(const std::string& name) const {
  const auto it = files.find(std::string(kWorkDir) + "/" + name);
  return it == files.end() ? nullptr : it->second.get();
}

void MemoryHost::PutFile(const std::string& name, std::string contents) {
  // Puts a new string under the name, unlike a kCreate open: handles open on the old file keep the
  // old contents.
  files[std::string(kWorkDir) + "/" + name] = std::make_shared<std::string>(std::move(contents));
}

std::vector<std::string> MemoryHost::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : files) {
    // Leaves out files created directly under the root.
    if (ParentOf(entry.first) == kWorkDir)
      names.push_back(entry.first.substr(entry.first.rfind('/') + 1));
  }
  return names;
}

void InstallMemoryHost(MemoryHost* host) {
  // Emptying the host here lets one object be installed again for each run, with handle numbers
  // starting afresh.
  g_host = host;
  host->files.clear();
  host->handles.clear();
  host->console.clear();
  host->misuse = 0;
  // Threads, processors and the host's words for errors stay the backend's own.
  const host::HostCalls& backend = host::DefaultHostCalls();
  host::Host() = host::HostCalls{
      .stat = Stat,
      .list_names = ListNames,
      .stat_at = StatAt,
      .start_thread = backend.start_thread,
      .processors = backend.processors,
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
      .stat_entry = Stat,
      .stat_open = StatOpen,
      .lock_folder =
          [](const std::string& folder, host::HostHandle* out) {
            *out = -1;
            // Succeeds without taking a slot, so the -1 handed out is not a handle that Close
            // accepts.
            return IsDir(folder) ? 0 : dos::kPathNotFound;
          },
      .copy_mode =
          [](const std::string&, host::HostHandle, bool* owner_kept) {
            *owner_kept = true;
            return 0;
          },
      .copy_attributes =
          [](const std::string&, host::HostHandle, std::string* not_copied) {
            not_copied->clear();
            return 0;
          },
      .sync_folder = [](const std::string&) { return 0; },
      .pause = [](unsigned) {},
      .drive_root = DriveRoot,
      .current_dir_host = CurrentDirHost,
      .dos_drive = "C:",
      .program_path_host = [] { return std::string("/LOOK_CAT.EXE"); },
      .command_tail = [] { return std::string(); },
      .today =
          [] {
            // A fixed date keeps output that contains it the same from run to run.
            return dos::Date{2024, 1, 1};
          },
      .std_handle = StdHandle,
      .diagnostic = [](std::string_view) {},
      .error_text = backend.error_text,
      .exit_process = ExitProcess,
  };
}

}  // namespace dos::testing

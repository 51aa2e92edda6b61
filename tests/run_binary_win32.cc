// Windows variant: CreateProcessW and anonymous pipes. Under Wine, where a test program has
// no console to send Ctrl-C through, the child gets a real SIGINT from the host's own kill,
// which Wine hands to the child's console handler as Ctrl-C; the child's host process is
// the one whose working folder is the child's scratch folder.
#include "tests/run_binary_win32.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "testing/file_bytes.h"
#include "tests/run_binary.h"

namespace e2e {

namespace {

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "%s failed: Win32 error %lu\n", what, ::GetLastError());
  std::abort();
}

// The child processes still to be waited for, by process id.
std::map<long, HANDLE>& Processes() {
  static std::map<long, HANDLE> processes;
  return processes;
}

// Where each child was started, and from which file.
struct Started {
  std::filesystem::path dir;
  std::filesystem::path binary;
};
std::map<long, Started>& StartedChildren() {
  static std::map<long, Started> started;
  return started;
}

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring* line, const std::wstring& arg) {
  if (!line->empty()) *line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, L'\\');
  *line += L'"';
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

HANDLE Inheritable(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

HANDLE OpenForChild(const std::wstring& path, DWORD access, DWORD disposition) {
  return Inheritable(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

DWORD PendingBytes(int fd) {
  DWORD bytes = 0;
  if (fd < 0) return 0;
  const HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &bytes, nullptr)) return 0;
  return bytes;
}

std::uint64_t CpuTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](FILETIME t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The host's own path of a Windows path, through Wine's kernel32; empty elsewhere.
std::string UnixPathOf(const std::filesystem::path& path) {
  using Convert = char* (*)(const wchar_t*);
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return {};
  const auto convert =
      reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(  // any function pointer type
          ::GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (convert == nullptr) return {};
  char* unix_path = convert(path.wstring().c_str());
  if (unix_path == nullptr) return {};
  std::string text = unix_path;
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  return text;
}

// A text as one word of the host's shell.
std::wstring ShellWord(const std::string& text) {
  std::wstring word = L"'";
  for (wchar_t c : Widen(text)) {
    if (c == L'\'') {
      word += L"'\\''";
    } else {
      word += c;
    }
  }
  return word + L"'";
}

// Runs a command of the host's shell (Wine starts host programs too, but cannot wait for
// them): the command's last act is to write its status into `done`, which is waited for.
bool RunHostShell(const std::wstring& script, const std::filesystem::path& done) {
  using namespace std::chrono_literals;
  std::filesystem::remove(done);
  const std::string unix_done = UnixPathOf(done.parent_path()) + "/" + done.filename().string();
  std::wstring line = L"/bin/sh";
  AppendQuoted(&line, L"-c");
  AppendQuoted(&line, L"(" + script + L"); echo $? > " + ShellWord(unix_done));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return false;
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string status;
  while (std::chrono::steady_clock::now() < deadline) {
    status = dos::testing::ReadBytes(done);
    if (status.ends_with('\n')) break;
    std::this_thread::sleep_for(20ms);
  }
  std::filesystem::remove(done);
  return status == "0\n";
}

// A file of its own for each child's standard error, beside the folder, so that children
// started at once in one folder (under several spellings of it) keep theirs apart; for a
// folder that is a drive's root, in the temporary folder.
std::filesystem::path StderrPathFor(const std::filesystem::path& dir) {
  static long count = 0;
  const std::wstring tag = L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                           std::to_wstring(++count) + L".stderr";
  std::filesystem::path base = dir;
  if (!base.has_filename()) base = base.parent_path();
  if (base.has_filename() && base != base.root_path()) return base.wstring() + tag;
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp, n) + L"look_cat_e2e" + tag;
}

}  // namespace

// A full pipe cannot be made without blocking here (HostCanFillPipes): such a standard
// error is left closed.
Child Start(const std::filesystem::path& binary, const std::filesystem::path& dir,
            const std::vector<std::string>& args, StdoutMode mode, StderrMode err_mode) {
  Child child;
  child.err_path = StderrPathFor(dir);
  const HANDLE in = OpenForChild(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE err = nullptr;
  if (err_mode == StderrMode::kCapture) {
    err = OpenForChild(child.err_path.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  }
  if (in == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) Die("opening the child's files");
  HANDLE out = nullptr;
  HANDLE reader = nullptr;
  switch (mode) {
    case StdoutMode::kCapture:
    case StdoutMode::kBrokenPipe:
      if (!::CreatePipe(&reader, &out, nullptr, 0)) Die("CreatePipe");
      Inheritable(out);
      if (mode == StdoutMode::kBrokenPipe) {
        ::CloseHandle(reader);  // the reader is gone before the child writes anything
        reader = nullptr;
      }
      break;
    case StdoutMode::kDevFull:
      out = OpenForChild(Widen(FullDevicePath()), GENERIC_WRITE, OPEN_EXISTING);
      if (out == INVALID_HANDLE_VALUE) Die("opening the full device");
      break;
    case StdoutMode::kClosed:
      break;  // no standard output at all
  }

  std::wstring line;
  AppendQuoted(&line, binary.wstring());
  for (const std::string& arg : args) AppendQuoted(&line, Widen(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(binary.wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, dir.wstring().c_str(), &startup,
                        &info)) {
    Die("CreateProcessW");
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(in);
  if (err != nullptr) ::CloseHandle(err);
  if (out != nullptr) ::CloseHandle(out);
  child.pid = static_cast<long>(info.dwProcessId);
  Processes()[child.pid] = info.hProcess;
  StartedChildren()[child.pid] = Started{dir, binary};
  if (reader != nullptr) {
    child.out_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(reader), _O_RDONLY | _O_BINARY);
  }
  return child;
}

// This runner gives a child nothing more (HostCanBindToOneProcessor is false, and the fault
// and memory cases are POSIX only): a setup that asks for more is a case that should not
// run here.
Child Start(const std::filesystem::path& binary, const std::filesystem::path& dir,
            const std::vector<std::string>& args, StdoutMode mode, const ChildSetup& setup,
            StderrMode err_mode) {
  if (!setup.env.empty() || setup.address_space != 0 || setup.one_processor) {
    std::fprintf(stderr, "a child's environment, limit or processor is not set on this host\n");
    std::abort();
  }
  return Start(binary, dir, args, mode, err_mode);
}

RunResult Finish(Child& child) {
  RunResult result;
  if (child.out_fd >= 0) {
    const HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(child.out_fd));
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) {
      result.out.append(block, got);
    }
    ::_close(child.out_fd);
    child.out_fd = -1;
  }
  const HANDLE process = Processes()[child.pid];
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(process, &code)) result.exit_code = static_cast<int>(code);
  ::CloseHandle(process);
  Processes().erase(child.pid);
  StartedChildren().erase(child.pid);
  result.err = dos::testing::ReadBytes(child.err_path);
  std::filesystem::remove(child.err_path);
  return result;
}

// The host does not tell a sleeping child from one that has yet to start, so a child
// counts as blocked only once its output pipe holds bytes and neither they nor its
// processor time change over several looks.
bool WaitUntilBlocked(const Child& child) {
  using namespace std::chrono_literals;
  const HANDLE process = Processes()[child.pid];
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int calm_looks = 0;
  DWORD last_bytes = 0;
  std::uint64_t last_time = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return false;
    const DWORD bytes = PendingBytes(child.out_fd);
    const std::uint64_t time = CpuTime(process);
    calm_looks = (bytes > 0 && bytes == last_bytes && time == last_time) ? calm_looks + 1 : 0;
    if (calm_looks >= 5) return true;
    last_bytes = bytes;
    last_time = time;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void Interrupt(const Child& child) {
  // A console shared with the child carries Ctrl-Break to its process group.
  if (::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(child.pid))) return;
  const Started& started = StartedChildren()[child.pid];
  const std::string dir = UnixPathOf(started.dir);
  if (!UnderWine() || dir.empty()) Die("GenerateConsoleCtrlEvent");
  // The host keeps at most 15 characters of a process's name.
  const std::string name = started.binary.filename().string().substr(0, 15);
  const std::wstring script =
      L"for p in /proc/[0-9]*; do "
      L"if [ $p/cwd -ef " +
      ShellWord(dir) + L" ] && [ \"$(cat $p/comm 2>/dev/null)\" = " + ShellWord(name) +
      L" ]; then kill -INT ${p#/proc/}; exit; fi; done 2>/dev/null; exit 1";
  if (!RunHostShell(script, started.dir.wstring() + L".kill")) {
    Die("sending SIGINT through the host");
  }
}

bool WaitUntilEnded(const Child& child) {
  return ::WaitForSingleObject(Processes()[child.pid], 10000) == WAIT_OBJECT_0;
}

bool SetModifiedTime(const std::filesystem::path& path, std::int64_t seconds) {
  // FILETIME counts 100 ns from 1601-01-01.
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + 11644473600) * 10000000u;
  const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool set = ::SetFileTime(file, nullptr, nullptr, &time) != 0;
  ::CloseHandle(file);
  return set;
}

void MakeFifo(const std::filesystem::path& path) {
  std::fprintf(stderr, "no FIFO on this host: %s\n", path.string().c_str());
  std::abort();
}

long OpenFifoReader(const std::filesystem::path& path) {
  MakeFifo(path);
  return -1;
}

std::string ReadFifo(long) { return {}; }

void MakeSocket(const std::filesystem::path& path) {
  std::fprintf(stderr, "no socket files on this host: %s\n", path.string().c_str());
  std::abort();
}

std::vector<std::string> CommandWords(const std::filesystem::path& binary) {
  return {binary.string()};
}

bool RunsUnderEmulator() { return false; }

bool HostHasFifos() { return false; }

int HoldFolderLock(const std::filesystem::path&) { return -1; }
void ReleaseFolderLock(int) {}

bool HostCanFillPipes() { return false; }

bool HostCanBindToOneProcessor() { return false; }

bool HostNamesAreBytes() { return false; }

// The suite runs under Wine, where each file a case makes takes a hundred times longer than
// on the build host: a folder stays below the listing's larger counts, which the POSIX
// build and the naming's own cases (in memory) reach.
std::size_t LargestScratchFolder() { return 9000; }

// The backend hands long paths to the host in their \\?\ form.
bool HostLimitsPathLength() { return false; }

void CloseErrorPipe(Child& child) { child.err_fd = -1; }

std::string FullDevicePath() {
  // Wine shows the host's root as drive Z:, and its full device with it.
  if (!UnderWine()) return {};
  const HANDLE full = ::CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (full == INVALID_HANDLE_VALUE) return {};
  ::CloseHandle(full);
  return "Z:\\dev\\full";
}

std::string DosPathOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  std::string text(utf8.begin(), utf8.end());
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

namespace {

// Under Wine, the link in the prefix through which the drive's files are found: beside
// that of drive C:. Empty elsewhere.
std::string DriveLink(wchar_t letter) {
  const std::string unix_c = UnderWine() ? UnixPathOf(L"C:\\") : std::string();
  if (!unix_c.ends_with("/c:/")) return {};
  return unix_c.substr(0, unix_c.size() - 3) + static_cast<char>(letter - L'A' + 'a') + ":";
}

}  // namespace

wchar_t MapDrive(const std::filesystem::path& folder) {
  const std::string unix_folder = UnderWine() ? UnixPathOf(folder) : std::string();
  if (UnderWine() && (unix_folder.empty() || DriveLink(L'C').empty())) return 0;
  const DWORD drives = ::GetLogicalDrives();
  for (wchar_t letter = L'Y'; letter > L'D'; --letter) {  // D: stays free: tests ask for it
    const std::wstring drive = {letter, L':'};
    wchar_t target[MAX_PATH];
    if ((drives & (1u << (letter - L'A'))) != 0 ||
        ::QueryDosDeviceW(drive.c_str(), target, MAX_PATH) != 0 ||
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      continue;
    }
    if (UnderWine()) {
      // Wine finds a drive's files through its link in the prefix, and lists its drives from
      // the definitions that DefineDosDevice makes: a drive needs both.
      const std::string link = DriveLink(letter);
      const std::wstring script = L"[ ! -e " + ShellWord(link) + L" ] && ln -s " +
                                  ShellWord(unix_folder) + L" " + ShellWord(link);
      if (!RunHostShell(script, folder.wstring() + L".map")) continue;
    }
    if (!::DefineDosDeviceW(0, drive.c_str(), folder.wstring().c_str())) {
      UnmapDrive(letter);
      continue;
    }
    const DWORD attributes = ::GetFileAttributesW((drive + L"\\").c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return letter;
    }
    UnmapDrive(letter);
    return 0;
  }
  return 0;
}

void UnmapDrive(wchar_t letter) {
  const std::wstring drive = {letter, L':'};
  ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
  const std::string link = DriveLink(letter);
  if (link.empty()) return;
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  RunHostShell(L"[ -L " + ShellWord(link) + L" ] && rm " + ShellWord(link),
               std::wstring(temp, n) + L"look_cat_e2e-unmap-" + std::wstring(1, letter));
}

}  // namespace e2e

// The Win32 backend of the host calls. Drives, the current directory and the program path
// are the host's own; every Win32 error number is turned into a DOS code by MapError alone.
//
// Only the wide (W) forms of the API are called: host names are UTF-16, and the ANSI forms
// would pass them through the process code page, where a long name with characters outside
// it comes back as '?' and can be neither listed nor opened. Texts cross this file in UTF-8,
// as on POSIX, so DOS names are made from the same bytes on every host. The host's own
// short (8.3) names are never used: the host-neutral code makes DOS names from long names.
#include "host/host_win32.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/host_rules.h"

namespace host {
namespace win32 {

namespace {

constexpr DWORD kErrorDiskQuotaExceeded = 1295;  // not in every SDK's winerror.h

std::wstring_view LastComponent(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

bool IsDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

// A classic path whose last component Win32 takes for a device, made the "\\?\" form of
// the file of that name. The component loses its trailing dots and blanks as Win32 drops
// them from a classic path, so that it names the entry a classic path would name; the
// folder before it is made absolute when it is not. False, and the path left as it is,
// where the host maps no device names (a UNC path) or cannot make the folder absolute.
bool AsFileNotDevice(std::wstring* wide) {
  const std::wstring_view name = LastComponent(*wide);
  std::wstring folder(wide->substr(0, wide->size() - name.size()));
  std::wstring file(name);
  while (!file.empty() && (file.back() == L'.' || file.back() == L' ')) file.pop_back();
  if (!IsDriveAbsolute(folder)) {
    if (folder.starts_with(L"\\\\") || folder.starts_with(L"//")) return false;
    const std::wstring relative = folder.empty() ? L"." : folder;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = ::GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()),
                                         full.data(), nullptr);
      if (n == 0) return false;
      if (n < full.size()) {
        full.resize(n);
        break;
      }
      full.resize(n);
    }
    if (full.starts_with(L"\\\\?\\")) full.erase(0, 4);
    if (!IsDriveAbsolute(full)) return false;
    folder = std::move(full);
  }
  for (wchar_t& c : folder) c = c == L'/' ? L'\\' : c;
  if (!folder.ends_with(L'\\')) folder += L'\\';
  *wide = L"\\\\?\\" + folder + file;
  return true;
}

}  // namespace

bool NamedAsDevice(std::wstring_view name) {
  // Win32 drops trailing dots and blanks, then looks at the name before its extension (or
  // a stream), without the blanks at its end. CONIN$ and CONOUT$ are the console's halves.
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.remove_suffix(1);
  name = name.substr(0, name.find_first_of(L".:"));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  const auto is = [&](std::wstring_view device) {
    return ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), device.data(),
                                  static_cast<int>(device.size()), TRUE) == CSTR_EQUAL;
  };
  if (is(L"AUX") || is(L"CON") || is(L"NUL") || is(L"PRN") || is(L"CONIN$") || is(L"CONOUT$")) {
    return true;
  }
  // COM1 to COM9 and LPT1 to LPT9; newer hosts take the superscript digits one to three
  // for digits as well.
  if (name.size() != 4) return false;
  const wchar_t digit = name[3];
  const bool numbered = (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' ||
                        digit == L'\u00B2' || digit == L'\u00B3';
  name.remove_suffix(1);
  return numbered && (is(L"COM") || is(L"LPT"));
}

namespace {

// Why the last HostPath of this thread gave false, for Untranslatable.
thread_local DWORD t_path_refused = ERROR_NO_UNICODE_TRANSLATION;

// A colon in the last component, after the drive part: Win32 takes "COM1:" for the device
// and "r.txt:x" for a stream of r.txt, and no file of such a name can be made, so that no
// such name is a file. (A folder on the way may hold one under Wine, whose Unix side has
// "dosdevices/c:".)
bool HasColonInName(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) path.remove_prefix(4);
  if (path.size() >= 2 && path[1] == L':') path.remove_prefix(2);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring_view::npos) path.remove_prefix(slash + 1);
  return path.find(L':') != std::wstring_view::npos;
}

}  // namespace

// The wide form of a host path. The "\\?\" form, which takes no "/" and no relative part
// (the path lookup has removed "." and ".."), is given to paths longer than the host's
// classic limit, and to a name that Win32 would take for a device (AUX, COM1, LPT1.TXT ...):
// for this tool those are files, as on every other host. A name with a colon (after the
// drive part) is none the host can hold: false, as the host would refuse it
// (ERROR_INVALID_NAME).
bool HostPath(const std::string& path, std::wstring* wide) {
  t_path_refused = ERROR_NO_UNICODE_TRANSLATION;
  if (!ToWide(path, wide)) return false;
  if (HasColonInName(*wide)) {
    t_path_refused = ERROR_INVALID_NAME;
    return false;
  }
  if (wide->starts_with(L"\\\\?\\") || wide->starts_with(L"\\\\.\\")) return true;
  if (NamedAsDevice(LastComponent(*wide)) && AsFileNotDevice(wide)) return true;
  constexpr std::size_t kClassicLimit = MAX_PATH - 12;  // room for a directory's 8.3 entry
  if (wide->size() >= kClassicLimit && IsDriveAbsolute(*wide)) {
    for (wchar_t& c : *wide) c = c == L'/' ? L'\\' : c;
    wide->insert(0, L"\\\\?\\");
  }
  return true;
}

namespace {

constexpr HostPathForm kPathForm{"\\/", true};

bool FolderExists(const std::string& path) {
  std::wstring wide;
  if (!HostPath(path, &wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int CodeOf(std::uint32_t error, Direction direction, const std::string& path) {
  switch (error) {
    // A name that is no WTF-8 names nothing on this host: missing, as a name that is not
    // there (3 when its folder cannot be there either).
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_UNICODE_TRANSLATION:
      return MissingEntryCode(path, kPathForm, FolderExists);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:
      return kPathNotFound;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kHeapOverflow;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING:
      return kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return kDiskWriteError;
    // Win32 keeps DOS's critical-error numbers: 19 (write-protected) to 31 (general
    // failure) are the device errors 0 to 12.
    case ERROR_WRITE_PROTECT:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_NOT_DOS_DISK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_OUT_OF_PAPER:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
      return kDeviceErrorBase + static_cast<int>(error - ERROR_WRITE_PROTECT);
    case ERROR_DEV_NOT_EXIST:
      return kDriveNotReady;
    case ERROR_IO_DEVICE:
      return DeviceFaultCode(direction);
    // A reader that went away.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return kWriteFault;
    case ERROR_INVALID_HANDLE:
      return NotOpenCode(direction);
    // The wait for a lock ran out: another process holds it.
    case WAIT_TIMEOUT:
      return kLockViolation;
    default:
      return kGeneralFailure;
  }
}

}  // namespace

int MapError(std::uint32_t error, Direction direction, const std::string& path) {
  return RecordHostError(error, CodeOf(error, direction, path));
}

// The host's message in fixed storage, without its closing period and line end.
const char* HostErrorText(int code) {
  std::int64_t error = 0;
  if (!TakeHostError(code, &error)) return nullptr;
  static char text[256];
  DWORD size = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  while (size > 0 && (text[size - 1] == '\r' || text[size - 1] == '\n' || text[size - 1] == '.' ||
                      text[size - 1] == ' ')) {
    --size;
  }
  text[size] = '\0';
  return size > 0 ? text : nullptr;
}

std::wstring_view CommandTailOf(std::wstring_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line.front() == L'"') {
    end = command_line.find(L'"', 1);
    end = end == std::wstring_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

// WTF-8 is UTF-8 in which a surrogate that is not half of a pair is encoded on its own,
// as the three bytes its code point would have: every UTF-16 name has one, and it comes
// back as the same UTF-16. A pair is always one four-byte sequence, so two texts never
// stand for one name.
bool ToWide(std::string_view utf8, std::wstring* wide) {
  wide->clear();
  wide->reserve(utf8.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < utf8.size() && (byte(i) & 0xC0) == 0x80;
  };
  bool after_high_surrogate = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      code = lead & 0x1F;
      lowest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      code = lead & 0x0F;
      lowest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      code = lead & 0x07;
      lowest = 0x10000;
    } else {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (!continuation(i + k)) return false;
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF) return false;
    const bool high = code >= 0xD800 && code < 0xDC00;
    const bool low = code >= 0xDC00 && code < 0xE000;
    // A high and a low surrogate side by side are a pair, which has its own form.
    if (low && after_high_surrogate) return false;
    after_high_surrogate = high;
    if (code >= 0x10000) {
      code -= 0x10000;
      wide->push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
      wide->push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
    } else {
      wide->push_back(static_cast<wchar_t>(code));
    }
    i += length;
  }
  return true;
}

std::string ToUtf8(std::wstring_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t code = static_cast<char16_t>(wide[i]);
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < wide.size()) {
      const char32_t next = static_cast<char16_t>(wide[i + 1]);
      if (next >= 0xDC00 && next < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    if (code < 0x80) {
      utf8.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | code >> 6));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | code >> 12));
      utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | code >> 18));
      utf8.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace win32

namespace {

using win32::HostPath;
using win32::MapError;

std::wstring g_command_tail;

// Ctrl-C while the main thread waits in a host call that does not return by itself (a
// write to a pipe that nobody reads). A console handler cannot interrupt that call, so
// the handler's thread ends the run in its place; the main thread, should its call return
// meanwhile, waits for the end of the process instead of running on.
enum BlockState : int { kRunning, kInHostCall, kTakenOver };
std::atomic<int> g_block_state{kRunning};
DWORD g_main_thread_id = 0;

// Runs one host call of the main thread that may wait for others.
template <typename Call>
BOOL WaitingCall(Call call) {
  if (::GetCurrentThreadId() != g_main_thread_id) return call();
  g_block_state.store(kInHostCall);
  const BOOL result = call();
  const DWORD error = ::GetLastError();
  for (int state = kInHostCall; !g_block_state.compare_exchange_strong(state, kRunning);
       state = kInHostCall) {
    ::Sleep(50);  // taken over: the handler's thread is ending the run
  }
  ::SetLastError(error);
  return result;
}

std::string Utf8(std::wstring_view wide) { return win32::ToUtf8(wide); }

// What every call gives for a path that is no WTF-8: the host is never asked.
int Untranslatable(Direction direction, const std::string& path) {
  return MapError(win32::t_path_refused, direction, path);
}

int Fail(Direction direction, const std::string& path = {}) {
  return MapError(::GetLastError(), direction, path);
}

HostStat StatOf(DWORD attributes, std::uint64_t size) {
  HostFacts facts;
  facts.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HostFileType::kDirectory
               : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? HostFileType::kOther
                                                            : HostFileType::kRegular;
  facts.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  facts.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  facts.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  facts.size = size;
  return host::StatOf(facts);
}

std::uint64_t Combine(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::int64_t TimeOf(const FILETIME& time) {
  return static_cast<std::int64_t>(Combine(time.dwHighDateTime, time.dwLowDateTime));
}

// The stat of an open handle, with the entry's identity (volume and file index) and its
// change time, which moves with every change of the file, a write whose modification time
// was put back too. A file system that keeps no change time leaves it 0.
bool InfoStat(HANDLE handle, HostStat* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info) == 0) return false;
  *out = StatOf(info.dwFileAttributes, Combine(info.nFileSizeHigh, info.nFileSizeLow));
  out->device = info.dwVolumeSerialNumber;
  out->file_id = Combine(info.nFileIndexHigh, info.nFileIndexLow);
  out->modified = TimeOf(info.ftLastWriteTime);
  out->links = info.nNumberOfLinks;
  FILE_BASIC_INFO basic;
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    out->changed = basic.ChangeTime.QuadPart;
  }
  return true;
}

// A symbolic link or junction stands for what it leads to: 0, 2 when that is nothing (a
// target that is missing, or a loop), or the code of a target that cannot be examined,
// which says nothing of whether it is there.
int FollowLink(const std::wstring& path, HostStat* out) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_CANT_RESOLVE_FILENAME) {
      return kFileNotFound;
    }
    return MapError(error, Direction::kOther);
  }
  const bool ok = InfoStat(handle, out);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  return ok ? 0 : MapError(error, Direction::kOther);
}

// The host finds a file under its own short name as well ("LONGFI~1.TXT") and drops
// trailing dots and blanks; the DOS rules decide those names here, so the last component
// asked for (`asked`, the host path as it was given) counts only when it is the entry's
// long name, in any letter case.
bool NamedByLongName(const std::wstring& path, const std::wstring& asked) {
  const std::wstring_view name = win32::LastComponent(asked);
  if (name.empty() || name == L"." || name == L".." ||
      name.find_first_of(L"*?") != std::wstring_view::npos) {
    return true;
  }
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return true;  // a root, or no entry to compare with
  ::FindClose(find);
  return ::CompareStringOrdinal(data.cFileName, -1, name.data(), static_cast<int>(name.size()),
                                TRUE) == CSTR_EQUAL;
}

// What the host says of an entry that has no file attributes, as a device: it is one
// when it can be opened at all.
bool DeviceStat(const std::wstring& path, HostStat* out) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(handle);
  ::CloseHandle(handle);
  if (type == FILE_TYPE_DISK) return false;
  *out = StatOf(FILE_ATTRIBUTE_DEVICE, 0);
  return true;
}

int WinStat(const std::string& path, HostStat* out) {
  std::wstring asked;
  std::wstring wide;
  if (!HostPath(path, &wide) || !win32::ToWide(path, &asked)) {
    return Untranslatable(Direction::kOther, path);
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = ::GetLastError();
    // Wine has no attributes for the host's devices (ERROR_INVALID_PARAMETER).
    if (error == ERROR_INVALID_PARAMETER && DeviceStat(wide, out)) return 0;
    return MapError(error, Direction::kOther, path);
  }
  if (!NamedByLongName(wide, asked)) return kFileNotFound;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return FollowLink(wide, out);
  }
  *out = StatOf(data.dwFileAttributes, Combine(data.nFileSizeHigh, data.nFileSizeLow));
  out->modified = TimeOf(data.ftLastWriteTime);
  return 0;
}

// The entry itself: a link or junction is opened as a link, never followed.
int WinStatEntry(const std::string& path, HostStat* out) {
  std::wstring wide;
  if (!HostPath(path, &wide)) return Untranslatable(Direction::kOther, path);
  const HANDLE handle = ::CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Fail(Direction::kOther, path);
  const bool ok = InfoStat(handle, out);
  const int code = ok ? 0 : Fail(Direction::kOther, path);
  ::CloseHandle(handle);
  if (ok) out->is_link = (::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return code;
}

int WinStatOpen(HostHandle handle, HostStat* out) {
  return InfoStat(reinterpret_cast<HANDLE>(handle), out) ? 0 : Fail(Direction::kOther);
}

}  // namespace

namespace win32 {

// The mutex of the save's lock is named after the folder's identity, the volume's serial
// number and the folder's file id, as a handle to the folder itself tells them: every
// spelling of one folder (another letter case, a drive letter made with subst, a UNC path,
// a link or junction on the way) has the one name. FileIdInfo gives the 128-bit id of file
// systems whose ids do not fit 64 bits (ReFS); where the host has no FileIdInfo, the 64-bit
// file index of the same folder is the same number.
int FolderLockName(const std::string& folder, std::wstring* name) {
  std::wstring wide;
  if (!HostPath(folder, &wide)) return kPathNotFound;
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Fail(Direction::kOther, folder);
  BY_HANDLE_FILE_INFORMATION info;
  const bool told = ::GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = ::GetLastError();
  std::uint64_t id_high = 0;
  std::uint64_t id_low = told ? Combine(info.nFileIndexHigh, info.nFileIndexLow) : 0;
  FILE_ID_INFO id_info;
  if (told && ::GetFileInformationByHandleEx(handle, FileIdInfo, &id_info, sizeof id_info)) {
    static_assert(sizeof id_info.FileId.Identifier == 2 * sizeof(std::uint64_t));
    std::memcpy(&id_low, id_info.FileId.Identifier, sizeof id_low);
    std::memcpy(&id_high, id_info.FileId.Identifier + sizeof id_low, sizeof id_high);
  }
  ::CloseHandle(handle);
  // A file system that tells no identity of its folders cannot lock them: a lock named by
  // the spelling would exclude nothing that another spelling saves.
  if (!told) return RecordHostError(error, kInvalidFunction);
  if (info.dwVolumeSerialNumber == 0 && id_low == 0 && id_high == 0) {
    return RecordHostError(ERROR_NOT_SUPPORTED, kInvalidFunction);
  }
  const auto hex = [&](std::uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
      *name += L"0123456789abcdef"[(value >> shift) & 15];
    }
  };
  *name = L"Global\\look_cat.save.";
  hex(info.dwVolumeSerialNumber, 8);
  *name += L'.';
  hex(id_high, 16);
  hex(id_low, 16);
  return 0;
}

}  // namespace win32

namespace {

// The lock that this process holds, released when it is closed: a mutex closed without
// that stays owned until the thread ends, and another run would wait for this one's end.
std::atomic<HANDLE> g_held_lock{nullptr};

// A directory cannot be locked as a file is, and a lock file would be one more file in the
// user's folder: the lock is a mutex named after the folder, which the host releases, as
// abandoned, when the process that holds it ends.
int WinLockFolder(const std::string& folder, HostHandle* out) {
  std::wstring name;
  if (const int code = win32::FolderLockName(folder, &name); code != 0) return code;
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return Fail(Direction::kOther, folder);
  const DWORD waited = ::WaitForSingleObject(mutex, 3000);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    g_held_lock.store(mutex);
    *out = reinterpret_cast<HostHandle>(mutex);
    return 0;
  }
  const int code =
      MapError(waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : ::GetLastError(), Direction::kOther, folder);
  ::CloseHandle(mutex);
  return code;
}

// The file's security comes from its folder, as for any file the user makes there; the
// attributes are copy_mode's.
int WinCopyAttributes(const std::string&, HostHandle, std::string* not_copied) {
  not_copied->clear();
  return 0;
}

// The attributes that a user sets on a file: read-only, hidden, system, archive.
int WinCopyMode(const std::string& from, HostHandle to, bool* owner_kept) {
  std::wstring wide;
  if (!HostPath(from, &wide)) return Untranslatable(Direction::kOther, from);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(Direction::kOther, from);
  *owner_kept = true;
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE;
  FILE_BASIC_INFO info{};
  info.FileAttributes = (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(reinterpret_cast<HANDLE>(to), FileBasicInfo, &info,
                                    sizeof info)) {
    return Fail(Direction::kWrite);
  }
  return 0;
}

// The renames are written through in the call itself (MOVEFILE_WRITE_THROUGH); a folder
// has nothing more to force out here.
int WinSyncFolder(const std::string& /*folder*/) { return 0; }

// Every entry of a directory with its stat, from the directory alone: the basic find
// information (no short names) in large batches gives names, attributes and sizes without
// a call per entry. Only links are followed one by one.
template <typename Add>
int ListWithStats(const std::string& path, Add add) {
  std::wstring dir;
  // As the host would have it of the pattern below: no such folder.
  if (!HostPath(path, &dir)) return Untranslatable(Direction::kOther, path + "\\*");
  std::wstring pattern = dir;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty root has not even "." to list.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return 0;
    return MapError(error, Direction::kOther, path);
  }
  std::string name;
  do {
    const std::wstring_view wide = data.cFileName;
    if (wide == L"." || wide == L"..") continue;
    // Every name has its WTF-8 form, a lone surrogate too: none is left out.
    name = win32::ToUtf8(wide);
    HostStat stat;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      std::wstring target;
      HostPath(JoinHostPath(path, name), &target);  // every listed name has its WTF-8 form
      const int code = FollowLink(target, &stat);
      if (code == kFileNotFound) continue;  // a link to nowhere
      if (code != 0) {
        ::FindClose(find);
        return code;
      }
    } else {
      stat = StatOf(data.dwFileAttributes, Combine(data.nFileSizeHigh, data.nFileSizeLow));
    }
    if (!add(name, stat)) {
      ::FindClose(find);
      return kHeapOverflow;
    }
  } while (::FindNextFileW(find, &data));
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return MapError(error, Direction::kOther, path);
  return 0;
}

// The stats come with the names: stat_at is never needed for this listing.
int WinListNames(const std::string& path, HostNames* out) {
  out->path = path;
  out->dir = -1;
  out->clear();
  const int code = ListWithStats(path, [&](const std::string& name, const HostStat& stat) {
    if (!out->add(name, KindOf(stat))) return false;
    out->stat.push_back(stat);
    return true;
  });
  if (code != 0) out->clear();
  return code;
}

unsigned WinProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// For a listing without stats, which this backend does not make; it allocates, so it is
// not for the threads of a listing.
int WinStatAt(const HostNames& names, std::size_t i, HostStat* out) {
  return WinStat(JoinHostPath(names.path, names.name(i)), out);
}

HANDLE AsHandle(HostHandle handle) { return reinterpret_cast<HANDLE>(handle); }

int SetPosition(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) ? 0 : Fail(Direction::kOther);
}

int WinOpen(const std::string& path, HostOpenMode mode, HostHandle* out) {
  std::wstring wide;
  if (!HostPath(path, &wide)) {
    return Untranslatable(mode == HostOpenMode::kRead ? Direction::kRead : Direction::kWrite, path);
  }
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case HostOpenMode::kRead:
      break;
    // OPEN_ALWAYS and an explicit truncation, because CREATE_ALWAYS refuses a hidden or
    // system file, which DOS empties like any other.
    case HostOpenMode::kCreate:
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case HostOpenMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    // A link of that name is the link itself, so CREATE_NEW finds it there.
    case HostOpenMode::kCreateNew:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  // The stat of the open file (its identity, for the save) needs its attributes read.
  access |= FILE_READ_ATTRIBUTES;
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (mode == HostOpenMode::kCreateNew ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // Other users of the file are not locked out, as on POSIX.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return Fail(mode == HostOpenMode::kRead ? Direction::kRead : Direction::kWrite, path);
  }
  // Only a disk file has an end to move; a device (the null or full device) has none.
  if (mode == HostOpenMode::kCreate && ::GetLastError() == ERROR_ALREADY_EXISTS &&
      ::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) {
    const int code = Fail(Direction::kWrite, path);
    ::CloseHandle(handle);
    return code;
  }
  *out = reinterpret_cast<HostHandle>(handle);
  return 0;
}

int WinRead(HostHandle handle, char* data, std::size_t size, std::size_t* got) {
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  for (;;) {
    DWORD n = 0;
    if (WaitingCall([&] { return ::ReadFile(AsHandle(handle), data, want, &n, nullptr); })) {
      *got = n;
      return 0;
    }
    const DWORD error = ::GetLastError();
    // A pipe whose writer is gone, or a read at the end: the end of the file.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      *got = 0;
      return 0;
    }
    return MapError(error, Direction::kRead);
  }
}

int WinWrite(HostHandle handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD n = 0;
    if (!WaitingCall([&] { return ::WriteFile(AsHandle(handle), data, want, &n, nullptr); })) {
      return MapError(::GetLastError(), Direction::kWrite);
    }
    if (n == 0) return kDiskWriteError;
    data += n;
    size -= n;
  }
  return 0;
}

int WinSeek(HostHandle handle, std::uint64_t offset) {
  return SetPosition(AsHandle(handle), offset);
}

int WinFileSize(HostHandle handle, std::uint64_t* size) {
  if (::GetFileType(AsHandle(handle)) != FILE_TYPE_DISK) {
    *size = 0;
    return 0;
  }
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(AsHandle(handle), &value)) return Fail(Direction::kOther);
  *size = static_cast<std::uint64_t>(value.QuadPart);
  return 0;
}

// Cuts the file at `size`; the position stays where it was, as with POSIX ftruncate.
int WinTruncate(HostHandle handle, std::uint64_t size) {
  const HANDLE file = AsHandle(handle);
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return Fail(Direction::kWrite);
  if (const int code = SetPosition(file, size); code != 0) return code;
  if (!::SetEndOfFile(file)) return Fail(Direction::kWrite);
  return SetPosition(file, static_cast<std::uint64_t>(position.QuadPart));
}

int WinSync(HostHandle handle) {
  // Only a disk file has anything to force out; a console or pipe refuses the call.
  if (::GetFileType(AsHandle(handle)) != FILE_TYPE_DISK) return 0;
  return ::FlushFileBuffers(AsHandle(handle)) ? 0 : Fail(Direction::kWrite);
}

int WinClose(HostHandle handle) {
  HANDLE lock = AsHandle(handle);
  if (g_held_lock.compare_exchange_strong(lock, nullptr)) ::ReleaseMutex(lock);
  return ::CloseHandle(AsHandle(handle)) ? 0 : Fail(Direction::kWrite);
}

int WinRemove(const std::string& path) {
  std::wstring wide;
  if (!HostPath(path, &wide)) return Untranslatable(Direction::kOther, path);
  return ::DeleteFileW(wide.c_str()) ? 0 : Fail(Direction::kOther, path);
}

int WinRename(const std::string& from, const std::string& to) {
  std::wstring wide_from;
  std::wstring wide_to;
  if (!HostPath(from, &wide_from)) return Untranslatable(Direction::kOther, from);
  if (!HostPath(to, &wide_to)) return Untranslatable(Direction::kOther, to);
  // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced, and without
  // MOVEFILE_COPY_ALLOWED a file never moves to another volume, as with DOS.
  // MOVEFILE_WRITE_THROUGH: the rename is on the disk when the call returns.
  if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  const DWORD error = ::GetLastError();
  return MapError(error, Direction::kOther, error == ERROR_PATH_NOT_FOUND ? to : from);
}

int WinDriveRoot(char letter, std::string* root) {
  letter = UpperAsciiChar(letter);
  if (letter < 'A' || letter > 'Z') return kPathNotFound;
  if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0) return kPathNotFound;
  *root = std::string(1, letter) + ":\\";
  return 0;
}

// The host's path without the "\\?\" form, which DOS paths do not have.
std::wstring WithoutLongForm(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// The current folder as the host resolved it may be spelled by its 8.3 short names (cmd
// can give it so); the lookup takes a name given to it only by its long name, so the
// folder is named by its long names. Where the host cannot tell them, it stays as it is.
std::wstring LongNames(const std::wstring& path) {
  std::wstring long_form(path.size() + 1, L'\0');
  for (;;) {
    const DWORD n =
        ::GetLongPathNameW(path.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
    if (n == 0) return path;
    if (n < long_form.size()) {
      long_form.resize(n);
      return long_form;
    }
    long_form.resize(n);
  }
}

int WinCurrentDirHost(std::string* out) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return MapError(::GetLastError(), Direction::kOther, {});
    if (n < buffer.size()) {
      buffer.resize(n);
      *out = Utf8(WithoutLongForm(LongNames(buffer)));
      return 0;
    }
    buffer.resize(n);
  }
}

std::string WinProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return Utf8(WithoutLongForm(buffer));
    }
    buffer.resize(buffer.size() * 2);  // cut to fit: try a larger buffer
  }
}

std::string WinCommandTail() { return Utf8(g_command_tail); }

Date WinToday() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return Date{local.wYear, local.wMonth, local.wDay};
}

HostHandle WinStdHandle(HostStdHandle which) {
  const DWORD id = which == HostStdHandle::kInput    ? STD_INPUT_HANDLE
                   : which == HostStdHandle::kOutput ? STD_OUTPUT_HANDLE
                                                     : STD_ERROR_HANDLE;
  const HANDLE handle = ::GetStdHandle(id);
  // A process started without the handle has none (null); one the parent closed is no
  // longer a file of any kind.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
  ::SetLastError(NO_ERROR);
  if (::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return -1;
  return reinterpret_cast<HostHandle>(handle);
}

void WinDiagnostic(std::string_view line) {
  const HostHandle err = WinStdHandle(HostStdHandle::kError);
  if (err == -1) return;
  // One write of the line and its end from fixed storage, nothing allocated: the line may
  // report that memory ran out. A longer line keeps its start.
  static char text[2048];
  const std::size_t size = std::min(line.size(), sizeof text - 2);
  std::memcpy(text, line.data(), size);
  text[size] = '\r';
  text[size + 1] = '\n';
  DWORD written = 0;
  ::WriteFile(AsHandle(err), text, static_cast<DWORD>(size + 2), &written, nullptr);
}

[[noreturn]] void WinExit(int status) { std::exit(status); }

// Runs on a thread of its own that the host starts for the event. It records Ctrl-C; the
// main thread ends the run at its next service call, or, when it waits in a host call,
// this thread ends the run at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RecordCtrlBreak();
  int state = kInHostCall;
  if (g_block_state.compare_exchange_strong(state, kTakenOver)) {
    RunCtrlBreakAction();
    // Back only when the run had begun to end already: the call is the main thread's again.
    g_block_state.store(kInHostCall);
  }
  return TRUE;  // handled: the process is not ended by the host
}

}  // namespace

const HostCalls& DefaultHostCalls() {
  static const HostCalls calls = {
      .stat = WinStat,
      .list_names = WinListNames,
      .stat_at = WinStatAt,
      .start_thread = StartStdThread,
      .processors = WinProcessors,
      .open = WinOpen,
      .read = WinRead,
      .write = WinWrite,
      .seek = WinSeek,
      .file_size = WinFileSize,
      .truncate = WinTruncate,
      .sync = WinSync,
      .close = WinClose,
      .remove = WinRemove,
      .rename = WinRename,
      .stat_entry = WinStatEntry,
      .stat_open = WinStatOpen,
      .lock_folder = WinLockFolder,
      .copy_mode = WinCopyMode,
      .copy_attributes = WinCopyAttributes,
      .sync_folder = WinSyncFolder,
      .pause = [](unsigned milliseconds) { ::Sleep(milliseconds); },
      .drive_root = WinDriveRoot,
      .current_dir_host = WinCurrentDirHost,
      .dos_drive = {},
      .program_path_host = WinProgramPath,
      .command_tail = WinCommandTail,
      .today = WinToday,
      .std_handle = WinStdHandle,
      .diagnostic = WinDiagnostic,
      .error_text = win32::HostErrorText,
      .exit_process = WinExit,
  };
  return calls;
}

void HostStartUp(int /*argc*/, char** /*argv*/) {
  // The command line as the host has it: argv is the C runtime's own split, with quotes
  // removed, which DOS never does.
  const wchar_t* command_line = ::GetCommandLineW();
  g_command_tail = win32::CommandTailOf(command_line != nullptr ? command_line : L"");
  // Bytes pass unchanged: whatever goes through the C runtime is not given a second CR.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  g_main_thread_id = ::GetCurrentThreadId();
  static bool handler_installed = false;
  if (!handler_installed) {
    // A process started in a new process group has Ctrl-C switched off; it is switched on.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    handler_installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  }
}

}  // namespace host

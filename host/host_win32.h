// The pieces of the Win32 backend that its tests check directly. Built only on Windows,
// with host_win32.cc; no host header is needed to use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_rules.h"

namespace host::win32 {

// The one place where Win32 error numbers (GetLastError) become DOS codes. `path` is the
// host path of the failed call, when it has one: a missing file is 2 when its directory
// exists and 3 when it does not.
int MapError(std::uint32_t error, Direction direction, const std::string& path = {});

// The host table's error_text: the system's message for the error MapError kept last.
const char* HostErrorText(int code);

// What follows the program name in a command line, as Windows itself finds that name: up
// to the closing quote when it starts with one, else up to the first blank or tab.
std::wstring_view CommandTailOf(std::wstring_view command_line);

// Whether Win32 takes a last path component for a device (AUX, PRN, NUL, CON, COM1-COM9,
// LPT1-LPT9, the superscript COM and LPT forms, CONIN$, CONOUT$), with any extension and
// with the trailing dots and blanks that Win32 drops from a name.
bool NamedAsDevice(std::wstring_view name);

// The wide path given to the host for a host path: the "\\?\" form for a path past the
// classic length limit, and for a last component that Win32 would take for a device, which
// is a file here as on every host. False for bytes that are no WTF-8.
bool HostPath(const std::string& path, std::wstring* wide);

// The name of the mutex that the save's lock of `folder` takes: made of the folder's
// identity (volume serial number and file id), the same for every spelling of the folder.
// 0, the code of a folder that cannot be opened, or 1 where the host tells no identity.
int FolderLockName(const std::string& folder, std::wstring* name);

// Host names between UTF-16 and the program's UTF-8, as WTF-8: a surrogate that is not
// half of a pair (a name Windows allows, though it is no valid UTF-16) is encoded on its
// own as three bytes, so that every host name has a text that comes back as the same name.
// ToWide is false for bytes that are no WTF-8 (no UTF-8, or a pair encoded as two halves).
bool ToWide(std::string_view utf8, std::wstring* wide);
std::string ToUtf8(std::wstring_view wide);

}  // namespace host::win32

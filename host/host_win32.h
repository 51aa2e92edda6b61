// The pieces of the Win32 backend that its tests check directly. Built only on Windows,
// with host_win32.cc; no host header is needed to use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_rules.h"

namespace dos::win32 {

// The one place where Win32 error numbers (GetLastError) become DOS codes. `path` is the
// host path of the failed call, when it has one: a missing file is 2 when its directory
// exists and 3 when it does not.
int MapError(std::uint32_t error, Direction direction, const std::string& path = {});

// The host table's error_text: the system's message for the error MapError kept last.
const char* HostErrorText(int code);

// What follows the program name in a command line, as Windows itself finds that name: up
// to the closing quote when it starts with one, else up to the first blank or tab.
std::wstring_view CommandTailOf(std::wstring_view command_line);

// Host names between UTF-16 and the program's UTF-8, as WTF-8: a surrogate that is not
// half of a pair (a name Windows allows, though it is no valid UTF-16) is encoded on its
// own as three bytes, so that every host name has a text that comes back as the same name.
// ToWide is false for bytes that are no WTF-8 (no UTF-8, or a pair encoded as two halves).
bool ToWide(std::string_view utf8, std::wstring* wide);
std::string ToUtf8(std::wstring_view wide);

}  // namespace dos::win32

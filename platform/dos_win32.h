// The pieces of the Win32 backend that its tests check directly. Built only on Windows,
// with dos_win32.cc; no host header is needed to use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_rules.h"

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

// UTF-8 <-> UTF-16. False when the text is not valid in its encoding.
bool ToWide(std::string_view utf8, std::wstring* wide);
bool ToUtf8(std::wstring_view wide, std::string* utf8);

}  // namespace dos::win32

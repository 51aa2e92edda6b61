// The POSIX backend's error mapping, visible to its own test.
#pragma once

#include <string>

#include "host/host_rules.h"

namespace dos::posix {

// A host error number as a DOS code; `path` (when given) tells 2 from 3 for a missing
// entry by whether its directory exists. The error is kept, with its code, for the host's
// error_text.
int MapError(int error, Direction direction, const std::string& path = {});

// The host table's error_text: the words of the error MapError recorded last.
const char* HostErrorText(int code);

}  // namespace dos::posix

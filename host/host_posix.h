// The POSIX backend's error mapping, visible to its own test.
#pragma once

#include <string>

#include "host/host_rules.h"

namespace host::posix {

// What a failed call looked for, which tells the code of a missing entry (ENOENT): an
// entry by its path (2, or 3 when its folder is missing too; 2 when no path is given), or
// a folder the call needs (3, as for a current folder that another process removed).
enum class Sought { kEntry, kFolder };

// A host error number as a DOS code; `path` (when given) tells 2 from 3 for a missing
// entry by whether its directory exists. The error is kept, with its code, for the host's
// error_text.
int MapError(int error, Direction direction, const std::string& path = {},
             Sought sought = Sought::kEntry);

// The code of a failed stat of an entry of a listing (stat_at): 2 for an entry that is
// gone or a link that leads nowhere, which is no failure and is not kept; else MapError's.
int MapListedError(int error);

// The host table's error_text: the words of the error MapError recorded last.
const char* HostErrorText(int code);

}  // namespace host::posix

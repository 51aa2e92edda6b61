// The POSIX backend's error mapping, visible to its own test.
#pragma once

#include <string>

namespace dos::posix {

enum class Direction { kOther, kRead, kWrite };

// A host error number as a DOS code; `path` (when given) tells 2 from 3 for a missing
// entry by whether its directory exists.
int MapError(int error, Direction direction, const std::string& path = {});

}  // namespace dos::posix

// The source line of a call, for the place given in the run-time error report.
//
// std::source_location needs __builtin_source_location, which clang before 15 lacks with
// libstdc++; __builtin_LINE() is there in g++, clang and MSVC alike.
#pragma once

namespace dos {

struct SourceLine {
  // Used as a default argument, the line of the call that takes the default.
  static constexpr SourceLine Current(unsigned line = __builtin_LINE()) { return {line}; }

  unsigned line = 0;
};

}  // namespace dos

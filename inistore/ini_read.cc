// Section and key lookup, and the two read operations.
//
// The scans compare in place, folding case byte by byte, so that scanning a line costs no
// copy and no allocation.
#include <string>
#include <utility>

#include "inistore/ini_store_internal.h"

namespace inistore {
namespace {

// `text` equals `upper` (already upper-cased) ignoring ASCII letter case.
bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (dos::UpperAsciiChar(text[i]) != upper[i]) return false;
  }
  return true;
}

std::size_t LineCount() { return Store.IniLines ? Store.IniLines->Count() : 0; }

bool IsHeader(std::size_t pos) { return Store.IniLines->IsSectionHeader(pos); }

// A header line's name is its text up to and including its first "]"; a header without
// "]" has no name and matches nothing.
// The target is "[" NAME "]" upper-cased, so the line matches when it begins with the
// target and holds no earlier "]"; a target with a "]" inside it or without its closing
// "]" (a name cut at 255) matches no line. Tested in that order, most lines fail at the
// first differing character without a search for "]".
bool HeaderMatches(std::string_view line, std::string_view upper_target) {
  const std::size_t n = upper_target.size();
  if (n == 0 || upper_target.back() != ']' || line.size() < n) return false;
  if (!EqualsUpper(line.substr(0, n), upper_target)) return false;
  return upper_target.substr(0, n - 1).find(']') == std::string_view::npos;
}

// The key of `line` as SplitIniLine gives it for the upper-cased line, compared with
// `upper_key`.
bool KeyMatches(std::string_view line, std::string_view upper_key) {
  if (!line.empty() && dos::UpperAsciiChar(line[0]) == Store.IniCommentChar) {
    return upper_key.size() == 1 && upper_key[0] == Store.IniCommentChar;
  }
  const std::size_t equals = line.find('=');
  return EqualsUpper(equals == std::string_view::npos ? std::string_view{} : line.substr(0, equals),
                     upper_key);
}

}  // namespace

bool FindIniSection(std::string_view section) {
  const std::string target = UpperCaseStr(IniHeaderLine(section));
  const std::size_t count = LineCount();
  std::size_t start = count;
  for (std::size_t pos = 0; pos < count; ++pos) {
    if (IsHeader(pos) && HeaderMatches(Store.IniLines->Line(pos), target)) {
      start = pos;
      break;
    }
  }
  std::size_t end = start;
  const bool found = start < count;
  if (found) {
    while (end + 1 < count) {
      ++end;
      if (IsHeader(end)) break;
    }
  }
  Store.IniSectionStart = static_cast<std::int16_t>(start);
  Store.IniSectionEnd = static_cast<std::int16_t>(end);
  return found;
}

std::vector<std::string> IniSectionNames() {
  std::vector<std::string> names;
  const std::size_t count = LineCount();
  for (std::size_t pos = 0; pos < count; ++pos) {
    if (!IsHeader(pos)) continue;
    const std::string_view line = Store.IniLines->Line(pos);
    const std::size_t close = line.find(']');
    if (close != std::string_view::npos) names.emplace_back(line.substr(1, close - 1));
  }
  return names;
}

std::string SplitIniLine(std::string_view line, std::string& value) {
  if (!line.empty() && line[0] == Store.IniCommentChar) {
    return std::string(1, Store.IniCommentChar);
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    value.assign(line);
    return {};
  }
  value.assign(line.substr(equals + 1));
  return std::string(line.substr(0, equals));
}

std::int16_t FindIniKey(std::string_view section, std::string_view key, std::string& value) {
  if (!FindIniSection(section)) return -2;
  const std::string upper_key = UpperCaseStr(dos::Cut(key));
  const auto end = static_cast<std::size_t>(Store.IniSectionEnd);
  for (auto pos = static_cast<std::size_t>(Store.IniSectionStart); pos <= end; ++pos) {
    const std::string_view line = Store.IniLines->Line(pos);
    if (KeyMatches(line, upper_key)) {
      SplitIniLine(line, value);
      return static_cast<std::int16_t>(pos);
    }
  }
  return -1;
}

std::int16_t ReadIniString(std::string_view file, std::string_view section, std::string_view key,
                           std::string& value, std::string_view default_value) {
  // Copies first: an argument may be a view of the value or of the store's own names.
  const std::string file_arg = dos::Cut(file, dos::kMaxFileName);
  const std::string section_arg = dos::Cut(section);
  const std::string key_arg = dos::Cut(key);
  std::string result = dos::Cut(default_value);
  IniFileSwitch(file_arg);
  SetIniFileNames(file_arg);
  if (!Store.IniLines) LoadIniFile();
  FindIniKey(section_arg, key_arg, result);
  value = std::move(result);
  return static_cast<std::int16_t>(value.size());
}

std::int16_t ReadIniInteger(std::string_view file, std::string_view section, std::string_view key,
                            std::int16_t& value, std::int16_t default_value) {
  std::string text;
  const std::int16_t length =
      ReadIniString(file, section, key, text, std::to_string(default_value));
  std::int32_t number = 0;
  if (ParseIniNumber(text, number)) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xFFFF));
  } else {
    value = default_value;
  }
  return length;
}

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseIniNumber(std::string_view text, std::int32_t& number) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return false;
  // A hexadecimal number fills at most 32 bits; a decimal one at most the magnitude of the
  // smallest signed 32-bit number.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : 0x80000000ull;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  if (!hex && !negative && magnitude > 0x7FFFFFFFull) return false;
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  number = static_cast<std::int32_t>(bits);
  return true;
}

}  // namespace inistore

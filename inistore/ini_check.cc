#include "inistore/ini_check.h"

#include <string>

#include "platform/dos.h"

namespace inistore {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsNumberFromOne(std::string_view digits) {
  if (digits.empty() || digits.front() == '0') return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool Knows(const IniKnownSection& section, std::string_view key) {
  for (const std::string& known : section.keys) {
    if (dos::EqualIgnoringAsciiCase(known, key)) return true;
  }
  return false;
}

void WarnLine(const IniLineCheck& check, std::size_t number, std::string_view text) {
  dos::Warn(check.file_name + ":" + std::to_string(number) + ": " + std::string(text));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

void CheckHeader(IniLineCheck& check, std::size_t number, std::string_view line) {
  check.section = nullptr;
  check.header.clear();
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return;
  const std::string_view name = line.substr(1, close - 1);
  check.header.assign(name);
  check.section = KnownSectionNamed(name);
  if (check.section != nullptr) return;
  const std::string_view bare = Trimmed(name);
  if (bare.size() != name.size() && KnownSectionNamed(bare) != nullptr) {
    WarnLine(check, number,
             "blanks inside the brackets of " + Quoted(line.substr(0, close + 1)) +
                 ": it is not the section [" + std::string(bare) + "]");
  }
}

void CheckKeyLine(const IniLineCheck& check, std::size_t number, std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = line.substr(0, equals);
  if (Knows(*check.section, key)) return;
  const std::string where = " in [" + check.header + "]";
  const std::string_view bare = Trimmed(key);
  if (bare.size() != key.size() && Knows(*check.section, bare)) {
    WarnLine(check, number,
             "blanks around the key " + Quoted(key) + where + ": this is not the key " +
                 std::string(bare) + ", which keeps its default");
    return;
  }
  WarnLine(check, number, "unknown key " + Quoted(key) + where + ": it is never read");
}

}  // namespace

const IniKnownSection* KnownSectionNamed(std::string_view name) {
  for (const IniKnownSection& known : Store.IniKnownSections) {
    if (!known.numbered) {
      if (dos::EqualIgnoringAsciiCase(known.name, name)) return &known;
      continue;
    }
    if (name.size() > known.name.size() &&
        dos::EqualIgnoringAsciiCase(known.name, name.substr(0, known.name.size())) &&
        IsNumberFromOne(name.substr(known.name.size()))) {
      return &known;
    }
  }
  return nullptr;
}

IniLineCheck BeginIniLineCheck(std::string_view file_name) {
  IniLineCheck check;
  check.active = !Store.IniKnownSections.empty();
  check.file_name.assign(file_name);
  // The name as the user sees it in the folder.
  std::string host_name;
  if (check.active && dos::HostNameOf(file_name, &host_name) == 0) check.file_name = host_name;
  return check;
}

void CheckIniLine(IniLineCheck& check, std::size_t number, std::string_view line, bool cut) {
  if (!check.active) return;
  if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    WarnLine(check, number,
             "a byte-order mark stands before the first line and is read as part of it");
  }
  if (cut) {
    WarnLine(check, number, "the line is longer than 255 characters; the rest is not read");
  }
  if (line.empty() || line.front() == Store.IniCommentChar) return;
  if (line.front() == '[') {
    CheckHeader(check, number, line);
  } else if (check.section != nullptr) {
    CheckKeyLine(check, number, line);
  }
}

}  // namespace inistore

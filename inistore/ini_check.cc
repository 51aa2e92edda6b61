#include "inistore/ini_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/host_names.h"

namespace inistore {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Same(char a, char b) { return dos::UpperAsciiChar(a) == dos::UpperAsciiChar(b); }

// The edits (a byte put in, left out, changed, or two neighbours swapped) that turn one
// name into the other, ASCII letter case ignored.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = Same(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && Same(a[i - 1], b[j - 2]) && Same(a[i - 2], b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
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

// The known name that a header's name is an obvious slip for: a few edits away, with the
// number the name holds for a numbered section ("Dir-2" gives "DIR2"); empty when none is.
std::string NearestKnownName(std::string_view name) {
  std::string digits;
  for (char c : name) {
    if (IsDigit(c) && !(digits.empty() && c == '0')) digits += c;
  }
  std::string nearest;
  std::size_t best = 0;
  for (const IniKnownSection& known : Store.IniKnownSections) {
    if (known.numbered && digits.empty()) continue;
    const std::string candidate = known.numbered ? known.name + digits : known.name;
    const std::size_t distance = EditDistance(name, candidate);
    if (distance > std::max<std::size_t>(1, candidate.size() / 3)) continue;
    if (nearest.empty() || distance < best) {
      nearest = candidate;
      best = distance;
    }
  }
  return nearest;
}

// "[common] and [DIR1], [DIR2], ...": the sections the program reads.
std::string KnownNames() {
  std::string names;
  for (std::size_t i = 0; i < Store.IniKnownSections.size(); ++i) {
    const IniKnownSection& known = Store.IniKnownSections[i];
    if (i > 0) names += i + 1 == Store.IniKnownSections.size() ? " and " : ", ";
    names += known.numbered ? "[" + known.name + "1], [" + known.name + "2], ..."
                            : "[" + known.name + "]";
  }
  return names;
}

// What a byte-order mark before the first line costs: a header there is no header, so
// its section is not read.
std::string ByteOrderMarkCost(std::string_view rest) {
  const std::size_t close = rest.find(']');
  if (rest.empty() || rest.front() != '[' || close == std::string_view::npos) {
    return " and is read as part of it";
  }
  const std::string_view name = rest.substr(1, close - 1);
  const std::string header = "[" + std::string(name) + "]";
  const IniKnownSection* known = KnownSectionNamed(name);
  if (known == nullptr) return ", so the first line is not the section header " + header;
  return ", so the first line is not a section header: " + header + " is not read and its " +
         (known->numbered ? "settings" : "options") + " take their defaults";
}

void CheckHeader(IniLineCheck& check, std::size_t number, std::string_view line) {
  check.section = nullptr;
  check.header.clear();
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return;
  const std::string_view name = line.substr(1, close - 1);
  check.header.assign(name);
  check.section = KnownSectionNamed(name);
  if (check.section != nullptr) return;
  const std::string_view bare = dos::TrimBlanks(name);
  if (bare.size() != name.size() && KnownSectionNamed(bare) != nullptr) {
    WarnLine(check, number,
             "blanks inside the brackets of " + Quoted(line.substr(0, close + 1)) +
                 ": it is not the section [" + std::string(bare) + "]");
    return;
  }
  // A numbered name that the program cannot read is for the program to name: only it
  // knows how many sections it lists.
  for (const IniKnownSection& known : Store.IniKnownSections) {
    if (known.numbered && IniSectionNumberOf(name, known.name).numbered) return;
  }
  const std::string nearest = NearestKnownName(name);
  WarnLine(check, number,
           "section [" + std::string(name) + "] is never read: " +
               (nearest.empty() ? "the sections read are " + KnownNames()
                                : "did you mean [" + nearest + "]?"));
}

void CheckKeyLine(const IniLineCheck& check, std::size_t number, std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = line.substr(0, equals);
  if (Knows(*check.section, key)) return;
  const std::string where = " in [" + check.header + "]";
  const std::string_view bare = dos::TrimBlanks(key);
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
    if (IniSectionNumberOf(name, known.name).formed) return &known;
  }
  return nullptr;
}

IniSectionNumber IniSectionNumberOf(std::string_view name, std::string_view prefix) {
  IniSectionNumber result;
  if (name.size() <= prefix.size() ||
      !dos::EqualIgnoringAsciiCase(prefix, name.substr(0, prefix.size()))) {
    return result;
  }
  const std::string_view digits = name.substr(prefix.size());
  std::uint64_t number = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return result;
    number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(c - '0'), UINT32_MAX);
  }
  result.numbered = true;
  result.formed = digits.front() != '0';
  result.number = static_cast<std::uint32_t>(number);
  return result;
}

IniLineCheck BeginIniLineCheck(std::string_view file_name, std::string_view host_name) {
  IniLineCheck check;
  check.active = !Store.IniKnownSections.empty();
  check.file_name.assign(file_name);
  // The name as the user sees it in the folder.
  std::string listed(host_name);
  if (check.active && (!listed.empty() || dos::HostNameOf(file_name, &listed) == 0)) {
    check.file_name = listed;
  }
  return check;
}

void CheckIniLine(IniLineCheck& check, std::size_t number, std::string_view line, bool cut) {
  if (!check.active) return;
  if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    WarnLine(check, number,
             "a byte-order mark stands before the first line" +
                 ByteOrderMarkCost(line.substr(kByteOrderMark.size())));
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

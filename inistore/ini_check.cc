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
  // d[i][j] is the distance between the first i bytes of `a` and the first j bytes of `b`, so the
  // last cell is the answer.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty name the distance is the length: that many bytes are left out or put in.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = Same(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap of neighbours counts once, not as two changes: for "dri1" and "DIR1" the cell at 3,
      // 3 becomes d[1][1] + 1 = 1. The tests on i and j keep the indexes from going below zero.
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

// The one name of `names` that `name` is a plain slip for: one byte put in, left out or
// changed, or two neighbours swapped, ASCII letter case ignored. Empty when none is, or
// when more than one is.
std::string PlainSlipFor(std::string_view name, const std::vector<std::string>& names) {
  std::string slip;
  for (const std::string& candidate : names) {
    if (EditDistance(name, candidate) != 1) continue;
    if (!slip.empty()) return {};
    slip = candidate;
  }
  return slip;
}

// The number a name holds, for a numbered section it may be a slip for: its digits when
// they stand in one run, without leading zeros ("Dir-02" gives "2"); empty when the name
// has no digits but zeros, or digits in two places ("DIR2.0" may be meant as DIR2 or as
// DIR20).
std::string NumberIn(std::string_view name) {
  constexpr std::string_view kDigits = "0123456789";
  const std::size_t first = name.find_first_of(kDigits);
  if (first == std::string_view::npos) return {};
  const std::size_t end = std::min(name.find_first_not_of(kDigits, first), name.size());
  if (name.find_first_of(kDigits, end) != std::string_view::npos) return {};
  std::string_view digits = name.substr(first, end - first);
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return std::string(digits);
}

// The known section name that a header's name is a plain slip for, with the number the
// name holds for a numbered section ("Dir-2" gives "DIR2"); empty when none is.
std::string NearestKnownName(std::string_view name) {
  const std::string number = NumberIn(name);
  std::vector<std::string> names;
  for (const IniKnownSection& known : Store.IniKnownSections) {
    if (!known.numbered) {
      names.push_back(known.name);
    } else if (!number.empty()) {
      names.push_back(known.name + number);
    }
  }
  return PlainSlipFor(name, names);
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

void CheckHeader(IniLineCheck& check, std::size_t number, std::string_view line) {
  check.section = nullptr;
  check.header.clear();
  check.keys.clear();
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return;
  const std::string_view name = line.substr(1, close - 1);
  check.header.assign(name);
  check.section = KnownSectionNamed(name);
  if (check.section != nullptr) {
    const auto [first, fresh] = check.headers.try_emplace(dos::UpperAscii(name), number);
    if (fresh) return;
    // Nothing under this header is read, so its lines are not checked either.
    check.section = nullptr;
    WarnLine(check, number,
             "section [" + std::string(name) + "] given again: the first, at line " +
                 std::to_string(first->second) +
                 ", wins, and the keys under this header are never read");
    return;
  }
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

// A line of a known section without "=": a lookup takes the empty key for it, which the
// program never reads. Blanks alone, or a comment after blanks, lose nothing.
void CheckLineWithoutEquals(const IniLineCheck& check, std::size_t number, std::string_view line,
                            const std::string& where) {
  const std::string_view bare = dos::TrimBlanks(line);
  if (bare.front() == '[') {
    WarnLine(check, number,
             "blanks before the \"[\" of " + Quoted(line) +
                 ": it is no section header, and the lines after it belong to [" + check.header +
                 "]");
    return;
  }
  WarnLine(check, number, Quoted(line) + where + " has no \"=\": it is no key and is never read");
}

void CheckKeyLine(IniLineCheck& check, std::size_t number, std::string_view line) {
  const std::string_view bare_line = dos::TrimBlanks(line);
  if (bare_line.empty() || bare_line.front() == Store.IniCommentChar) return;
  const std::string where = " in [" + check.header + "]";
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    CheckLineWithoutEquals(check, number, line, where);
    return;
  }
  const std::string_view key = line.substr(0, equals);
  if (Knows(*check.section, key)) {
    const auto [first, fresh] = check.keys.try_emplace(dos::UpperAscii(key), number);
    if (fresh) return;
    WarnLine(check, number,
             "key " + Quoted(key) + " given again" + where + ": the first, at line " +
                 std::to_string(first->second) + ", wins, and this line is never read");
    return;
  }
  const std::string_view bare = dos::TrimBlanks(key);
  if (bare.size() != key.size() && Knows(*check.section, bare)) {
    WarnLine(check, number,
             "blanks around the key " + Quoted(key) + where + ": this is not the key " +
                 std::string(bare) + ", which keeps its default");
    return;
  }
  const std::string nearest = PlainSlipFor(key, check.section->keys);
  WarnLine(check, number,
           "unknown key " + Quoted(key) + where + ": it is never read" +
               (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
}

}  // namespace

// The result points into Store.IniKnownSections and holds only while that list is unchanged;
// IniLineCheck keeps it from one line to the next.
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
  // A name no longer than the prefix has no digits. Refusing it here also makes digits.front()
  // valid below.
  if (name.size() <= prefix.size() ||
      !dos::EqualIgnoringAsciiCase(prefix, name.substr(0, prefix.size()))) {
    return result;
  }
  const std::string_view digits = name.substr(prefix.size());
  std::uint64_t number = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return result;
    // Held at the 32-bit maximum in each round, so the 64-bit product cannot overflow however many
    // digits follow: 4294967296 and above all give 4294967295.
    number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(c - '0'), UINT32_MAX);
  }
  result.numbered = true;
  // "DIR07" is numbered and has the number 7, but is not formed.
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
  // The mark is part of the first line, which then belongs to no section, as every line
  // before the first header: it costs something only when it hides a header.
  if (number == 1 && line.starts_with(kByteOrderMark)) {
    const std::string_view rest = line.substr(kByteOrderMark.size());
    const std::size_t close = rest.find(']');
    if (rest.starts_with('[') && close != std::string_view::npos) {
      WarnLine(check, number,
               "a byte-order mark stands before the first line, so it is not the section "
               "header " +
                   std::string(rest.substr(0, close + 1)) + ": the keys under it are never read");
    }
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

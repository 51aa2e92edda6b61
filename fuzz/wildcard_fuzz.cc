// The search template and its match, on arbitrary masks and names.
//
// Input: four bytes that pick wildcards, then a mask, LF, and a host name (whose DOS name
// is worked out first, so that it is a valid 8.3 name). Properties:
//  - any mask: building its template never fails in another way for another letter case,
//    and a template holds no small letter, no '*' and no '.';
//  - a DOS name is a mask that matches itself, and its template is the name padded;
//  - the name, with the places that the first bytes pick turned into '?' and each field
//    perhaps ended early by '*', still matches it, also in small letters; "*.*" matches it,
//    "*" and "*." exactly when it has no extension;
//  - the name with one place changed to another character, or with a character added
//    where it has a padding blank, does not match it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_names.h"
#include "dos/wildcard.h"
#include "fuzz/fuzz_check.h"

namespace {

using dos::NameTemplate;

bool Matches(std::string_view mask, std::string_view dos_name) {
  NameTemplate pattern;
  FUZZ_CHECK(dos::MakeTemplate(mask, &pattern));
  return dos::MatchesTemplate(pattern, dos::PadDosName(dos_name));
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void CheckAnyMask(std::string_view mask) {
  NameTemplate pattern{};
  NameTemplate upper_pattern{};
  const bool ok = dos::MakeTemplate(mask, &pattern);
  FUZZ_CHECK(ok == dos::MakeTemplate(dos::UpperAscii(mask), &upper_pattern));
  if (!ok) return;
  FUZZ_CHECK(pattern == upper_pattern);
  for (char c : pattern) FUZZ_CHECK(c != '*' && c != '.' && !(c >= 'a' && c <= 'z'));
}

// One field of the name as a mask: the places whose bit is set become '?', and a '*'
// stands at place `star` when that is inside the field.
std::string Generalised(std::string_view field, std::uint32_t bits, std::size_t star) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i == star) return out + '*';
    out.push_back((bits >> i & 1u) != 0 ? '?' : field[i]);
  }
  return star == field.size() ? out + '*' : out;
}

void CheckDosName(const std::string& name, const std::uint8_t* picks) {
  FUZZ_CHECK(dos::IsValidShortName(name) && !dos::HasWildcards(name));
  NameTemplate pattern;
  FUZZ_CHECK(dos::MakeTemplate(name, &pattern) && pattern == dos::PadDosName(name));
  FUZZ_CHECK(Matches(name, name));
  FUZZ_CHECK(Matches(Lower(name), name));

  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  FUZZ_CHECK(Matches("*.*", name));
  FUZZ_CHECK(Matches("*", name) == ext.empty());
  FUZZ_CHECK(Matches("*.", name) == ext.empty());

  const std::uint32_t bits =
      static_cast<std::uint32_t>(picks[0]) | static_cast<std::uint32_t>(picks[1]) << 8;
  std::string mask = Generalised(base, bits, picks[2] % 10u);
  const std::string ext_mask = Generalised(ext, bits >> 8, picks[3] % 5u);
  if (!ext_mask.empty()) mask += "." + ext_mask;
  FUZZ_CHECK(Matches(mask, name));
  FUZZ_CHECK(Matches(Lower(mask), name));

  // A place changed to another character that a name may hold.
  std::string changed = name;
  const std::size_t place = picks[2] % name.size();
  if (changed[place] != '.') {
    changed[place] = changed[place] == 'A' ? 'B' : 'A';
    FUZZ_CHECK(!Matches(changed, name));
  }
  // A character where the name has a padding blank.
  if (base.size() < 8) {
    std::string longer = base + "X";
    if (!ext.empty()) longer += "." + ext;
    FUZZ_CHECK(!Matches(longer, name));
  }
  if (ext.size() < 3) {
    FUZZ_CHECK(!Matches(base + "." + ext + "X", name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::size_t lf = rest.find('\n');
  const std::string_view mask = rest.substr(0, lf);
  CheckAnyMask(mask);
  if (lf == std::string_view::npos) return 0;
  const std::string_view host_name = rest.substr(lf + 1);
  if (host_name.empty()) return 0;
  const std::string name = dos::MakeDosNames({host_name}).front();
  CheckDosName(name, data);

  // An arbitrary mask against that name: the match is the same for either letter case.
  NameTemplate pattern;
  if (dos::MakeTemplate(mask, &pattern)) {
    NameTemplate lower;
    FUZZ_CHECK(dos::MakeTemplate(Lower(mask), &lower));
    FUZZ_CHECK(dos::MatchesTemplate(pattern, dos::PadDosName(name)) ==
               dos::MatchesTemplate(lower, dos::PadDosName(name)));
  }
  return 0;
}

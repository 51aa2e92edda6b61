// The DOS names of one folder's entries, from arbitrary host names.
//
// Input: four bytes of seed, then the host names separated by LF (empty and repeated
// names dropped, as a folder holds neither). Properties:
//  - every DOS name is a valid upper-case 8.3 name, and no two are equal;
//  - a host name that is a valid 8.3 name once upper-cased keeps it when it is the first
//    in byte order of the names that upper-case to it; every other name gets the alias
//    that the rules give it (worked out here on their own) with the smallest number N
//    that no name before it (kept names first, then aliases in byte order) had taken;
//  - the same names in another order (a shuffle drawn from the seed) get the same DOS names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "fuzz/fuzz_check.h"

namespace {

std::vector<std::string> SplitNames(std::string_view text) {
  std::set<std::string> unique;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) unique.emplace(text.substr(start, end - start));
    start = end + 1;
  }
  return {unique.begin(), unique.end()};
}

bool HasAliasExtension(std::string_view host) {
  const std::size_t dot = host.rfind('.');
  return dot != std::string_view::npos && dot > 0;
}

std::string Cleaned(std::string_view text) {
  std::string out;
  for (char c : text) {
    const char upper = dos::UpperAsciiChar(c);
    out.push_back(dos::IsDosNameChar(static_cast<unsigned char>(upper)) ? upper : '_');
  }
  return out;
}

// The alias of `host` with number `n`, from the rules as they are written: the extension
// is the first three characters after the last dot (when that dot is not the first
// character; none when nothing follows it); the name is what stands before it less every
// dot and blank; both upper-cased with the characters DOS refuses as '_', the name cut to
// leave room for "~N", an empty name '_', and no UTF-8 character cut in two.
std::string Alias(std::string_view host, unsigned n) {
  const bool has_ext = HasAliasExtension(host);
  const std::size_t dot = host.rfind('.');
  std::string base;
  for (char c : has_ext ? host.substr(0, dot) : host) {
    if (c != '.' && c != ' ') base.push_back(c);
  }
  base = Cleaned(base);
  if (base.empty()) base = "_";
  const std::string number = std::to_string(n);
  std::string alias(dos::CutAtCharacter(base, 7 - number.size()));
  alias += "~" + number;
  const std::string ext =
      has_ext ? Cleaned(dos::CutAtCharacter(host.substr(dot + 1), 3)) : std::string();
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

// The number of an alias: the digits after the last '~' of its name part.
unsigned AliasNumber(const std::string& dos_name) {
  const std::string base = dos_name.substr(0, dos_name.find('.'));
  const std::size_t tilde = base.rfind('~');
  FUZZ_CHECK(tilde != std::string::npos && tilde + 1 < base.size() && base.size() - tilde <= 8);
  unsigned n = 0;
  for (std::size_t i = tilde + 1; i < base.size(); ++i) {
    FUZZ_CHECK(base[i] >= '0' && base[i] <= '9');
    n = n * 10 + static_cast<unsigned>(base[i] - '0');
  }
  return n;
}

void CheckNames(const std::vector<std::string>& host, const std::vector<std::string>& dos) {
  FUZZ_CHECK(dos.size() == host.size());
  std::set<std::string> seen;
  for (const std::string& name : dos) {
    FUZZ_CHECK(dos::IsValidShortName(name));
    FUZZ_CHECK(seen.insert(name).second);
  }
  // `host` is in byte order: the first of the names that upper-case alike keeps it, and
  // the aliases are handed out in that order, each with the smallest free number.
  std::set<std::string> taken;
  std::vector<bool> keeps(host.size());
  for (std::size_t i = 0; i < host.size(); ++i) {
    const std::string upper = dos::UpperAscii(host[i]);
    keeps[i] = dos::IsValidShortName(upper) && taken.insert(upper).second;
    if (keeps[i]) FUZZ_CHECK(dos[i] == upper);
  }
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (keeps[i]) continue;
    const unsigned n = AliasNumber(dos[i]);
    FUZZ_CHECK(n >= 1 && dos[i] == Alias(host[i], n));
    for (unsigned smaller = 1; smaller < n; ++smaller) {
      FUZZ_CHECK(taken.count(Alias(host[i], smaller)) != 0);
    }
    taken.insert(dos[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t seed = FuzzSeed(data);
  const std::vector<std::string> host =
      SplitNames(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));

  std::vector<std::string_view> views(host.begin(), host.end());
  const std::vector<std::string> dos = dos::MakeDosNames(views);
  CheckNames(host, dos);

  std::vector<std::size_t> order(host.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 random(seed);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<std::string_view> shuffled;
  for (std::size_t i : order) shuffled.push_back(host[i]);
  const std::vector<std::string> again = dos::MakeDosNames(shuffled);
  for (std::size_t k = 0; k < order.size(); ++k) FUZZ_CHECK(again[k] == dos[order[k]]);
  return 0;
}

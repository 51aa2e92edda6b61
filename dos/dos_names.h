// DOS names of host entries: the 8.3 name a host name keeps, or its NAME~N.EXT alias.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "host/host.h"

namespace dos {

// A character DOS accepts in a file name: A-Z, 0-9, ! # $ % & ' ( ) - @ ^ _ { } ~ `,
// and every byte from 80h up.
bool IsDosNameChar(unsigned char c);

// True when `name` is a valid upper-case 8.3 name: 1 to 8 name characters, then
// optionally a dot and 1 to 3 more.
bool IsValidShortName(std::string_view name);

// The first `limit` bytes of `text`, less a UTF-8 character that the cut would split.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

// The DOS names of all the entries of one directory, given their host names; result i is
// the DOS name of host_names[i]. Names that are valid 8.3 names once upper-cased keep
// them, claimed in byte order of the host names; every other name gets NAME~N.EXT with
// the smallest N not yet taken, handed out in byte order of the host names. The same set
// of names always gives the same DOS names.
std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& host_names);

// A DOS name in 12 bytes, padded with '\0': compared with memcmp it sorts as the text.
using DosName = std::array<char, 12>;
inline std::string_view DosNameText(const DosName& name) {
  const auto end = std::find(name.begin(), name.end(), '\0');
  return std::string_view(name.data(), static_cast<std::size_t>(end - name.begin()));
}

// The same DOS names for the entries of a listing, packed: (*out)[i] is that of entry i.
void MakeDosNames(const host::HostNames& names, std::vector<DosName>* out);

// The entries of several listings one after another, as of one folder read in parts:
// entry i is entry i - first[k] of *parts[k], for the last k whose first[k] is at most i.
struct PartNames {
  std::vector<const host::HostNames*> parts;
  std::vector<std::size_t> first;
  std::size_t count = 0;

  std::size_t size() const { return count; }
  std::string_view name(std::size_t i) const {
    const auto k =
        static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), i) - first.begin()) -
        1;
    return parts[k]->name(i - first[k]);
  }
};
void MakeDosNames(const PartNames& names, std::vector<DosName>* out);

}  // namespace dos

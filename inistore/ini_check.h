// The load's warnings about lines the store cannot use as the user meant (see
// IniKnownSection in ini_store.h).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "inistore/ini_store_internal.h"

namespace inistore {

// Where the check of one load stands.
struct IniLineCheck {
  bool active = false;  // the store knows sections to check against
  std::string file_name;
  const IniKnownSection* section = nullptr;  // the current header's, when it is known
  std::string header;                        // the current header's name as written
  // The line of each known section's first header, by its name in upper case; the first
  // header of a name is the one a lookup finds.
  std::map<std::string, std::size_t> headers;
  // The line of each known key's first line in the current section, by the key in upper
  // case; the first line of a key is the one a lookup finds.
  std::map<std::string, std::size_t> keys;
};

// The check of a load of `file_name`, active when the store knows sections. Its warnings
// name the file as its folder lists it: `host_name` when the caller found it, otherwise
// the name that a lookup of `file_name` gives.
IniLineCheck BeginIniLineCheck(std::string_view file_name, std::string_view host_name = {});

// Checks one line as the store keeps it, with its number in the file and whether it was
// cut at 255 characters; a warning names the file, the line and what is wrong with it.
void CheckIniLine(IniLineCheck& check, std::size_t number, std::string_view line, bool cut);

// The known section that a header's name (the text between "[" and its first "]") names,
// ignoring ASCII letter case; null when none.
const IniKnownSection* KnownSectionNamed(std::string_view name);

}  // namespace inistore

// WriteIniString: save, delete a section, delete a key, set a key.
#include <string>

#include "inistore/ini_store_internal.h"

namespace inistore {
namespace {

bool IsHeader(std::size_t pos) { return Store.IniLines->IsSectionHeader(pos); }

// The section range ends at the next section's header when one follows, which is not a
// line of the section; the last line of the list is one of its lines unless it is that
// header. Returns the position just after the section's last line.
std::size_t SectionEndExclusive() {
  const auto start = static_cast<std::size_t>(Store.IniSectionStart);
  const auto end = static_cast<std::size_t>(Store.IniSectionEnd);
  if (end > start && IsHeader(end)) return end;
  return end + 1;
}

void DeleteSection(std::string_view section) {
  if (!FindIniSection(section)) return;
  const auto start = static_cast<std::size_t>(Store.IniSectionStart);
  Store.IniLines->Remove(start, SectionEndExclusive() - start);
}

void DeleteKey(std::string_view section, std::string_view key) {
  std::string unused;
  const std::int16_t pos = FindIniKey(section, key, unused);
  if (pos >= 0 && !IsHeader(static_cast<std::size_t>(pos))) {
    Store.IniLines->Remove(static_cast<std::size_t>(pos));
  }
}

void SetKey(std::string_view section, std::string_view key, std::string_view value) {
  const std::string key_line = dos::Cut(std::string(key) + "=" + std::string(value));
  std::string unused;
  const std::int16_t pos = FindIniKey(section, key, unused);
  if (pos >= 0) {
    if (!IsHeader(static_cast<std::size_t>(pos))) {
      Store.IniLines->Replace(static_cast<std::size_t>(pos), key_line);
    }
  } else if (pos == -1) {
    Store.IniLines->Insert(SectionEndExclusive(), key_line);
  } else {
    // If the list fills up between the two lines, the header stays without its key line.
    Store.IniLines->Append(IniHeaderLine(section));
    Store.IniLines->Append(key_line);
  }
}

}  // namespace

std::int16_t WriteIniString(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view value) {
  // Copies first: the exit hook passes IniFileName, which SetIniFileNames overwrites.
  const std::string file_arg = dos::Cut(file, dos::kMaxFileName);
  const std::string section_arg = dos::Cut(section);
  const std::string key_arg = dos::Cut(key);
  const std::string value_arg = dos::Cut(value);
  std::int16_t result = -1;
  IniFileSwitch(file_arg);
  SetIniFileNames(file_arg);
  if (!Store.IniLines) LoadIniFile();

  if (UpperCaseStr(section_arg) == kIniNill && UpperCaseStr(key_arg) == kIniNill &&
      UpperCaseStr(value_arg) == kIniNill) {
    if (SaveIniFile()) result = 0;
  } else if (key_arg == kIniNill && value_arg == kIniNill) {
    DeleteSection(section_arg);
  } else if (value_arg == kIniNill) {
    DeleteKey(section_arg, key_arg);
  } else {
    SetKey(section_arg, key_arg, value_arg);
  }
  return result;
}

}  // namespace inistore

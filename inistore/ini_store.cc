// The store's state, its file names and the file switch.
#include "inistore/ini_store.h"

namespace inistore {

IniStoreState Store;

std::string UpperCaseStr(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool FileExists(std::string_view name) {
  dos::SearchRec rec;
  return dos::FindFirst(dos::Cut(name, dos::kMaxFileName), dos::kAttrArchive, rec) == 0;
}

std::string IniHeaderLine(std::string_view section) {
  std::string line;
  line.reserve(section.size() + 2);
  line.push_back('[');
  line.append(section);
  line.push_back(']');
  return dos::Cut(line);
}

// "/" counts as a separator beside "\" and ":" because the host accepts it in paths too;
// a name part must never carry a directory into the store's file names.
std::string IniNamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  return dos::Cut(name, 8);
}

void SetIniFileNames(std::string_view path) {
  const std::string name = IniNamePart(UpperCaseStr(dos::Cut(path, dos::kMaxFileName)));
  Store.IniFileName = name + ".INI";
  Store.IniBakName = name + ".BAK";
  Store.IniTmpName = name + ".TMP";
}

void IniFileSwitch(std::string_view file) {
  const std::string held = UpperCaseStr(IniNamePart(Store.IniFileName));
  const std::string wanted = UpperCaseStr(IniNamePart(dos::Cut(file, dos::kMaxFileName)));
  if (held != wanted) FreeIniFile();
}

}  // namespace inistore

// The store's state, its file names and the file switch.
#include <utility>
#include <vector>

#include "inistore/ini_store_internal.h"

namespace inistore {

IniStoreState Store;

void SetIniKnownSections(std::vector<IniKnownSection> sections) {
  Store.IniKnownSections = std::move(sections);
}

bool IniLoadFailed() { return Store.IniLoadFailed; }

void ResetIniStore() { Store = IniStoreState{}; }

std::string UpperCaseStr(std::string_view text) { return dos::UpperAscii(text); }

// Only a search that tells for certain counts: no such file (2, 18) or no such folder (3)
// is "absent"; a folder that could not be read ends the run with its code, since taking it
// for "absent" would let an empty store stand for a file that is there.
bool FileExists(std::string_view name) {
  dos::FoundFile unused;
  return FileExists(name, &unused);
}

bool FileExists(std::string_view name, dos::FoundFile* found) {
  const std::string cut = dos::Cut(name, dos::kMaxFileName);
  const int code = dos::FindFile(cut, dos::kAttrArchive, found);
  switch (code) {
    case 0:
      return true;
    case dos::kFileNotFound:
    case dos::kPathNotFound:
    case dos::kNoMoreFiles:
      return false;
    default:
      dos::RunError(code, "looking for " + cut);
  }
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

bool FindIniFile(std::string_view path, dos::FoundFile* found) {
  const std::string name = IniFileNameFor(path);
  bool exists = FileExists(name, found);
  if (!exists) {
    // Another run's save between its renames leaves no file for a moment: as the load
    // does, this waits for that save before it tells the file is missing.
    const std::intptr_t wait = IniWaitForSaves(path);
    exists = wait != -1 && FileExists(name, found);
    IniEndWait(wait);
  }
  Store.IniFound = exists ? *found : dos::FoundFile();
  Store.IniFoundName = exists ? name : std::string();
  return exists;
}

std::string IniFileNameFor(std::string_view path) {
  return IniNamePart(UpperCaseStr(dos::Cut(path, dos::kMaxFileName))) + ".INI";
}

std::string IniSiblingName(std::string_view host_name, std::string_view extension) {
  const std::size_t dot = host_name.find_last_of('.');
  const std::string_view stem = host_name.substr(0, dot);
  const std::string_view host_ext =
      dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  bool small = false;
  bool capital = false;
  for (char c : host_ext) {
    small = small || (c >= 'a' && c <= 'z');
    capital = capital || (c >= 'A' && c <= 'Z');
  }
  std::string ext = UpperCaseStr(extension);
  if (small && !capital) {
    for (char& c : ext) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return std::string(stem) + "." + ext;
}

void IniFileSwitch(std::string_view file) {
  const std::string held = UpperCaseStr(IniNamePart(Store.IniFileName));
  const std::string wanted = UpperCaseStr(IniNamePart(dos::Cut(file, dos::kMaxFileName)));
  if (held != wanted) FreeIniFile();
}

}  // namespace inistore

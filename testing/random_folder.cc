#include "testing/random_folder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace listing_reference {
namespace {

using Random = std::mt19937;

std::size_t Below(Random* random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(*random);
}

bool OneIn(Random* random, std::size_t n) { return Below(random, n) == 0; }

template <typename List>
const auto& PickFrom(const List& list, Random* random) {
  return list[Below(random, std::size(list))];
}

// Letters in either case, digits and the other bytes DOS takes.
constexpr std::string_view kShortChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_{}~`";
// National letters, in UTF-8: their bytes are 80h and up, which DOS takes as they are.
constexpr std::array<std::string_view, 6> kNational = {"\xC3\x89", "\xC3\xA9", "\xC3\x84",
                                                       "\xC3\xA4", "\xC3\x9F", "\xE2\x82\xAC"};
// Stems that many long names come down to, and the extensions they share: aliases of one
// key, among which real names shaped like those aliases stand.
constexpr std::array<std::string_view, 4> kStems = {"X_Y_", "LONGFI", "IMG_20", "REPORT"};
constexpr std::array<std::string_view, 4> kStemHosts = {"X+y", "longfilename", "IMG_2024",
                                                        "Report"};
constexpr std::array<std::string_view, 3> kStemExts = {"txt", "TXT", "jpg"};
// Bytes DOS refuses in a name, blanks among them: each becomes '_' (the blank goes).
constexpr std::string_view kRefused = "+=,;[] ";
constexpr std::array<std::string_view, 8> kLongExts = {"txt", "html", "tar.gz", "jpeg",
                                                       "md",  "Doc",  "",       "c"};

std::string RandomCase(std::string text, Random* random) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z' && OneIn(random, 2)) c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z' && OneIn(random, 2)) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string ShortChars(std::size_t count, Random* random) {
  std::string text;
  while (text.size() < count) {
    if (OneIn(random, 40)) {
      const std::string_view letter = PickFrom(kNational, random);
      if (text.size() + letter.size() <= count) text += letter;
    } else {
      text += PickFrom(kShortChars, random);
    }
  }
  return text;
}

// A name that is a valid 8.3 name once upper-cased: plain, shaped like an alias, or the
// name of a device (a file of that name is listed as any other).
std::string ShortName(const FolderForms& forms, Random* random) {
  if (forms.posix_names && OneIn(random, 500)) {
    return RandomCase(
        PickFrom(std::array<std::string, 4>{"CON", "NUL", "CON.TXT", "NUL.DAT"}, random), random);
  }
  if (OneIn(random, 8)) {
    const std::size_t family = Below(random, kStems.size());
    const std::string number = std::to_string(1 + Below(random, OneIn(random, 2) ? 9 : 40));
    const std::string stem(
        kStems[family].substr(0, std::min<std::size_t>(kStems[family].size(), 7 - number.size())));
    return RandomCase(stem + "~" + number + "." + std::string(PickFrom(kStemExts, random)), random);
  }
  std::string name = ShortChars(1 + Below(random, 8), random);
  if (!OneIn(random, 4)) name += "." + ShortChars(1 + Below(random, 3), random);
  return name;
}

// A name that no DOS name is: long, with refused bytes or blanks, with a dot first or two
// dots, or with a long extension.
std::string LongName(const FolderForms& forms, Random* random) {
  switch (Below(random, 6)) {
    case 0: {  // many names that come down to one key
      const std::size_t family = Below(random, kStemHosts.size());
      return std::string(kStemHosts[family]) + kRefused[Below(random, kRefused.size())] +
             std::to_string(Below(random, 100000)) + "." + std::string(PickFrom(kStemExts, random));
    }
    case 1:  // refused bytes and blanks anywhere
    {
      std::string name = ShortChars(1 + Below(random, 6), random);
      std::size_t at = Below(random, name.size() + 1);
      // Inside a national letter only where names may be any bytes.
      while (!forms.posix_names && at < name.size() && (name[at] & 0xC0) == 0x80) ++at;
      name.insert(at, 1, kRefused[Below(random, kRefused.size())]);
      return name + "." + ShortChars(1 + Below(random, 3), random);
    }
    case 2:  // hidden
      return "." + ShortChars(1 + Below(random, 12), random);
    case 3:  // a name with national letters past eight bytes
      return ShortChars(9 + Below(random, 20), random) + "." +
             std::string(PickFrom(kNational, random)) + "x";
    case 4:  // dots inside, or a long extension
      return ShortChars(1 + Below(random, 8), random) + "." +
             std::string(PickFrom(kLongExts, random)) +
             (OneIn(random, 2) ? "." + ShortChars(1 + Below(random, 4), random) : "");
    default:  // long words
      return RandomCase("my document " + ShortChars(Below(random, 30), random), random) + "." +
             std::string(PickFrom(kLongExts, random));
  }
}

// Another spelling of a name kept already: the same capitals, so it gets an alias (or takes
// the name and hands the alias to the other, when it comes first in byte order).
bool CaseTwin(const RandomFolder& folder, Random* random, std::string* out) {
  if (folder.entries.empty()) return false;
  for (int tries = 0; tries < 8; ++tries) {
    const FolderEntry& of = folder.entries[Below(random, folder.entries.size())];
    if (of.form == Form::kDanglingLink || !folder.kept.count(Upper(of.name))) continue;
    std::string twin = RandomCase(of.name, random);
    if (twin != of.name && !folder.names.count(twin)) {
      *out = twin;
      return true;
    }
  }
  return false;
}

// A name with its letter case folded as a host that ignores case folds it: the ASCII letters
// and the national ones this folder's names take.
std::string Folded(const std::string& name) {
  std::string folded = Upper(name);
  for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
    if (folded[i] == '\xC3' && (folded[i + 1] == '\xA9' || folded[i + 1] == '\xA4')) {
      folded[i + 1] = static_cast<char>(folded[i + 1] - 0x20);  // e and a with their marks
    }
  }
  return folded;
}

// Whether a name given to the host is a name of its own: not too long, no separator, no
// wildcard, no dot alone, and another file than every one before it.
bool Usable(const RandomFolder& folder, const FolderForms& forms, const std::string& name) {
  return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
         name.find_first_of("/\\:*?\"<>|") == std::string::npos && !folder.names.count(name) &&
         (forms.posix_names ||
          (name.back() != '.' && name.back() != ' ' && !folder.folded.count(Folded(name))));
}

Form DrawForm(const FolderForms& forms, bool has_file, Random* random) {
  const std::size_t draw = Below(random, 100);
  if (draw < 3) return Form::kDirectory;
  if (forms.fifos && draw < 4) return Form::kFifo;
  if (forms.links && draw < 7 && has_file) return Form::kLinkToFile;
  if (forms.links && draw < 8) return Form::kLinkToDirectory;
  return Form::kFile;
}

std::uint64_t DrawSize(const FolderForms& forms, Random* random) {
  const std::size_t draw = Below(random, 100);
  if (draw < 70) return Below(random, 5000);
  if (draw < 90) return Below(random, 1000000);
  if (draw < 98 || !forms.huge_sizes) return Below(random, 100000000);
  return 100000000 + std::uniform_int_distribution<std::uint64_t>(0, 9900000000)(*random);
}

void Add(RandomFolder* folder, std::string name, Form form, const FolderForms& forms,
         Random* random) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.form = form;
  if (form == Form::kFile) entry.size = DrawSize(forms, random);
  if (form == Form::kLinkToFile) {
    for (;;) {
      const FolderEntry& target = folder->entries[Below(random, folder->entries.size())];
      if (target.form == Form::kFile) {
        entry.target = target.name;
        entry.size = target.size;
        break;
      }
    }
  }
  if (form == Form::kLinkToDirectory) entry.target = ".";
  if (form == Form::kDanglingLink) entry.target = "no such target";
  folder->names.insert(entry.name);
  folder->folded.insert(Folded(entry.name));
  folder->entries.push_back(std::move(entry));
}

}  // namespace

void Grow(RandomFolder* folder, std::size_t entries, std::size_t aliases, const FolderForms& forms,
          Random* random) {
  bool has_file = std::any_of(folder->entries.begin(), folder->entries.end(),
                              [](const FolderEntry& e) { return e.form == Form::kFile; });
  while (folder->entry_count < entries) {
    const std::size_t left = entries - folder->entry_count;
    const std::size_t aliases_left = aliases - folder->aliases;
    // Aliases and kept names spread evenly over what is left to make.
    const bool alias =
        aliases_left == left || (aliases_left > 0 && Below(random, left) < aliases_left);
    std::string name;
    if (alias && forms.posix_names && OneIn(random, 5) && CaseTwin(*folder, random, &name)) {
      // taken below as an alias, as its capitals are kept already
    } else {
      name = alias ? LongName(forms, random) : ShortName(forms, random);
    }
    if (!Usable(*folder, forms, name)) continue;
    const std::string upper = Upper(name);
    const bool keeps = IsValidShortName(upper) && !folder->kept.count(upper);
    if (keeps == alias) continue;
    if (forms.links && OneIn(random, 100)) {
      Add(folder, name, Form::kDanglingLink, forms, random);
      continue;
    }
    const Form form = DrawForm(forms, has_file, random);
    has_file = has_file || form == Form::kFile;
    Add(folder, name, form, forms, random);
    ++folder->entry_count;
    if (keeps) {
      folder->kept.insert(upper);
    } else {
      ++folder->aliases;
    }
  }
}

std::vector<Entry> EntriesOf(const RandomFolder& folder) {
  std::vector<Entry> entries;
  for (const FolderEntry& entry : folder.entries) {
    switch (entry.form) {
      case Form::kDanglingLink:
        break;
      case Form::kDirectory:
      case Form::kLinkToDirectory:
        entries.push_back(Entry{entry.name, Kind::kDirectory, 0});
        break;
      case Form::kFifo:
        entries.push_back(Entry{entry.name, Kind::kSystem, 0});
        break;
      case Form::kFile:
      case Form::kLinkToFile:
        entries.push_back(Entry{entry.name, Kind::kFile, entry.size});
        break;
    }
  }
  return entries;
}

std::vector<std::string> MasksFor(const RandomFolder& folder, Random* random) {
  std::vector<std::string> masks = {
      "*.*",          "*",           "*.",       "*.TXT", "*.txt",  "?A*.*", "X_Y_~1?.*", "*.?",
      "IMG_20~*.JPG", "\xC3\x89*.*", "*.tar.gz", ".*",    "con.txt"};
  if (folder.entries.empty()) return masks;
  const std::vector<Entry> entries = EntriesOf(folder);
  if (entries.empty()) return masks;
  const std::vector<std::string> hosts = NamesOf(entries);
  const std::vector<std::string> dos = DosNames(hosts);
  const std::size_t some = Below(random, entries.size());
  const std::size_t other = Below(random, entries.size());
  masks.push_back(hosts[some]);
  masks.push_back(Upper(hosts[other]));
  std::string small = dos[Below(random, entries.size())];
  for (char& c : small) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  masks.push_back(small);
  masks.emplace_back("NOTTHERE.TXT");
  return masks;
}

}  // namespace listing_reference

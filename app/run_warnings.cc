#include "app/run_warnings.h"

#include <algorithm>
#include <set>
#include <vector>

#include "app/section_listing.h"
#include "dos/dos.h"
#include "dos/host_names.h"
// The one way out of the standard error, for the version's lines, which go out as they
// are, without the "look_cat: " of every other line.
#include "inistore/ini_store.h"

namespace listing {
namespace {

// The version as --version names it, the program's name first.
constexpr std::string_view kVersionLine = "look_cat " LOOK_CAT_VERSION;

// Where the licence text is: in a Linux install the package's copyright file, in the
// Windows zip LICENSE beside the program; in the source tree LICENSE.
#ifdef _WIN32
constexpr std::string_view kLicenceLines[] = {
    "License: MIT, in LICENSE beside look_cat.exe and in LICENSE of the source tree.",
};
#else
constexpr std::string_view kLicenceLines[] = {
    "License: MIT, in /usr/share/doc/look-cat/copyright of an installed copy",
    "and in LICENSE of the source tree.",
};
#endif

void WriteVersion() {
  dos::VersionLine(kVersionLine);
  dos::VersionLine("Copyright (c) 2026 the look_cat authors");
  for (std::string_view line : kLicenceLines) dos::VersionLine(line);
  dos::VersionLine("There is NO WARRANTY, to the extent permitted by law.");
}

// The DOS form of a path relative to the program's folder, "/" written "\\".
std::string BesideProgram(std::string_view relative) {
  const std::string program = dos::ParamStr(0);
  const std::size_t cut = program.find_last_of('\\');
  if (cut == std::string::npos) return {};
  std::string path = program.substr(0, cut + 1) + std::string(relative);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The host path of an installed document, empty when the program is not installed (a
// build folder's program has no such file beside it).
std::string InstalledDocument(std::string_view relative) {
  const std::string path = BesideProgram(relative);
  if (path.empty()) return {};
  dos::FoundFile found;
  if (dos::FindFile(path, 0, &found) != 0 || !found.regular) return {};
  return found.host_path;
}

// Where the manual is: the manual page and the README by name, then, for a program that
// is installed, their files in its install (found from its own folder by the relative
// folders of the build), as the host names them.
std::vector<std::string> ManualLines() {
  std::vector<std::string> lines = {"manual: " LOOK_CAT_MANUAL
                                    " (the configuration, the reports, every exit code)"};
  constexpr std::string_view kDocFromProgram = LOOK_CAT_DOC_FROM_PROGRAM;
  constexpr std::string_view kManFromProgram = LOOK_CAT_MAN_FROM_PROGRAM;
  if (kDocFromProgram.empty() || kManFromProgram.empty()) return lines;
  const std::string page = InstalledDocument(std::string(kManFromProgram) + "/man1/look_cat.1.gz");
  const std::string readme = InstalledDocument(std::string(kDocFromProgram) + "/README.md");
  if (page.empty() || readme.empty()) return lines;
  lines.push_back("  installed as " + page);
  lines.push_back("  and " + readme);
  return lines;
}

void WriteUsage() {
  for (std::string_view text : {
           "usage: look_cat [CONFIG]",
           "  CONFIG names the configuration: its extension becomes .INI (without it, the",
           "  program's own path with .INI); it must exist, and then NAME.INI is read from",
           "  the current folder, NAME being the first 8 characters of CONFIG's name.",
           "  After a run ended by an error or Ctrl-C, NAME.INI is written back there in",
           "  normal form, the previous file kept as NAME.BAK (NAME.TMP while it is saved).",
           "  look_cat --version: the version and the licence.",
           "exit codes: 0 done (also with missing or empty catalogs), 100 configuration not",
           "  found, 255 Ctrl-C, any other: a run-time error of that number (2 file not",
           "  found, 3 path not found, 5 access denied, 101 disk full, 203 out of memory, ...)",
       }) {
    dos::Note(text);
  }
  for (const std::string& line : ManualLines()) dos::Note(line);
}

std::string SectionName(int number) {
  return "[" + std::string(kSectionPrefix) + std::to_string(number) + "]";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Takes an unbroken range of missing sections, both ends included, so that a large countsec over
// few sections gives a few lines and not one for every number.
void WarnOfMissing(int first, int last) {
  if (first == last) {
    dos::Warn("section " + SectionName(first) + " is missing: it is listed with its defaults");
  } else {
    dos::Warn("sections " + SectionName(first) + " to " + SectionName(last) +
              " are missing: they are listed with their defaults");
  }
}

}  // namespace

// The store checks names while it loads, and the first option read triggers that load, so a later
// call would miss it. The flag tells an exact section name (false) from a prefix that a number
// follows (true).
void TellStoreWhatIsRead() {
  inistore::IniKnownSection common{std::string(kCommonSection), false, {}};
  for (const OptionKey& option : kCommonKeys) common.keys.emplace_back(option.key);
  inistore::IniKnownSection numbered{std::string(kSectionPrefix), true, {}};
  for (const OptionKey& option : kSectionKeys) numbered.keys.emplace_back(option.key);
  inistore::SetIniKnownSections({common, numbered});
}

bool AsksForHelp(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "-?" || argument == "/?";
}

bool AsksForVersion(std::string_view argument) { return argument == "--version"; }

void NoteMissingConfig(const RunState& run) {
  const int arguments = dos::ParamCount();
  if (arguments == 1 && AsksForVersion(dos::ParamStr(1))) {
    WriteVersion();
    return;
  }
  if (arguments == 1 && AsksForHelp(dos::ParamStr(1))) {
    WriteUsage();
    return;
  }
  std::string line = "configuration file not found: " + dos::HostPathOf(run.ConfigName) +
                     " (current folder: " + dos::HostCurrentDir() + ")";
  if (arguments != 1) {
    line += arguments == 0 ? "; without an argument"
                           : "; " + std::to_string(arguments) +
                                 " arguments are ignored (an argument ends at a blank, so a "
                                 "name cannot hold one), and";
    line += " the program's own configuration is tested; look_cat --help explains";
  }
  dos::Note(line);
}

bool WarnOfConfigRead(const RunState& run, const dos::FoundFile& named) {
  const std::string read = inistore::IniFileNameFor(run.ConfigBase);
  dos::FoundFile found;
  const bool read_exists = inistore::FindIniFile(run.ConfigBase, &found);
  if (dos::SameFoundFile(named, found)) return true;
  const std::string tested = dos::HostPathOf(run.ConfigName);
  const std::string why =
      "the configuration is always read from the current folder, under at most 8 characters "
      "of its name";
  if (read_exists) {
    dos::Warn("the configuration read is " + dos::HostPathOf(read) + ", not " + tested + ": " +
              why);
    return true;
  }
  dos::Warn("the configuration read is " + read + " of the current folder (" +
            dos::HostCurrentDir() + "), not " + tested +
            ", and it does not exist: every option takes its default; " + why);
  return false;
}

namespace {

// The first listed section whose report is the standard output (an empty Output, or an
// empty file under onefile "1"); 0 when none is.
int FirstReportToStandardOutput(const RunState& run) {
  const RunOptionsRecord& options = run.RunOptions;
  if (options.onefile == "1") return options.countsec >= 1 && options.file.empty() ? 1 : 0;
  for (int number = 1; number <= options.countsec; ++number) {
    std::string output;
    inistore::ReadIniString(run.ConfigBase, std::string(kSectionPrefix) + std::to_string(number),
                            kSectionKeys[kOutput].key, output, kSectionKeys[kOutput].default_text);
    if (output.empty()) return number;
  }
  return 0;
}

// What becomes of the reports when no catalog block is ever written: they are deleted
// under erase=1, which the standard output cannot be.
std::string ReportsWithoutBlocks(const RunState& run) {
  if (run.RunOptions.erase != "1") return ": a report holds only its date line";
  const int number = FirstReportToStandardOutput(run);
  if (number == 0) return ", and each report is deleted (erase=1)";
  return ", and erase=1 deletes each report; that of " + SectionName(number) +
         " is the standard output (" +
         (run.RunOptions.onefile == "1" ? "the option file" : "its Output") +
         " is empty), which cannot be deleted: the run ends there with run-time error 2";
}

// What the run does with a value of `key` that is neither "1" nor "0".
std::string NeitherOneNorZero(CommonKey key, const RunState& run) {
  switch (key) {
    case kScreen:
      return "the sections are not echoed, as with 0";
    case kOnefile:
      return "each section writes its own Output, and only the first catalog block can be "
             "written: a section after it ends the run with run-time error 105 (or 103)";
    case kEmptycat:
      return "no catalog block is written" + ReportsWithoutBlocks(run);
    case kErase:
      return "a report without a catalog block is kept, as with 0";
    case kFile:  // a name and a number, never judged as 1 or 0
    case kCountsec:
    case kCommonKeyCount:
      break;
  }
  return {};
}

std::string Sections(int count) {
  // Zero and negative counts alike, since the section loop starts at 1 and then does not run at
  // all.
  if (count < 1) return "no section is listed";
  if (count == 1) return SectionName(1) + " alone is listed";
  return SectionName(1) + " to " + SectionName(count) + " are listed";
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A text in the form of the number rule (blanks, a sign, "$" for hexadecimal, digits)
// whose value does not fit it.
bool OutOfRange(std::string_view text) {
  std::int32_t number = 0;
  if (inistore::ParseIniNumber(text, number)) return false;
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                     hex ? IsHexDigit : IsDecimalDigit);
}

// A countsec whose count is not the one it looks like: no number or one out of range (the
// default is used), a number that the low 16 bits change, or one below 0.
void WarnOfCount(std::string_view text, std::int16_t count) {
  const std::string subject = std::string(kCommonKeys[kCountsec].key) + " " + Quoted(text);
  const std::string defaulted = ": the default " +
                                std::string(kCommonKeys[kCountsec].default_text) + " is used, " +
                                Sections(count);
  std::int32_t number = 0;
  if (OutOfRange(text)) {
    dos::Warn(subject + " is a number out of range (-2147483648 to 2147483647, or $0 to " +
              "$FFFFFFFF)" + defaulted);
  } else if (!inistore::ParseIniNumber(text, number)) {
    const bool blanks = dos::TrimBlanks(text) != text;
    dos::Warn(subject + " is not a number" +
              (blanks ? std::string(" (a blank after it counts)") : std::string()) + defaulted);
  } else if (number != count) {
    dos::Warn(subject + " is taken as its low 16 bits, " + std::to_string(count) + ": " +
              Sections(count));
  } else if (count < 0) {
    dos::Warn(subject + " is below 0: " + Sections(count));
  }
}

// The limit of the signed 16-bit option: no setting of countsec reaches a section with a higher
// number.
constexpr std::uint32_t kMostSections = 32767;  // the largest countsec

}  // namespace

void WarnOfValues(const RunState& run) {
  RunOptionsRecord options = run.RunOptions;
  for (int i = 0; i < kCommonKeyCount; ++i) {
    const auto key = static_cast<CommonKey>(i);
    const OptionKey& option = kCommonKeys[key];
    if (option.judged == Judged::kCount) {
      std::string text;
      inistore::ReadIniString(run.ConfigBase, kCommonSection, option.key, text,
                              option.default_text);
      WarnOfCount(text, options.countsec);
      continue;
    }
    if (option.judged != Judged::kOneOrZero) continue;
    const std::string& value = *TextOption(options, key);
    if (value == "1" || value == "0") continue;
    const std::string_view bare = dos::TrimBlanks(value);
    const std::string blanks =
        bare == "1" || bare == "0"
            ? " (the blanks around it count: it is not " + std::string(bare) + ")"
            : std::string();
    dos::Warn(std::string(option.key) + " " + Quoted(value) + " is neither 1 nor 0" + blanks +
              ": " + NeitherOneNorZero(key, run));
  }
}

void WarnOfSections(std::int16_t countsec) {
  const int last = countsec;
  std::vector<bool> present(last > 0 ? static_cast<std::size_t>(last) + 1 : 1, false);
  std::vector<std::string> never;
  // A header given again is the store's to name; only the first of a name is read.
  std::set<std::string> seen;
  for (const std::string& name : inistore::IniSectionNames()) {
    if (!seen.insert(dos::UpperAscii(name)).second) continue;
    const inistore::IniSectionNumber section = inistore::IniSectionNumberOf(name, kSectionPrefix);
    if (!section.numbered) continue;
    if (!section.formed) {
      never.push_back("section [" + name + "] is never read: " +
                      (section.number == 0
                           ? "the sections are numbered from 1"
                           : "the run names its sections without leading zeros (" + SectionName(7) +
                                 ", not [" + std::string(kSectionPrefix) + "07])"));
    } else if (section.number <= static_cast<std::uint32_t>(std::max(last, 0))) {
      present[section.number] = true;
    } else {
      never.push_back("section " +
                      (section.number <= kMostSections
                           ? SectionName(static_cast<int>(section.number))
                           : "[" + name + "]") +
                      " is never listed: countsec is " + std::to_string(last) +
                      (section.number > kMostSections
                           ? std::string(", and at most ") + std::to_string(kMostSections)
                           : std::string()));
    }
  }
  for (int first = 1; first <= last; ++first) {
    if (present[static_cast<std::size_t>(first)]) continue;
    int end = first;
    while (end < last && !present[static_cast<std::size_t>(end) + 1]) ++end;
    WarnOfMissing(first, end);
    first = end;
  }
  for (const std::string& line : never) dos::Warn(line);
}

void WarnOfSearch(int code, const SectionSettings& settings, std::string_view pattern) {
  if (code == 0 || code == dos::kNoMoreFiles) return;
  const std::string section = SectionName(Run().SectionNo);
  const std::string& emptycat = Run().RunOptions.emptycat;
  // Under "1" and "0" alike the block is written, without the empty marker; under any
  // other value there is no block, for this catalog as for every other.
  const std::string in_report =
      emptycat == "1" ? "the report gets its heading and no entries, and no \"" +
                            std::string(kCatalogEmpty) + "\" line"
      : emptycat == "0"
          ? std::string("the report gets its heading and no entries")
          : "no block is written for it, as for every catalog under emptycat " + Quoted(emptycat);
  if (dos::SearchMaskRejected(pattern)) {
    dos::Warn(section + " Maska " + Quoted(settings.Maska) +
              " is no DOS mask (a second dot, or a dot first): " + in_report);
    return;
  }
  const std::string problem = code == dos::kPathNotFound
                                  ? "does not exist or is not a folder"
                                  : "cannot be read (" + std::string(dos::ErrorText(code)) + ")";
  dos::Warn(section + " Catalog " + Quoted(settings.Catalog) + " " + problem + ": " + in_report);
}

}  // namespace listing

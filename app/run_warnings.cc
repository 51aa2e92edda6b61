#include "app/run_warnings.h"

#include <algorithm>
#include <vector>

#include "dos/dos.h"
#include "dos/host_names.h"
#include "inistore/ini_store.h"

namespace listing {
namespace {

std::string SectionName(int number) {
  return "[" + std::string(kSectionPrefix) + std::to_string(number) + "]";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

void WarnOfMissing(int first, int last) {
  if (first == last) {
    dos::Warn("section " + SectionName(first) + " is missing: it is listed with its defaults");
  } else {
    dos::Warn("sections " + SectionName(first) + " to " + SectionName(last) +
              " are missing: they are listed with their defaults");
  }
}

}  // namespace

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
  if (arguments != 1) return;
  const std::string argument = dos::ParamStr(1);
  if (AsksForVersion(argument)) {
    dos::Note("look_cat " LOOK_CAT_VERSION);
    dos::Note("Copyright (c) 2026 the look_cat authors; MIT License (see LICENSE)");
    return;
  }
  if (!AsksForHelp(argument)) return;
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
           // One text, with the manual's place from the build.
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
           "manual: " LOOK_CAT_MANUAL " (the configuration, the reports, every exit code)",
       }) {
    dos::Note(text);
  }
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

// What the run does with a value of `key` that is neither "1" nor "0".
std::string NeitherOneNorZero(CommonKey key, const RunOptionsRecord& options) {
  switch (key) {
    case kScreen:
      return "the sections are not echoed, as with 0";
    case kOnefile:
      return "each section writes its own Output, and only the first catalog block can be "
             "written: a section after it ends the run with run-time error 105 (or 103)";
    case kEmptycat:
      return options.erase == "1"
                 ? "no catalog block is written, and the report is deleted (erase=1)"
                 : "no catalog block is written: a report holds only its date line";
    case kErase:
      return "a report without a catalog block is kept, as with 0";
    default:
      return {};
  }
}

std::string Sections(int count) {
  if (count < 1) return "no section is listed";
  if (count == 1) return SectionName(1) + " alone is listed";
  return SectionName(1) + " to " + SectionName(count) + " are listed";
}

// A countsec whose count is not the one it looks like: no number (the default is used),
// a number that the low 16 bits change, or one below 0.
void WarnOfCount(std::string_view text, std::int16_t count) {
  const std::string subject = std::string(kCommonKeys[kCountsec].key) + " " + Quoted(text);
  std::int32_t number = 0;
  if (!inistore::ParseIniNumber(text, number)) {
    const bool blanks = dos::TrimBlanks(text) != text;
    dos::Warn(subject + " is not a number" +
              (blanks ? std::string(" (a blank after it counts)") : std::string()) +
              ": the default " + std::string(kCommonKeys[kCountsec].default_text) + " is used, " +
              Sections(count));
  } else if (number != count) {
    dos::Warn(subject + " is taken as its low 16 bits, " + std::to_string(count) + ": " +
              Sections(count));
  } else if (count < 0) {
    dos::Warn(subject + " is below 0: " + Sections(count));
  }
}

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
              ": " + NeitherOneNorZero(key, options));
  }
}

void WarnOfSections(std::int16_t countsec) {
  const int last = countsec;
  std::vector<bool> present(last > 0 ? static_cast<std::size_t>(last) + 1 : 1, false);
  std::vector<std::string> never;
  for (const std::string& name : inistore::IniSectionNames()) {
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
  if (dos::SearchMaskRejected(pattern)) {
    dos::Warn(section + " Maska " + Quoted(settings.Maska) +
              " is no DOS mask (a second dot, or a dot first): the catalog is reported as "
              "empty");
    return;
  }
  const std::string problem = code == dos::kPathNotFound
                                  ? "does not exist or is not a folder"
                                  : "cannot be read (" + std::string(dos::ErrorText(code)) + ")";
  dos::Warn(section + " Catalog " + Quoted(settings.Catalog) + " " + problem +
            ": the report says it is empty");
}

}  // namespace listing

#include "app/run_warnings.h"

#include <vector>

#include "inistore/ini_store.h"
#include "platform/dos.h"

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
  inistore::Store.IniKnownSections = {
      {"common", false, {"screen", "onefile", "file", "emptycat", "erase", "countsec"}},
      {std::string(kSectionPrefix), true, {"Catalog", "Output", "Maska"}},
  };
}

bool AsksForHelp(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "-?" || argument == "/?";
}

void NoteMissingConfig(const RunState& run, bool help) {
  dos::Note("configuration file not found: " + dos::HostPathOf(run.ConfigName) +
            " (current folder: " + dos::HostCurrentDir() + ")");
  if (!help) return;
  for (std::string_view line : {
           "usage: look_cat [CONFIG]",
           "  CONFIG names the configuration: its extension becomes .INI (without it, the",
           "  program's own path with .INI); it must exist, and then NAME.INI is read from",
           "  the current folder, NAME being the first 8 characters of CONFIG's name.",
           "  After a run ended by an error or Ctrl-C, NAME.INI is written back there in",
           "  normal form, the previous file kept as NAME.BAK (NAME.TMP while it is saved).",
           "exit codes: 0 done (also with missing or empty catalogs), 100 configuration not",
           "  found, 255 Ctrl-C, any other: a run-time error of that number (2 file not",
           "  found, 3 path not found, 5 access denied, 101 disk full, 203 out of memory, ...)",
           "manual: " LOOK_CAT_MANUAL " (the configuration, the reports, every exit code)",
       }) {
    dos::Note(line);
  }
}

bool WarnOfConfigRead(const RunState& run) {
  const std::string read = inistore::IniFileNameFor(run.ConfigBase);
  if (dos::SameHostEntry(run.ConfigName, read)) return true;
  const std::string tested = dos::HostPathOf(run.ConfigName);
  const std::string why =
      "the configuration is always read from the current folder, under at most 8 characters "
      "of its name";
  if (inistore::FileExists(read)) {
    dos::Warn("the configuration read is " + dos::HostPathOf(read) + ", not " + tested + ": " +
              why);
    return true;
  }
  dos::Warn("the configuration read is " + read + " of the current folder (" +
            dos::HostCurrentDir() + "), not " + tested +
            ", and it does not exist: every option takes its default; " + why);
  return false;
}

int SectionNumberOf(std::string_view name) {
  const std::string_view prefix = kSectionPrefix;
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 5) return 0;
  if (inistore::UpperCaseStr(name.substr(0, prefix.size())) != prefix) return 0;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '0') return 0;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

void WarnOfSections(std::int16_t countsec) {
  const int last = countsec;
  std::vector<bool> present(last > 0 ? static_cast<std::size_t>(last) + 1 : 1, false);
  std::vector<int> beyond;
  for (const std::string& name : inistore::IniSectionNames()) {
    const int number = SectionNumberOf(name);
    if (number == 0) continue;
    if (number <= last) {
      present[static_cast<std::size_t>(number)] = true;
    } else {
      beyond.push_back(number);
    }
  }
  for (int first = 1; first <= last; ++first) {
    if (present[static_cast<std::size_t>(first)]) continue;
    int end = first;
    while (end < last && !present[static_cast<std::size_t>(end) + 1]) ++end;
    WarnOfMissing(first, end);
    first = end;
  }
  for (int number : beyond) {
    dos::Warn("section " + SectionName(number) + " is never listed: countsec is " +
              std::to_string(last));
  }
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

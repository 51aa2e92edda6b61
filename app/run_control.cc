#include "app/run_control.h"

#include "app/run_warnings.h"
#include "app/section_listing.h"
#include "inistore/ini_store.h"

namespace listing {

namespace {

void WriteBanner() {
  ConsoleLine(kBannerTitle);
  ConsoleLine(kBannerMaker);
  ConsoleLine(kBannerUsage);
  ConsoleLine();
}

// Exactly one argument names the configuration; none, or two and more, leave the
// program's own path.
void ChooseConfigFile() {
  RunState& run = Run();
  const bool named = dos::ParamCount() == 1;
  const std::string path = dos::Cut(dos::ParamStr(named ? 1 : 0));
  run.ConfigBase = ConfigBaseOf(path);
  run.ConfigName = dos::Cut(run.ConfigBase + ".INI");
  if (named) ConsoleLine(dos::Cut(std::string(kConfigFileLine) + run.ConfigName));
}

// In the order of the table; the first read loads the store.
void ReadRunOptions() {
  RunState& run = Run();
  RunOptionsRecord& options = run.RunOptions;
  for (int i = 0; i < kCommonKeyCount; ++i) {
    const auto key = static_cast<CommonKey>(i);
    const OptionKey& option = kCommonKeys[key];
    if (std::string* text = TextOption(options, key); text != nullptr) {
      inistore::ReadIniString(run.ConfigBase, kCommonSection, option.key, *text,
                              option.default_text);
    } else {
      inistore::ReadIniInteger(run.ConfigBase, kCommonSection, option.key, options.countsec,
                               kCountsecDefault);
    }
  }
}

}  // namespace

// Only the last component's dot is the extension's: on today's hosts "./site.ini" and
// folders with dots in their names are ordinary, and the first dot of the whole path
// would take the extension out of a folder's name.
std::string ConfigBaseOf(std::string_view path) {
  std::string base(path);
  const std::size_t separator = base.find_last_of("\\/:");
  const std::size_t dot = base.find('.', separator == std::string::npos ? 0 : separator + 1);
  if (dot != std::string::npos) base.erase(dot, 4);
  return base;
}

void LookCat() {
  RunState& run = Run();
  WriteBanner();
  run.StartDir = dos::CurrentDir();
  ChooseConfigFile();
  // A configuration missing beside its backup or temporary file: another run's save may be
  // between its renames, and the store waits for it; a save cut short (power lost, the
  // process killed) left it so, and the store tells the user which file is which.
  dos::FoundFile named;
  if (!inistore::ConfigFileFound(run.ConfigName, run.ConfigBase, &named)) {
    ConsoleLine(kConfigMissing);
    NoteMissingConfig(run);
    dos::Halt(kConfigMissingCode);
  }
  const bool store_file_exists = WarnOfConfigRead(run, named);
  TellStoreWhatIsRead();
  ReadRunOptions();
  WarnOfValues(run);
  if (store_file_exists && !inistore::IniLoadFailed()) {
    WarnOfSections(run.RunOptions.countsec);
  }
  // The bound is taken once; the counter is wider than SectionNo so that a bound of 32767
  // still ends the loop.
  const int last = run.RunOptions.countsec;
  for (int number = 1; number <= last; ++number) {
    run.SectionNo = static_cast<std::int16_t>(number);
    ListSection();
  }
  if (run.ListingCount > 0) WriteReportFooter();
  inistore::FreeIniFile();
}

}  // namespace listing

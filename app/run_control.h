// Run control of the listing run: the banner, the choice of the configuration file, the
// run-wide options, the loop over the numbered sections and the normal end.
//
// The run state below is the one instance for the whole process. Run control fills it and
// the section listing (section_listing.h) works on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace listing {

// The run-wide options of section "common". The texts stay as the store returns them and
// are only ever compared, byte for byte, with "1" and "0".
struct RunOptionsRecord {
  std::string screen = "1";    // exactly "1": each section's settings are echoed
  std::string onefile = "0";   // "1": one shared report file; "0": one per section
  std::string file = "dir.log";  // the shared report file, used under onefile "1"
  std::string emptycat = "1";  // how a catalog without matching files is reported
  std::string erase = "1";     // exactly "1": a report file without a block is deleted
  std::int16_t countsec = 1;   // the numbered sections DIR1 up to DIRcountsec
};

struct RunState {
  RunOptionsRecord RunOptions;
  std::string StartDir;    // the current directory, taken once; every default Catalog
  std::string ConfigBase;  // the configuration path without its extension: every read's file
  std::string ConfigName;  // ConfigBase + ".INI": tested for existence and shown
  std::int16_t SectionNo = 0;     // the section being listed
  std::int16_t ListingCount = 0;  // catalog blocks written so far, in the whole run
  dos::TextFile ReportFile;       // the one report file object, renamed at every section
};

// The run state of the process.
RunState& Run();

// The texts of the console and of the report files.
inline constexpr std::string_view kBannerTitle =
    "LOOK_CAT v1.3/DOS.  Looking up of files in the indicated catalog.";
inline constexpr std::string_view kBannerMaker = "Kestrova Software";
inline constexpr std::string_view kBannerUsage = "Usage: LOOK_CAT.EXE [look_cat.ini]";
inline constexpr std::string_view kConfigFileLine = "Config file:  ";
inline constexpr std::string_view kConfigMissing = "ERROR_100: Config file not found!";
inline constexpr int kConfigMissingCode = 100;

// One console line (CR LF added), tested at once: a failed write ends the run as a
// run-time error with its code.
void ConsoleLine(std::string_view text = {});

// The configuration base of a path: the first "." of its last component (after the last
// "\", "/" or ":") and the three characters after it are removed, fewer when the path
// ends sooner; a last component without a dot is taken whole.
std::string ConfigBaseOf(std::string_view path);

// The listing run from the banner to the released store. Returns normally only at the
// normal end; a missing configuration file halts with 100, a failed console or report file
// operation ends the run as a run-time error.
void LookCat();

}  // namespace listing

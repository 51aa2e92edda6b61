// The run state of the listing run: the one instance for the whole process, filled by run
// control (run_control.h) and worked on by the section listing (section_listing.h) and
// the run's warnings (run_warnings.h), which include this header and not each other; and
// the settings of one section, which the listing reads and the warnings name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace listing {

// The run-wide options of section "common". The texts stay as the store returns them and
// are only ever compared, byte for byte, with "1" and "0".
struct RunOptionsRecord {
  std::string screen = "1";      // exactly "1": each section's settings are echoed
  std::string onefile = "0";     // "1": one shared report file; "0": one per section
  std::string file = "dir.log";  // the shared report file, used under onefile "1"
  std::string emptycat = "1";    // how a catalog without matching files is reported
  std::string erase = "1";       // exactly "1": a report file without a block is deleted
  std::int16_t countsec = 1;     // the numbered sections DIR1 up to DIRcountsec
};

// The settings of one numbered section, "DIR" followed by its number.
struct SectionSettings {
  std::string Catalog;  // the directory searched; default the start directory
  std::string Output;   // the report file; default "dir.txt", or the shared file
  std::string Maska;    // the file mask; default "*.*"
};

struct RunState {
  RunOptionsRecord RunOptions;
  std::string StartDir;           // the current directory, taken once; every default Catalog
  std::string ConfigBase;         // the configuration path without its extension: every read's file
  std::string ConfigName;         // ConfigBase + ".INI": tested for existence and shown
  std::int16_t SectionNo = 0;     // the section being listed
  std::int16_t ListingCount = 0;  // catalog blocks written so far, in the whole run
  dos::TextFile ReportFile;       // the one report file object, renamed at every section
};

// The run state of the process.
RunState& Run();

// One console line (CR LF added), tested at once: a failed write ends the run as a
// run-time error with its code.
void ConsoleLine(std::string_view text = {});

}  // namespace listing

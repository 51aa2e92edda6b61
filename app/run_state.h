// The run state of the listing run: the one instance for the whole process, filled by run
// control (run_control.h) and worked on by the section listing (section_listing.h) and
// the run's warnings (run_warnings.h), which include this header and not each other; and
// the settings of one section, which the listing reads and the warnings name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/option_table.h"
#include "dos/dos.h"

namespace listing {

// The run-wide options of section "common" (kCommonKeys, with their defaults). The texts
// stay as the store returns them and are only ever compared, byte for byte, with "1" and
// "0".
struct RunOptionsRecord {
  std::string screen{kCommonKeys[kScreen].default_text};
  std::string onefile{kCommonKeys[kOnefile].default_text};
  std::string file{kCommonKeys[kFile].default_text};
  std::string emptycat{kCommonKeys[kEmptycat].default_text};
  std::string erase{kCommonKeys[kErase].default_text};
  std::int16_t countsec = kCountsecDefault;
};

// The field of a text option of "common"; null for countsec, the one number.
std::string* TextOption(RunOptionsRecord& options, CommonKey key);

// The settings of one numbered section (kSectionKeys), kSectionPrefix followed by its
// number.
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

// What the listing run says on the standard error: the missing configuration with the
// usage text, and the warnings for what the run does silently and a user of this host
// would not guess. None of it changes the standard output, a file or the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_state.h"

namespace listing {

// Tells the store the sections and keys the run reads, so that its load warns of lines it
// cannot use as meant.
void TellStoreWhatIsRead();

// True when the one argument asks for help: "-h", "--help", "-?" or "/?".
bool AsksForHelp(std::string_view argument);

// True when the one argument asks for the version: "--version".
bool AsksForVersion(std::string_view argument);

// What the standard error says at exit 100: when the one argument asks for help, the
// usage text; when it asks for the version, the version and the licence in the GNU form
// (the lines as they are, the first "look_cat 1.3"); otherwise the file tested, as the
// host names it, and the current folder, and, without exactly one argument, why the
// program's own configuration was tested.
void NoteMissingConfig(const RunState& run);

// Warns when the file the store reads is not the one that was tested, `named` (the store's
// files lie in the current folder, under at most 8 characters of the name), and tells
// whether the store's file exists. The store's file is looked for once (FindIniFile), for
// this and for the load.
bool WarnOfConfigRead(const RunState& run, const dos::FoundFile& named);

// Warns of the values of "common" that do not mean what they look like: a text compared
// with "1" and "0" that is neither, a countsec that is no number, a number out of range or
// not the count it looks like. Says what the run does with each (for an emptycat that
// deletes the reports, where one of them is the standard output, which cannot be).
void WarnOfValues(const RunState& run);

// Warns of the numbered sections the run lists that are missing, and of those it never
// reads: a number beyond countsec, or a name the run never forms (a leading zero, DIR0);
// a name given again once (the store names the header given again). `countsec` is the
// bound of the section loop.
void WarnOfSections(std::int16_t countsec);

// Warns when a catalog's first search step failed (`code` neither 0 nor 18): a mask that
// the search rejects, or a catalog that is missing, no folder or cannot be read; and what
// the report holds for it under the run's emptycat.
void WarnOfSearch(int code, const SectionSettings& settings, std::string_view pattern);

}  // namespace listing

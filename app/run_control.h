// Run control of the listing run: the banner, the choice of the configuration file, the
// run-wide options, the loop over the numbered sections and the normal end.
//
// Run control fills the run state (run_state.h) and the section listing works on it.
#pragma once

#include <string>
#include <string_view>

#include "app/run_state.h"

namespace listing {

// The texts of the console and of the report files.
inline constexpr std::string_view kBannerTitle =
    "LOOK_CAT v1.3/DOS.  Looking up of files in the indicated catalog.";
inline constexpr std::string_view kBannerMaker = "Kestrova Software";
inline constexpr std::string_view kBannerUsage = "Usage: LOOK_CAT.EXE [look_cat.ini]";
inline constexpr std::string_view kConfigFileLine = "Config file:  ";
inline constexpr std::string_view kConfigMissing = "ERROR_100: Config file not found!";
inline constexpr int kConfigMissingCode = 100;

// The configuration base of a path: the first "." of its last component (after the last
// "\", "/" or ":") and the three characters after it are removed, fewer when the path
// ends sooner; a last component without a dot is taken whole.
std::string ConfigBaseOf(std::string_view path);

// The listing run from the banner to the released store. Returns normally only at the
// normal end; a missing configuration file halts with 100, a failed console or report file
// operation ends the run as a run-time error.
void LookCat();

}  // namespace listing

// What only the Windows runner of the end-to-end cases offers: another drive letter for a
// folder, as `subst` makes one.
#pragma once

#include <filesystem>

namespace e2e {

// Maps a free drive letter to `folder` (DefineDosDevice, and under Wine the drive's link in
// the prefix as well) and gives the letter; 0 when no drive could be made.
wchar_t MapDrive(const std::filesystem::path& folder);
// Removes the drive MapDrive made.
void UnmapDrive(wchar_t letter);

}  // namespace e2e

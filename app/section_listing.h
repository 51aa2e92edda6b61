// Section listing and the report writer of the listing run.
//
// A report file is plain text with CR LF lines: a date header each time the file is
// created, one catalog block per section that wrote to it, and, in the last section's
// report file only, the footer. Every console write and report file operation is tested
// right after it; a failure ends the run as a run-time error with its code (3: the report's
// folder is missing, 5: read-only, 101: disk full, 2: a file to append to is gone, 105 and
// 103: a report file that is not open).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_state.h"

namespace listing {

inline constexpr std::string_view kCatalogHeading = ">Catalog of ";
inline constexpr std::string_view kHeadingEnd = "\\:";
inline constexpr std::string_view kCatalogEmpty = "_Catalog is empty_";
inline constexpr std::string_view kEntryRule = "  ---------- ";
inline constexpr std::string_view kEntryUnit = " byte";
inline constexpr std::string_view kFooter = "--- LOOK_CAT v1.3/DOS by Kestrova";

// Lists section Run().SectionNo: reads and echoes its settings, opens the report file by
// the opening policy (created with a date header, or appended to), writes the catalog block
// as emptycat says, closes the file and deletes it under the erase rule. Leaves ReportFile
// closed and ListingCount raised by the blocks written (0 or 1).
void ListSection();

// Appends the footer to the report file that ReportFile last named. Called once, after
// the last section, only when ListingCount is above 0.
void WriteReportFooter();

// "Today is " + the day right-aligned in 2 columns + "/" + the month in 2 digits + "/" +
// the year right-aligned in 4 columns.
std::string DateLine(int year, int month, int day);

// The name right-aligned in 13 columns, the rule, the size right-aligned in 8 columns
// (all its digits when it has more), " byte".
std::string EntryLine(std::string_view name, std::uint64_t size);

// Room for an entry line: a name of up to 255 characters (a DOS name has 12), the rule, the
// 20 digits of the largest size and the unit. Each line is made anew in it.
struct EntryLineBuffer {
  std::array<char, 255 + kEntryRule.size() + 20 + kEntryUnit.size()> bytes;
};

// EntryLine, made in `line`: the text stays valid while `line` is not used again.
std::string_view FormatEntryLine(std::string_view name, std::uint64_t size, EntryLineBuffer* line);

}  // namespace listing

#include "app/section_listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>

#include "app/run_state.h"
#include "app/run_warnings.h"
#include "dos/dos.h"
#include "inistore/ini_store.h"

namespace listing {

namespace {

constexpr std::string_view kReport = "report file";
constexpr int kEntryNameColumns = 13;
constexpr int kEntrySizeColumns = 8;

// Texts are joined as the system joins them: a result longer than 255 keeps its start.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return dos::Cut(text);
}

std::string RightAligned(std::string_view text, int columns) {
  const auto width = static_cast<std::size_t>(columns);
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

// A failure ends the run at once; the full buffers of a report file may wait and reach
// the host together (WriteLineChecked), which nothing but the time of the writes shows.
void ReportLine(std::string_view text = {}) {
  dos::WriteLineChecked(Run().ReportFile, text, kReport);
}

bool EchoOn() { return Run().RunOptions.screen == "1"; }

// In the order of the table; under onefile "1" the Output key is not read.
SectionSettings ReadSectionSettings(const std::string& section) {
  const RunState& run = Run();
  SectionSettings settings;
  const auto read = [&](SectionKey key, std::string& value, std::string_view default_text) {
    inistore::ReadIniString(run.ConfigBase, section, kSectionKeys[key].key, value, default_text);
  };
  read(kCatalog, settings.Catalog, run.StartDir);
  if (run.RunOptions.onefile == "1") {
    settings.Output = run.RunOptions.file;
  } else {
    read(kOutput, settings.Output, kSectionKeys[kOutput].default_text);
  }
  read(kMaska, settings.Maska, kSectionKeys[kMaska].default_text);
  return settings;
}

void EchoSettings(const SectionSettings& settings) {
  ConsoleLine(Join({kSectionKeys[kCatalog].echo, settings.Catalog}));
  ConsoleLine(Join({kSectionKeys[kOutput].echo, settings.Output}));
  ConsoleLine(Join({kSectionKeys[kMaska].echo, settings.Maska}));
  ConsoleLine();
}

void WriteDateHeader() {
  const dos::Date today = dos::GetDate();
  ReportLine(DateLine(today.year, today.month, today.day));
  ReportLine();
}

// The create test and then the append test. Under onefile "1" a file created by a later
// section is closed with its header and opened again, so that the block follows it; under
// a onefile other than "0" and "1" a file is created only while no block exists, and is
// otherwise left unopened (its first write or its close then fails).
void OpenReportFile() {
  RunState& run = Run();
  const std::string& onefile = run.RunOptions.onefile;
  const bool created =
      (onefile == "1" && run.SectionNo == 1) || onefile == "0" || run.ListingCount == 0;
  if (created) {
    dos::RewriteFile(run.ReportFile);
    dos::CheckIO(kReport);
    WriteDateHeader();
  }
  if (onefile == "1" && run.SectionNo >= 2) {
    if (created) {
      dos::CloseFile(run.ReportFile);
      dos::CheckIO(kReport);
    }
    dos::AppendFile(run.ReportFile);
    dos::CheckIO(kReport);
  }
}

// One entry line per file, while the search reports a found file (0). Any other code ends
// the entries: 18 at the end of the catalog, or the failure of a first step.
void WriteEntries(int found, dos::SearchRec& search) {
  EntryLineBuffer line;
  while (found == 0) {
    ReportLine(FormatEntryLine(search.name, search.size, &line));
    found = dos::FindNext(search);
  }
}

void CloseReportFile() {
  dos::CloseFile(Run().ReportFile);
  dos::CheckIO(kReport);
}

void BeginBlock(const SectionSettings& settings) {
  RunState& run = Run();
  ++run.ListingCount;
  ReportLine(Join({kCatalogHeading, settings.Catalog, kHeadingEnd}));
}

// The catalog's first search step. Memory that runs out ends the run with 203 wherever it
// runs out, a folder read by the host included: such a catalog is never taken for one
// that cannot be read, whose report says it is empty.
int SearchCatalog(const SectionSettings& settings, std::string_view pattern,
                  dos::SearchRec& search) {
  const int found = dos::FindFirst(pattern, dos::kAttrAnyFile, search);
  if (found == dos::kHeapOverflow) dos::RunError(found, "reading the catalog " + settings.Catalog);
  WarnOfSearch(found, settings, pattern);
  return found;
}

// The entries of a block, the empty line that ends it, and the close of the report.
void EndBlock(int found, dos::SearchRec& search) {
  WriteEntries(found, search);
  ReportLine();
  CloseReportFile();
}

void WriteCatalogBlock(const SectionSettings& settings) {
  RunState& run = Run();
  const std::string& emptycat = run.RunOptions.emptycat;
  const std::string pattern = Join({settings.Catalog, "\\", settings.Maska});
  dos::SearchRec search;
  if (emptycat == "1") {
    BeginBlock(settings);
    const int found = SearchCatalog(settings, pattern, search);
    if (found == dos::kNoMoreFiles) {
      ReportLine(kCatalogEmpty);
      ReportLine();
    }
    EndBlock(found, search);
    return;
  }
  const int found = SearchCatalog(settings, pattern, search);
  if (emptycat == "0" && found != dos::kNoMoreFiles) {
    BeginBlock(settings);
    EndBlock(found, search);
    return;
  }
  CloseReportFile();
  if (run.RunOptions.erase == "1" && run.ListingCount == 0) {
    dos::EraseFile(run.ReportFile);
    dos::CheckIO(kReport);
  }
}

}  // namespace

std::string DateLine(int year, int month, int day) {
  std::string month_text = std::to_string(month);
  if (month < 10) month_text = "0" + month_text;
  return Join({"Today is ", RightAligned(std::to_string(day), 2), "/", month_text, "/",
               RightAligned(std::to_string(year), 4)});
}

std::string_view FormatEntryLine(std::string_view name, std::uint64_t size, EntryLineBuffer* line) {
  constexpr auto kNameColumns = static_cast<std::size_t>(kEntryNameColumns);
  constexpr auto kSizeColumns = static_cast<std::size_t>(kEntrySizeColumns);
  name = name.substr(0, dos::kMaxText);
  std::array<char, 20> digits;  // the most a 64-bit number has
  const char* const digits_end = std::to_chars(digits.begin(), digits.end(), size).ptr;
  const auto count = static_cast<std::size_t>(digits_end - digits.data());
  char* const start = line->bytes.data();
  char* end = std::fill_n(start, kNameColumns - std::min(name.size(), kNameColumns), ' ');
  end = std::copy(name.begin(), name.end(), end);
  end = std::copy(kEntryRule.begin(), kEntryRule.end(), end);
  end = std::fill_n(end, kSizeColumns - std::min(count, kSizeColumns), ' ');
  end = std::copy(digits.cbegin(), digits.cbegin() + count, end);
  end = std::copy(kEntryUnit.begin(), kEntryUnit.end(), end);
  // A longer name than a DOS name gives a line that is cut at 255, as any joined text.
  return {start, std::min(static_cast<std::size_t>(end - start), dos::kMaxText)};
}

std::string EntryLine(std::string_view name, std::uint64_t size) {
  EntryLineBuffer line;
  return std::string(FormatEntryLine(name, size, &line));
}

void ListSection() {
  RunState& run = Run();
  const std::string number = std::to_string(run.SectionNo);
  const std::string section = Join({kSectionPrefix, number});
  if (EchoOn()) ConsoleLine(Join({"[", section, "]"}));
  const SectionSettings settings = ReadSectionSettings(section);
  if (EchoOn()) EchoSettings(settings);
  dos::AssignFile(run.ReportFile, settings.Output);
  OpenReportFile();
  WriteCatalogBlock(settings);
}

void WriteReportFooter() {
  RunState& run = Run();
  dos::AppendFile(run.ReportFile);
  dos::CheckIO(kReport);
  ReportLine();
  ReportLine(kFooter);
  CloseReportFile();
}

}  // namespace listing

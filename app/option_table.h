// The one table of what the listing run reads from its configuration: the sections, their
// keys in the order they are read, the defaults, and how each value is taken. The reads of
// the settings, the section echo, what the store is told to check and the run's warnings
// all take the names from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace listing {

// The section of the run-wide options, and the prefix of the numbered sections: "DIR"
// followed by the section number in decimal, without leading zeros.
inline constexpr std::string_view kCommonSection = "common";
inline constexpr std::string_view kSectionPrefix = "DIR";

// How the run takes a value.
enum class Judged {
  kText,       // as it stands: a file name, a folder, a mask
  kOneOrZero,  // compared, byte for byte, with "1" and "0"; any other text is a third case
  kCount,      // the store's number rule, the low 16 bits taken as a signed number
};

struct OptionKey {
  std::string_view key;
  std::string_view default_text;  // empty for Catalog, whose default is the start folder
  Judged judged = Judged::kText;
  std::string_view echo;  // the label of the section echo; empty for the run-wide options
};

// The keys of section "common", in the order they are read.
enum CommonKey { kScreen, kOnefile, kFile, kEmptycat, kErase, kCountsec, kCommonKeyCount };
inline constexpr std::array<OptionKey, kCommonKeyCount> kCommonKeys = {{
    {"screen", "1", Judged::kOneOrZero, {}},    // exactly "1": the sections are echoed
    {"onefile", "0", Judged::kOneOrZero, {}},   // "1": one shared report; "0": one each
    {"file", "dir.log", Judged::kText, {}},     // the shared report, under onefile "1"
    {"emptycat", "1", Judged::kOneOrZero, {}},  // how a catalog without matches is reported
    {"erase", "1", Judged::kOneOrZero, {}},     // exactly "1": a report without a block goes
    {"countsec", "1", Judged::kCount, {}},      // DIR1 up to DIRcountsec are listed
}};
// The decimal digits of a default as a number, at compile time.
constexpr std::int16_t DefaultNumber(std::string_view digits) {
  int number = 0;
  for (const char c : digits) number = number * 10 + (c - '0');
  return static_cast<std::int16_t>(number);
}
inline constexpr std::int16_t kCountsecDefault = DefaultNumber(kCommonKeys[kCountsec].default_text);

// The keys of a numbered section, in the order they are read.
enum SectionKey { kCatalog, kOutput, kMaska, kSectionKeyCount };
inline constexpr std::array<OptionKey, kSectionKeyCount> kSectionKeys = {{
    {"Catalog", {}, Judged::kText, "Scan dir    : "},
    {"Output", "dir.txt", Judged::kText, "Output file : "},
    {"Maska", "*.*", Judged::kText, "Maska       : "},
}};

}  // namespace listing

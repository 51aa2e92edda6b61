// The runs that the fault and memory cases repeat, and what every repetition must keep:
// a folder per run holding the run's own folder ("work", its current directory) and a
// sibling ("outside") that it lists but never changes; the outcome of one run; and the
// check of an outcome against the run without faults.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace e2e::faults {

// Relative path ("work/fx.ini", "outside/", a trailing "/" for a folder) to its bytes.
using Tree = std::map<std::string, std::string>;

struct Fixture {
  std::string label;
  Tree files;                          // what the run folder holds before the run
  std::vector<std::string> read_only;  // files of `files` made read-only
  std::string normal_form;             // the configuration as a save writes it
};

void PrintTo(const Fixture& fixture, std::ostream* out);

// The configuration's files in the run's current folder (found in any letter case).
inline constexpr const char* kConfig = "work/fx.ini";
inline constexpr const char* kBackup = "work/fx.bak";
inline constexpr const char* kTemp = "work/fx.tmp";

// A normal listing of two sections; a run that ends with run-time error 5 (a read-only
// report file) and saves a configuration of some hundred lines; one shared report file.
std::vector<Fixture> Fixtures();

struct Outcome {
  std::filesystem::path folder;
  RunResult result;
  Tree before;  // the run folder as laid out, "work/" and "outside/" included
  Tree after;   // and afterwards
};

// Lays out `fixture` in `folder` (emptied first), runs `binary` there with the
// configuration as its argument, and reads back what the folder holds.
Outcome RunFixture(const std::filesystem::path& binary, const Fixture& fixture,
                   const std::filesystem::path& folder, const ChildSetup& setup);

// Removes a run folder, read-only files included.
void RemoveFolder(const std::filesystem::path& folder);

// What a disturbed run may have done differently from the undisturbed one.
struct Allowance {
  // Exit codes besides the undisturbed run's own.
  std::vector<int> codes;
  // The configuration was not seen, or could not be opened, so the run took every default
  // (the store's rules for a file that is absent, or that it finds but cannot open).
  bool on_defaults = false;
  // The failed call was the write of the run-time error line itself.
  bool report_line_lost = false;
};

// Empty when `got` keeps every rule after a disturbed run; else what went wrong. Rules: an
// exit, not a signal, with a code the tool documents; the run-time error line at the end
// of the standard output exactly when the code is a run-time error, after a prefix of the
// undisturbed output, and a line on the standard error that names it; the configuration untouched,
// saved in its normal form with the previous one as backup, or in one of the states a failed save
// leaves; nothing changed outside the current folder; in the current folder only files the
// undisturbed run makes, and after an exit 0 the same reports, a catalog's block possibly without
// its entries.
std::string Check(const Fixture& fixture, const Outcome& normal, const Outcome& got,
                  const Allowance& allowance);

}  // namespace e2e::faults

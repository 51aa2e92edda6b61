// The fixture of the end-to-end cases: a fresh scratch folder per test, files written and
// read byte for byte, the run of the real binary, and the fixed texts of the tool.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/run_binary.h"

namespace e2e {

inline constexpr std::string_view kBanner =
    "LOOK_CAT v1.3/DOS.  Looking up of files in the indicated catalog.\r\n"
    "Kestrova Software\r\n"
    "Usage: LOOK_CAT.EXE [look_cat.ini]\r\n"
    "\r\n";
inline constexpr std::string_view kFooter = "\r\n--- LOOK_CAT v1.3/DOS by Kestrova\r\n";

// Lines joined, each ended by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines);

// The section echo on the console.
std::string Echo(int section, std::string_view catalog, std::string_view output,
                 std::string_view mask = "*.*");

// The date header for today, "Today is dd/mm/yyyy" and an empty line.
std::string DateHeader();

// A configuration of "[common]" with `common` and then `sections`, CR LF lines, with an
// empty line before every header but the first: the form in which the store saves it.
std::string Config(std::initializer_list<std::string_view> common,
                   std::initializer_list<std::string_view> sections = {});

class LookCatTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Path(std::string_view name) const;
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void MakeDir(std::string_view name) const;
  void MakeReadOnly(std::string_view name) const;
  // A file of `size` bytes that takes no disk space.
  void MakeSparse(std::string_view name, std::uint64_t size) const;
  // A catalog "cat" of one file, and "ro.txt", a read-only report beside it: a run that
  // lists cat into ro.txt ends with run-time error 5, with its configuration loaded.
  void MakeFailingReport() const;
  // The names in the scratch folder, sorted.
  std::vector<std::string> Listing() const;

  RunResult Run(const std::vector<std::string>& args, StdoutMode mode = StdoutMode::kCapture,
                StderrMode err_mode = StderrMode::kCapture) const;
  Child Start(const std::vector<std::string>& args,
              StderrMode err_mode = StderrMode::kCapture) const;

  // Compares a report made by the run with `expected`, in which every "{DATE}" stands for
  // the date header: the date at the start of the test, or at its end when the run went
  // over midnight.
  void ExpectReport(std::string_view name, std::string_view expected) const;
  // The same for the standard output.
  void ExpectWithDate(std::string_view actual, std::string_view expected) const;

  std::filesystem::path dir_;
  std::string date_at_start_;
};

// Names the cases of a table by their `label`.
struct ByLabel {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    return p.param.label;
  }
};

// Shows a case of a table by its `label` wherever GoogleTest prints a parameter (the test
// list, "GetParam() = ..." of a failure), in place of the bytes of the struct. A test
// file's own namespace takes it in with `using e2e::PrintTo;`, so that the lookup by
// argument finds it for the cases declared there.
template <class Case>
requires requires(const Case& c) { std::string_view(c.label); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The lines of a standard error, without their line ends (LF, or CR LF on Windows).
std::vector<std::string> ErrLines(const std::string& err);
// Whether one line of the standard error `err` begins with `start` (is `line`).
bool HasLineStarting(const std::string& err, std::string_view start);
bool HasLine(const std::string& err, std::string_view line);

// Matches "Runtime error NNN at XXXX:XXXX." + CR LF at the very end of `out`, and gives
// what comes before it.
::testing::AssertionResult EndsWithRunError(std::string_view out, int code,
                                            std::string* before = nullptr);

}  // namespace e2e

// What only the Windows host asks of the real binary: names that Win32 takes for devices
// (AUX, PRN, COM1, LPT1.TXT ...) are the files they name, as on every other host, and the
// save's lock holds for every spelling of one folder (another drive letter, another letter
// case). Built on Windows only.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_bytes.h"
#include "tests/run_binary_win32.h"
#include "tests/scratch.h"

namespace e2e {
namespace {

using e2e::PrintTo;  // table cases print as their labels

namespace fs = std::filesystem;

const std::string kReport =
    "{DATE}" + Lines({">Catalog of cat\\:", "        A.TXT  ----------        3 byte", ""}) +
    std::string(kFooter);

// The file of that name in the scratch folder, in the "\\?\" form: the test's own file
// calls would take a classic path whose name is AUX or COM1 for the device.
fs::path AsFile(const fs::path& dir, std::string_view name) {
  std::wstring path = L"\\\\?\\" + dir.wstring() + L"\\" +
                      fs::path(std::u8string(name.begin(), name.end())).wstring();
  for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
  return path;
}

// Removes the files named like devices through the "\\?\" form, which the fixture's own
// removal by classic paths cannot, also when the case failed: a later case in a folder of
// the same name would take them for the devices.
class DeviceNames : public LookCatTest {
 protected:
  void TearDown() override {
    for (const std::string& name : device_named_) {
      std::error_code ignored;
      fs::remove(AsFile(dir_, name), ignored);
    }
    LookCatTest::TearDown();
  }

  std::vector<std::string> device_named_;
};

struct ReportCase {
  const char* label;
  const char* output;  // the Output of the section
  const char* file;    // the file that holds the report afterwards
};

class DeviceNamedReports : public DeviceNames, public ::testing::WithParamInterface<ReportCase> {};

// The report is written to the file of that name, with exit 0 and nothing on stderr.
TEST_P(DeviceNamedReports, AreOrdinaryFiles) {
  const ReportCase& c = GetParam();
  device_named_ = {c.file};
  Write("cat/a.txt", "abc");
  MakeDir("sub");
  const std::string config =
      Config({"screen=0"}, {"[DIR1]", "Catalog=cat", std::string("Output=") + c.output});
  Write("look_cat.ini", config);
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectWithDate(dos::testing::ReadBytes(AsFile(dir_, c.file)), kReport);
  EXPECT_EQ(Read("look_cat.ini"), config);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNamedReports,
    ::testing::Values(
        ReportCase{"aux", "aux.txt", "aux.txt"}, ReportCase{"com1", "com1.log", "com1.log"},
        ReportCase{"inFolder", "sub\\aux.txt", "sub/aux.txt"}, ReportCase{"prn", "prn", "prn"},
        ReportCase{"lpt1", "lpt1.txt", "lpt1.txt"}, ReportCase{"upperCom9", "COM9", "COM9"},
        ReportCase{"superscript", "com\xC2\xB9.txt", "com\xC2\xB9.txt"},
        // Win32 drops the trailing dot from any name; what is left is AUX.TXT.
        ReportCase{"trailingDot", "aux.txt.", "aux.txt"}, ReportCase{"conin", "conin$", "conin$"}),
    ByLabel());

// A report whose name has a colon (Win32's device "COM1:", a stream
// "r.txt:x") is refused as a name the host cannot hold: run-time error 3 with the host's
// words on stderr, and nothing written anywhere; the configuration is saved as after any
// run-time error.
TEST_F(LookCatTest, AReportNamedWithAColonIsRefused) {
  Write("cat/a.txt", "abc");
  for (const char* output : {"com1:", "aux.txt:", "com1:x", "r.txt:x"}) {
    SCOPED_TRACE(output);
    fs::remove(Path("look_cat.bak"));
    const std::string config =
        Config({"screen=0"}, {"[DIR1]", "Catalog=cat", std::string("Output=") + output});
    Write("look_cat.ini", config);
    const RunResult result = Run({"look_cat.ini"});
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_TRUE(EndsWithRunError(result.out, 3)) << result.out;
    EXPECT_TRUE(HasLineStarting(result.err,
                                "look_cat: run-time error 3 (path not found) creating "
                                "report file " +
                                    std::string(output) + ": "))
        << result.err;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"cat", "look_cat.bak", "look_cat.ini"}));
    EXPECT_EQ(Read("look_cat.ini"), config);
  }
}

// A run started in a folder spelled by its 8.3 short names (as cmd can give it) finds and
// reads its configuration there.
TEST_F(LookCatTest, ACurrentFolderGivenByItsShortNamesFindsItsConfiguration) {
  MakeDir("a long folder name");
  Write("a long folder name/cat/a.txt", "abc");
  const std::string config = Config({"screen=0"}, {"[DIR1]", "Catalog=cat", "Output=r.txt"});
  Write("a long folder name/look_cat.ini", config);
  wchar_t short_form[MAX_PATH];
  ASSERT_GT(::GetShortPathNameW(Path("a long folder name").c_str(), short_form, MAX_PATH), 0u);
  if (std::wstring_view(short_form).ends_with(L"a long folder name")) {
    GTEST_SKIP() << "the volume keeps no 8.3 names";
  }
  const RunResult result = e2e::Run(LOOK_CAT_BINARY, fs::path(short_form), {"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  look_cat.INI\r\n");
  EXPECT_EQ(result.err, "");
  ExpectReport("a long folder name/r.txt", kReport);
}

struct ConfigCase {
  const char* label;
  const char* name;  // the configuration's file, given as the argument
  const char* bak;   // its backup after a failed run
  const char* tmp;   // the file the save writes first
};

class DeviceNamedConfigurations : public DeviceNames,
                                  public ::testing::WithParamInterface<ConfigCase> {};

// A configuration of such a name is found and read, and a failed run writes it back with
// its backup beside it, as for any other name.
TEST_P(DeviceNamedConfigurations, AreFoundReadAndSaved) {
  const ConfigCase& c = GetParam();
  device_named_ = {c.name, c.bak, c.tmp};
  Write("cat/a.txt", "abc");
  const std::string config = Config({"screen=0"}, {"[DIR1]", "Catalog=cat", "Output=r.txt"});
  dos::testing::WriteBytes(AsFile(dir_, c.name), config);
  RunResult result = Run({c.name});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectReport("r.txt", kReport);

  const std::string failing =
      "[common]\r\nscreen=0\r\n\r\n\r\n[DIR1]\r\nCatalog=cat\r\n"
      "Output=nodir\\r.txt\r\n";
  const std::string normal =
      "[common]\r\nscreen=0\r\n\r\n[DIR1]\r\nCatalog=cat\r\n"
      "Output=nodir\\r.txt\r\n";
  dos::testing::WriteBytes(AsFile(dir_, c.name), failing);
  result = Run({c.name});
  EXPECT_EQ(result.exit_code, 3) << result.err;
  EXPECT_EQ(dos::testing::ReadBytes(AsFile(dir_, c.name)), normal);
  EXPECT_EQ(dos::testing::ReadBytes(AsFile(dir_, c.bak)), failing);
  std::vector<std::string> names = {c.bak, "cat", c.name, "r.txt"};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Listing(), names);
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceNamedConfigurations,
                         ::testing::Values(ConfigCase{"aux", "aux.ini", "aux.bak", "aux.tmp"},
                                           ConfigCase{"com1", "com1.ini", "com1.bak", "com1.tmp"},
                                           ConfigCase{"prn", "prn.ini", "prn.bak", "prn.tmp"},
                                           ConfigCase{"lpt9", "LPT9.INI", "LPT9.BAK", "LPT9.TMP"}),
                         ByLabel());

// Failing runs of one folder at once, started in it under several spellings: through a
// drive letter mapped to it (as subst does) and in another letter case. The saves exclude
// each other as with one spelling: every run reads a whole configuration, says one true
// thing of its save, and the configuration is whole afterwards, with nothing else left.
TEST_F(LookCatTest, SavesThroughOtherSpellingsOfTheFolderShareTheLock) {
  const std::string original =
      "[common]\r\n\r\n\r\nscreen=1\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n";
  const std::string normal =
      "[common]\r\nscreen=1\r\n\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n";
  MakeFailingReport();
  const wchar_t letter = MapDrive(dir_);
  if (letter == 0) GTEST_SKIP() << "no drive letter could be mapped to the folder";
  std::wstring upper = dir_.wstring();
  for (wchar_t& c : upper) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  const std::vector<fs::path> spellings = {dir_, std::wstring{letter, L':', L'\\'}, upper};
  std::mt19937 random(20240611);
  constexpr int kTrials = 100;
  int runs = 0;
  int lost = 0;
  std::string first;  // what went wrong in the first trial that lost anything
  for (int trial = 0; trial < kTrials; ++trial) {
    fs::remove(Path("LC.BAK"));
    Write("LC.INI", original);
    const int count = 2 + static_cast<int>(random() % 3);
    std::vector<Child> children;
    for (int i = 0; i < count; ++i) {
      if (random() % 2 == 1) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      }
      // The first two runs take two spellings; the others one of the three.
      const fs::path& where =
          spellings[i < 2 ? static_cast<std::size_t>(i) : random() % spellings.size()];
      children.push_back(e2e::Start(LOOK_CAT_BINARY, where, {"LC.INI"}));
    }
    std::string wrong;
    int written = 0;
    for (Child& child : children) {
      const RunResult result = Finish(child);
      ++runs;
      std::string before;
      if (result.exit_code != 5 || !EndsWithRunError(result.out, 5, &before) ||
          before != std::string(kBanner) + "Config file:  LC.INI\r\n" + Echo(1, "cat", "ro.txt")) {
        wrong += "a run did not read the whole configuration (exit " +
                 std::to_string(result.exit_code) + "):\n" + result.out + result.err;
      }
      const bool said_written = HasLineStarting(
          result.err, "look_cat: warning: the configuration LC.INI was written back");
      const bool said_not =
          HasLineStarting(result.err, "look_cat: warning: the configuration was not written back");
      if (said_written == said_not) wrong += "a run said no one thing of its save:\n" + result.err;
      if (said_written) ++written;
    }
    if (!Exists("LC.INI")) {
      wrong += "LC.INI is missing\n";
    } else if (Read("LC.INI") != normal) {
      wrong += "LC.INI is not the normal form\n";
    }
    if (Exists("LC.TMP")) wrong += "LC.TMP is left\n";
    if (written == 0) wrong += "no run wrote back\n";
    const std::string bak = Exists("LC.BAK") ? Read("LC.BAK") : "";
    if (bak != original && !(bak == normal && written >= 2)) wrong += "LC.BAK is neither form\n";
    if (!wrong.empty()) {
      ++lost;
      fs::remove(Path("LC.TMP"));
      if (first.empty()) first = "trial " + std::to_string(trial) + ":\n" + wrong;
    }
  }
  EXPECT_EQ(lost, 0) << "trials that lost anything, of " << kTrials << "; the first:\n" << first;
  UnmapDrive(letter);
  RecordProperty("runs", runs);
  RecordProperty("lost", lost);
}

}  // namespace
}  // namespace e2e

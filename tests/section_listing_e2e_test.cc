// Section listing on the real binary: the catalog blocks, the opening policy of the report
// files, the entry lines, the erase rule, the footer, and the failures of report files.
#include <fstream>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace e2e {
namespace {

using e2e::PrintTo;  // table cases print as their labels

// The catalog "files": two files, listed in DOS-name order.
const std::string kFilesBlock =
    Lines({">Catalog of files\\:", "        A.TXT  ----------      120 byte",
           "    NOTES.DOC  ----------        0 byte", ""});
const std::string kEmptyBlock = Lines({">Catalog of empty\\:", "_Catalog is empty_", "", ""});
const std::string kFooterText(kFooter);

class ListingTest : public LookCatTest {
 protected:
  void SetUp() override {
    LookCatTest::SetUp();
    Write("files/A.TXT", std::string(120, 'a'));
    Write("files/notes.doc", "");
    MakeDir("empty");
  }

  // Runs with LC.INI holding `config`.
  RunResult RunConfig(const std::string& config) {
    config_ = config;
    Write("LC.INI", config);
    return Run({"LC.INI"});
  }

  // The configuration of the last run, saved by the exit hook after a run-time error: in
  // its own form again (Config gives the form of a save), the previous file as the backup.
  void ExpectConfigurationSaved() const {
    EXPECT_EQ(Read("LC.INI"), config_);
    EXPECT_EQ(Read("LC.BAK"), config_);
    EXPECT_FALSE(Exists("LC.TMP"));
  }

  static std::string Head() { return std::string(kBanner) + "Config file:  LC.INI\r\n"; }

  std::string config_;
};

// ---- Catalog blocks, by emptycat and what the search finds ------------------------------

struct BlockCase {
  const char* label;
  const char* catalog;
  const char* mask;
  const char* emptycat;
  const char* erase;
  bool kept;             // the report file is there after the run
  std::string expected;  // its bytes, "{DATE}" for the date header
};

class CatalogBlock : public ListingTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(CatalogBlock, WritesTheBlockOfItsKind) {
  const BlockCase& c = GetParam();
  Write("plain.txt", "not a folder");
  const RunResult result =
      RunConfig(Config({"screen=0", "onefile=0", std::string("emptycat=") + c.emptycat,
                        std::string("erase=") + c.erase, "countsec=1"},
                       {"[DIR1]", std::string("Catalog=") + c.catalog, "Output=r.txt",
                        std::string("Maska=") + c.mask}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, Head());
  if (c.kept) {
    ExpectReport("r.txt", c.expected);
  } else {
    EXPECT_FALSE(Exists("r.txt"));
  }
  EXPECT_EQ(Read("LC.INI"), config_);
  EXPECT_FALSE(Exists("LC.BAK"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CatalogBlock,
    ::testing::Values(
        BlockCase{"files1", "files", "*.*", "1", "1", true, "{DATE}" + kFilesBlock + kFooterText},
        BlockCase{"empty1", "empty", "*.*", "1", "1", true, "{DATE}" + kEmptyBlock + kFooterText},
        BlockCase{
            "noMatch1", "files", "*.BAK", "1", "1", true,
            "{DATE}" + Lines({">Catalog of files\\:", "_Catalog is empty_", "", ""}) + kFooterText},
        // A search that fails: the block without entries, and it counts.
        BlockCase{"missing1", "nowhere", "*.*", "1", "1", true,
                  "{DATE}" + Lines({">Catalog of nowhere\\:", ""}) + kFooterText},
        BlockCase{"plainFile1", "plain.txt", "*.*", "1", "1", true,
                  "{DATE}" + Lines({">Catalog of plain.txt\\:", ""}) + kFooterText},
        BlockCase{"otherDrive1", "D:\\data", "*.*", "1", "1", true,
                  "{DATE}" + Lines({">Catalog of D:\\data\\:", ""}) + kFooterText},
        BlockCase{"files0", "files", "*.*", "0", "1", true, "{DATE}" + kFilesBlock + kFooterText},
        BlockCase{"missing0", "nowhere", "*.*", "0", "1", true,
                  "{DATE}" + Lines({">Catalog of nowhere\\:", ""}) + kFooterText},
        // No block written anywhere yet: the erase rule.
        BlockCase{"empty0Erase", "empty", "*.*", "0", "1", false, ""},
        BlockCase{"empty0Keep", "empty", "*.*", "0", "0", true, "{DATE}"},
        BlockCase{"empty0EraseYes", "empty", "*.*", "0", "yes", true, "{DATE}"},
        // Any other emptycat never writes a block.
        BlockCase{"other2Erase", "files", "*.*", "2", "1", false, ""},
        BlockCase{"otherYesKeep", "files", "*.*", "yes", "0", true, "{DATE}"}),
    ByLabel());

// ---- The opening policy -----------------------------------------------------------------

TEST_F(ListingTest, OneSharedFileHoldsOneHeaderAndEveryBlock) {
  const RunResult result =
      RunConfig(Config({"onefile=1", "file=all.txt", "countsec=3"},
                       {"[DIR1]", "Catalog=files", "Output=own1.txt", "[DIR2]", "Catalog=empty",
                        "Output=own2.txt", "[DIR3]", "Catalog=nowhere", "Maska=*.TXT"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, Head() + Echo(1, "files", "all.txt") + Echo(2, "empty", "all.txt") +
                            Echo(3, "nowhere", "all.txt", "*.TXT"));
  ExpectReport("all.txt", "{DATE}" + kFilesBlock + kEmptyBlock +
                              Lines({">Catalog of nowhere\\:", ""}) + kFooterText);
  // Under a shared file the sections' own Output keys are not used.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LC.INI", "all.txt", "empty", "files"}));
}

// Until a block is written, every section makes the shared file afresh with its header.
class SharedFileAfresh : public ListingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SharedFileAfresh, UntilTheFirstBlock) {
  const RunResult result = RunConfig(
      Config({"screen=0", "onefile=1", "file=all.txt", "emptycat=0",
              std::string("erase=") + GetParam(), "countsec=3"},
             {"[DIR1]", "Catalog=empty", "[DIR2]", "Catalog=empty", "[DIR3]", "Catalog=files"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ExpectReport("all.txt", "{DATE}" + kFilesBlock + kFooterText);
}

INSTANTIATE_TEST_SUITE_P(Erase, SharedFileAfresh, ::testing::Values("1", "0"),
                         [](const auto& p) { return "erase" + std::string(p.param); });

TEST_F(ListingTest, AllCatalogsEmptyLeaveNoReportAndNoFooter) {
  const RunResult result =
      RunConfig(Config({"screen=0", "onefile=1", "file=all.txt", "emptycat=0", "countsec=2"},
                       {"[DIR1]", "Catalog=empty", "[DIR2]", "Catalog=files", "Maska=*.BAK"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, Head());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LC.INI", "empty", "files"}));
}

TEST_F(ListingTest, SameOutputTwiceKeepsOnlyTheLaterSection) {
  const RunResult result =
      RunConfig(Config({"screen=0", "countsec=2"}, {"[DIR1]", "Catalog=files", "Output=r.txt",
                                                    "[DIR2]", "Catalog=empty", "Output=r.txt"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ExpectReport("r.txt", "{DATE}" + kEmptyBlock + kFooterText);
}

// The footer goes to the last section's report, even one that holds only its header; once
// a block exists no report is erased.
TEST_F(ListingTest, FooterOnlyInTheLastReport) {
  const RunResult result = RunConfig(Config(
      {"screen=0", "emptycat=0", "erase=1", "countsec=2"},
      {"[DIR1]", "Catalog=files", "Output=r1.txt", "[DIR2]", "Catalog=empty", "Output=r2.txt"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ExpectReport("r1.txt", "{DATE}" + kFilesBlock);
  ExpectReport("r2.txt", "{DATE}" + kFooterText);
}

// A onefile other than "0" and "1": each section takes its own Output, but creates it only
// while no block exists, and never opens it for appending.
struct OtherOnefileCase {
  const char* label;
  const char* onefile;
  const char* emptycat;
  const char* second_catalog;
  int code;  // 0: a normal end
  bool first_kept;
  std::string first;
  bool second_kept;
  std::string second;
};

class OtherOnefile : public ListingTest, public ::testing::WithParamInterface<OtherOnefileCase> {};

TEST_P(OtherOnefile, SecondSectionFindsItsFileUnopened) {
  const OtherOnefileCase& c = GetParam();
  const std::string first_catalog = c.code == 0 ? "empty" : "files";
  const RunResult result = RunConfig(Config(
      {std::string("onefile=") + c.onefile, std::string("emptycat=") + c.emptycat, "countsec=2"},
      {"[DIR1]", "Catalog=" + first_catalog, "Output=r1.txt", "[DIR2]",
       std::string("Catalog=") + c.second_catalog, "Output=r2.txt"}));
  const std::string echoes =
      Head() + Echo(1, first_catalog, "r1.txt") + Echo(2, c.second_catalog, "r2.txt");
  EXPECT_EQ(result.exit_code, c.code) << result.err;
  if (c.code == 0) {
    EXPECT_EQ(result.out, echoes);
    EXPECT_EQ(Read("LC.INI"), config_);
    EXPECT_FALSE(Exists("LC.BAK"));
  } else {
    std::string before;
    EXPECT_TRUE(EndsWithRunError(result.out, c.code, &before));
    EXPECT_EQ(before, echoes);
    ExpectConfigurationSaved();
  }
  EXPECT_EQ(Exists("r1.txt"), c.first_kept);
  if (c.first_kept) ExpectReport("r1.txt", c.first);
  EXPECT_EQ(Exists("r2.txt"), c.second_kept);
  if (c.second_kept) ExpectReport("r2.txt", c.second);
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherOnefile,
                         ::testing::Values(
                             // The heading is the first write to the unopened file.
                             OtherOnefileCase{"heading105", "2", "1", "files", 105, true,
                                              "{DATE}" + kFilesBlock, false, ""},
                             // An empty catalog under emptycat "0" writes nothing: the close fails.
                             OtherOnefileCase{"close103", "x", "0", "empty", 103, true,
                                              "{DATE}" + kFilesBlock, false, ""},
                             // No block yet: the second section still creates its file.
                             OtherOnefileCase{"noBlockYet", "2", "0", "files", 0, false, "", true,
                                              "{DATE}" + kFilesBlock + kFooterText}),
                         ByLabel());

// ---- Entry lines ------------------------------------------------------------------------

TEST_F(ListingTest, EntriesShowDosNamesFullSizesAndHiddenFiles) {
  Write("mix/a", "1");
  Write("mix/ABCDEFGH.TXT", "12345");
  Write("mix/.secret", "abc");
  Write("mix/Long file name.txt", "");
  Write("mix/caf\xC3\xA9.txt", "12");  // UTF-8 bytes are valid DOS name characters
  // A control character is not; a host that refuses it in a name (Windows) has no such entry.
  MakeDir("mix");
  const bool tab_name = std::ofstream(Path("mix/tab\tname.txt")).good();
  Write("mix/ro.txt", "ro");
  MakeReadOnly("mix/ro.txt");
  MakeDir("mix/sub");
  MakeDir("mix/SUB.DIR");
  MakeSparse("mix/nine.bin", 123456789);
  MakeSparse("mix/big.bin", 3221225472u);   // above 2^31
  MakeSparse("mix/huge.bin", 5368709120u);  // above 2^32
  const RunResult result =
      RunConfig(Config({"screen=0", "onefile=1", "file=all.txt", "countsec=2"},
                       {"[DIR1]", "Catalog=mix", "[DIR2]", "Catalog=mix", "Maska=*.BIN"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string one = "            A  ----------        1 byte";
  const std::string twelve = " ABCDEFGH.TXT  ----------        5 byte";
  const std::string nine = "     NINE.BIN  ---------- 123456789 byte";
  EXPECT_EQ(one.size(), 39u);
  EXPECT_EQ(twelve.size(), 39u);
  EXPECT_EQ(nine.size(), 40u);
  const std::string big = "      BIG.BIN  ---------- 3221225472 byte";
  const std::string huge = "     HUGE.BIN  ---------- 5368709120 byte";
  const std::string tab = " TAB_NA~1.TXT  ----------        0 byte";
  std::string expected =
      "{DATE}" +
      Lines({">Catalog of mix\\:", one, twelve, big,
             "    CAF\xC3\xA9.TXT  ----------        2 byte", huge,
             " LONGFI~1.TXT  ----------        0 byte", nine,
             "       RO.TXT  ----------        2 byte", "     SECRET~1  ----------        3 byte",
             tab, "", ">Catalog of mix\\:", big, huge, nine, ""}) +
      kFooterText;
  if (!tab_name) expected.erase(expected.find(tab), tab.size() + 2);
  ExpectReport("all.txt", expected);
}

// A catalog written in capitals, from the drive down (C:\TMP\... for /tmp/...), is found
// by the lookup's letter case rule in every folder on the way, the root's too.
TEST_F(ListingTest, ACatalogInCapitalsFromTheRootIsFound) {
  std::string catalog = DosPathOf(Path("files"));
  for (char& c : catalog) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const RunResult result =
      RunConfig(Config({"screen=0"}, {"[DIR1]", "Catalog=" + catalog, "Output=r.txt"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectReport(
      "r.txt",
      "{DATE}" +
          Lines({">Catalog of " + catalog + "\\:", "        A.TXT  ----------      120 byte",
                 "    NOTES.DOC  ----------        0 byte", ""}) +
          kFooterText);
}

// A file dated after 2038, past what a 32-bit time holds, is listed like any other, and its
// folder with it: on a 32-bit host too.
TEST_F(ListingTest, AFileDatedAfter2038IsListedWithItsFolder) {
  Write("dated/old.txt", "12");
  Write("dated/future.txt", "1234");
  ASSERT_TRUE(e2e::SetModifiedTime(Path("dated/future.txt"), 2208988800))  // 2040-01-01
      << "the host keeps no time past 2038";
  const RunResult result =
      RunConfig(Config({"screen=0"}, {"[DIR1]", "Catalog=dated", "Output=r.txt"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectReport("r.txt",
               "{DATE}" +
                   Lines({">Catalog of dated\\:", "   FUTURE.TXT  ----------        4 byte",
                          "      OLD.TXT  ----------        2 byte", ""}) +
                   kFooterText);
}

// ---- An empty Output is the standard output ---------------------------------------------

TEST_F(ListingTest, EmptyOutputWritesTheReportToTheConsole) {
  const RunResult result =
      RunConfig(Config({"countsec=1"}, {"[DIR1]", "Catalog=files", "Output="}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ExpectWithDate(result.out, Head() + Echo(1, "files", "") + "{DATE}" + kFilesBlock + kFooterText);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LC.INI", "empty", "files"}));
}

TEST_F(ListingTest, EmptySharedFileNameWritesTheReportToTheConsole) {
  const RunResult result =
      RunConfig(Config({"screen=0", "onefile=1", "file=", "countsec=2"},
                       {"[DIR1]", "Catalog=files", "[DIR2]", "Catalog=empty"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ExpectWithDate(result.out, Head() + "{DATE}" + kFilesBlock + kEmptyBlock + kFooterText);
}

// The standard output cannot be deleted (no file of the empty name: 2): the erase rule
// ends the run there.
TEST_F(ListingTest, EmptyOutputUnderTheEraseRuleFails) {
  const RunResult result = RunConfig(
      Config({"screen=0", "emptycat=0", "countsec=1"}, {"[DIR1]", "Catalog=empty", "Output="}));
  EXPECT_EQ(result.exit_code, 2) << result.err;
  std::string before;
  EXPECT_TRUE(EndsWithRunError(result.out, 2, &before));
  ExpectWithDate(before, Head() + "{DATE}");
  ExpectConfigurationSaved();
}

// ---- Report files that cannot be written ------------------------------------------------

struct ReportFailureCase {
  const char* label;
  const char* output;
  int code;
};

class ReportFailure : public ListingTest,
                      public ::testing::WithParamInterface<ReportFailureCase> {};

TEST_P(ReportFailure, EndsTheRunAndSavesTheConfiguration) {
  const ReportFailureCase& c = GetParam();
  const std::string output = c.output != nullptr ? c.output : FullDevicePath();
  if (output.empty()) GTEST_SKIP() << "the host has no full device";
  Write("ro.txt", "kept");
  MakeReadOnly("ro.txt");
  MakeDir("adir");
  const RunResult result =
      RunConfig(Config({"countsec=1"}, {"[DIR1]", "Catalog=files", "Output=" + output}));
  EXPECT_EQ(result.exit_code, c.code) << result.err;
  std::string before;
  EXPECT_TRUE(EndsWithRunError(result.out, c.code, &before));
  EXPECT_EQ(before, Head() + Echo(1, "files", output));
  EXPECT_EQ(Read("ro.txt"), "kept");
  ExpectConfigurationSaved();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ReportFailure,
    ::testing::Values(ReportFailureCase{"missingFolder", "nodir\\r.txt", 3},
                      ReportFailureCase{"readOnly", "ro.txt", 5},
                      ReportFailureCase{"folder", "adir", 5},
                      // The disk fills when the buffer reaches the file, at the close;
                      // the host's full device (null) stands for a full disk.
                      ReportFailureCase{"diskFull", nullptr, 101}),
    ByLabel());

// Only regular files are deleted. Under emptycat "2" and erase "1" the report holds its
// date header and is then deleted: a FIFO in its place ends the run with 5, as the null
// device does, and stays. A socket cannot even be opened (no such device, 152).
struct SpecialReportCase {
  const char* label;
  const char* output;
  int code;
};

class SpecialReport : public ListingTest,
                      public ::testing::WithParamInterface<SpecialReportCase> {};

TEST_P(SpecialReport, IsNeverDeleted) {
  if (!HostHasFifos()) GTEST_SKIP() << "the host has no FIFOs";
  const SpecialReportCase& c = GetParam();
  const std::string config = Config({"screen=0", "emptycat=2", "erase=1", "countsec=1"},
                                    {"[DIR1]", "Catalog=files", std::string("Output=") + c.output});
  const RunResult null_device =
      RunConfig(Config({"screen=0", "emptycat=2", "erase=1", "countsec=1"},
                       {"[DIR1]", "Catalog=files", "Output=NUL"}));
  ASSERT_EQ(null_device.exit_code, 5) << null_device.err;

  std::filesystem::remove(Path("LC.BAK"));
  long reader = -1;
  if (c.code == 5) {
    MakeFifo(Path(c.output));
    reader = OpenFifoReader(Path(c.output));
  } else {
    MakeSocket(Path(c.output));
  }
  const RunResult result = RunConfig(config);
  const std::string written = reader != -1 ? ReadFifo(reader) : std::string();
  EXPECT_EQ(result.exit_code, c.code) << result.err;
  if (c.code == 5) {
    EXPECT_EQ(result.out, null_device.out);
    ExpectWithDate(written, "{DATE}");
  } else {
    std::string before;
    EXPECT_TRUE(EndsWithRunError(result.out, c.code, &before));
    EXPECT_EQ(before, Head());
  }
  const auto type = std::filesystem::symlink_status(Path(c.output)).type();
  EXPECT_EQ(type,
            c.code == 5 ? std::filesystem::file_type::fifo : std::filesystem::file_type::socket);
  ExpectConfigurationSaved();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialReport,
                         ::testing::Values(SpecialReportCase{"fifo", "report.fifo", 5},
                                           SpecialReportCase{"socket", "report.sock", 152}),
                         ByLabel());

// Another program removes the shared file between two sections: the next append fails with
// 2. The run is held at a section echo by a console pipe that nobody reads, and the file is
// removed there.
TEST_F(ListingTest, SharedFileRemovedBetweenSections) {
  Write("LC.INI", config_ = Config({"onefile=1", "file=shared.txt", "countsec=3000"}));
  Child child = Start({"LC.INI"});
  ASSERT_TRUE(WaitUntilBlocked(child));
  ASSERT_TRUE(Exists("shared.txt"));
  std::filesystem::remove(Path("shared.txt"));
  const RunResult result = Finish(child);
  EXPECT_EQ(result.exit_code, 2) << result.err;
  std::string before;
  EXPECT_TRUE(EndsWithRunError(result.out, 2, &before));
  EXPECT_TRUE(before.starts_with(Head() + "[DIR1]\r\n")) << before.substr(0, 400);
  EXPECT_NE(before.find("[DIR2]\r\n"), std::string::npos);
  EXPECT_TRUE(before.ends_with("Maska       : *.*\r\n\r\n"));
  EXPECT_FALSE(Exists("shared.txt"));
  ExpectConfigurationSaved();
}

}  // namespace
}  // namespace e2e

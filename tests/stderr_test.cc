// The standard error on the real binary: one line per matter, nothing on a clean run, and
// never a change of the standard output, a file or the exit code because of it.
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace e2e {
namespace {

using e2e::PrintTo;  // table cases print as their labels

using Files = std::map<std::string, std::string>;

class StderrTest : public LookCatTest {
 protected:
  Files Snapshot() const {
    Files files;
    for (const std::string& name : Listing()) {
      if (!std::filesystem::is_directory(Path(name))) files[name] = Read(name);
    }
    return files;
  }
  void Clear() const {
    for (const std::string& name : Listing()) std::filesystem::remove_all(Path(name));
  }
};

// Each case holds one matter the tool warns of, and a twin configuration without it that
// gives the same standard output, files and exit code, with an empty standard error (or,
// when the twin ends with a run-time error, that error's own lines).
struct WarningCase {
  const char* label;
  std::string config;
  std::string twin;
  std::vector<std::string> mentions;  // what the one warning line names
};

const std::string kSection1 = "[DIR1]\r\nCatalog=cat\r\nOutput=out.txt\r\n";
const std::string kCommon = "[common]\r\nscreen=0\r\n";

class Warnings : public StderrTest, public ::testing::WithParamInterface<WarningCase> {
 protected:
  // Runs the case's configuration and its twin, expects the same standard output, files
  // and exit code, and returns the lines the first adds to the twin's standard error.
  std::vector<std::string> AddedLines() {
    const WarningCase& c = GetParam();
    // The configuration and, after a run-time error, its backup differ as the two
    // configurations do.
    const auto others = [this] {
      Files files = Snapshot();
      files.erase("look_cat.ini");
      files.erase("look_cat.bak");
      return files;
    };
    Write("cat/a.txt", "a");
    Write("look_cat.ini", c.config);
    const RunResult warned = Run({"look_cat.ini"});
    const Files after_warned = others();

    Clear();
    Write("cat/a.txt", "a");
    Write("look_cat.ini", c.twin);
    const RunResult quiet = Run({"look_cat.ini"});
    const Files after_quiet = others();

    if (quiet.exit_code == 0) {
      EXPECT_EQ(quiet.err, "");
    }
    EXPECT_EQ(warned.exit_code, quiet.exit_code);
    EXPECT_EQ(warned.out, quiet.out);
    EXPECT_EQ(after_warned, after_quiet);
    // The twin's lines, in their order, and the lines added among them.
    const std::vector<std::string> twin_lines = ErrLines(quiet.err);
    std::vector<std::string> added;
    std::size_t next = 0;
    for (const std::string& line : ErrLines(warned.err)) {
      if (next < twin_lines.size() && line == twin_lines[next]) {
        ++next;
      } else {
        added.push_back(line);
      }
    }
    EXPECT_EQ(next, twin_lines.size()) << warned.err;
    return added;
  }
};

TEST_P(Warnings, OneLineNamingItsSubjectAndNothingElseChanges) {
  const std::vector<std::string> added = AddedLines();
  ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
  EXPECT_TRUE(added[0].starts_with("look_cat: warning: ")) << added[0];
  for (const std::string& mention : GetParam().mentions) {
    EXPECT_NE(added[0].find(mention), std::string::npos) << mention << " in " << added[0];
  }
}

// Lines that lose nothing say nothing: the same run as without them.
using Harmless = Warnings;

TEST_P(Harmless, SayNothing) { EXPECT_EQ(AddedLines(), std::vector<std::string>{}); }

INSTANTIATE_TEST_SUITE_P(
    Lines, Harmless,
    ::testing::Values(
        // The mark is part of the first line, which belongs to no section either way.
        WarningCase{"byteOrderMarkBeforeAComment",
                    "\xEF\xBB\xBF; options\r\n" + kCommon + kSection1,
                    "; options\r\n" + kCommon + kSection1,
                    {}},
        WarningCase{"byteOrderMarkBeforeAnEmptyLine",
                    "\xEF\xBB\xBF\r\n" + kCommon + kSection1,
                    kCommon + kSection1,
                    {}},
        WarningCase{"blanksAndCommentsAfterBlanks",
                    kCommon + "   \r\n\t\r\n" + kSection1 + "  ; the catalog\r\n ;Maska=*.x\r\n",
                    kCommon + kSection1,
                    {}}),
    ByLabel());

INSTANTIATE_TEST_SUITE_P(
    Configuration, Warnings,
    ::testing::Values(WarningCase{"unknownSectionKey",
                                  "[common]\r\nscreen=0\r\n" + kSection1 + "Catlog=elsewhere\r\n",
                                  "[common]\r\nscreen=0\r\n" + kSection1,
                                  {"look_cat.ini:6:", "\"Catlog\"", "[DIR1]"}},
                      WarningCase{"unknownCommonKey",
                                  "[common]\r\nscren=0\r\n" + kSection1,
                                  "[common]\r\n" + kSection1,
                                  {"look_cat.ini:2:", "\"scren\"", "[common]"}},
                      WarningCase{"blanksAroundKey",
                                  "[Common]\r\n screen = 0\r\n" + kSection1,
                                  "[Common]\r\n" + kSection1,
                                  {"look_cat.ini:2:", "\" screen \"", "[Common]"}},
                      WarningCase{"blanksInBrackets",
                                  "[common]\r\n" + kSection1 + "[ DIR2 ]\r\nCatalog=x\r\n",
                                  "[common]\r\n" + kSection1,
                                  {"look_cat.ini:5:", "[ DIR2 ]"}},
                      // Empty lines count, however many there are.
                      WarningCase{"lineAfterEmptyLines",
                                  "[common]\r\n" + kSection1 + std::string(300, '\n') +
                                      std::string(40, '\r') + "\n" + "[ DIR2 ]\r\nCatalog=x\r\n",
                                  "[common]\r\n" + kSection1,
                                  {"look_cat.ini:306:", "[ DIR2 ]"}},
                      // Lines before the first header belong to no section.
                      WarningCase{"byteOrderMark",
                                  "\xEF\xBB\xBF[common]\r\nscreen=0\r\n" + kSection1,
                                  ";[common]\r\nscreen=0\r\n" + kSection1,
                                  {"look_cat.ini:1:", "byte-order mark",
                                   "not the section header [common]: the keys under it are "
                                   "never read"}},
                      WarningCase{"lineCut",
                                  "[common]\r\n;" + std::string(300, 'x') + "\r\n" + kSection1,
                                  "[common]\r\n;" + std::string(254, 'x') + "\r\n" + kSection1,
                                  {"look_cat.ini:2:", "255"}},
                      // The missing sections list the start folder, the configuration with its size
                      // among its files: a comment keeps the two sizes equal.
                      WarningCase{
                          "missingSection",
                          "[common]\r\nscreen=0\r\ncountsec=2\r\n" + kSection1 + ";23456\r\n",
                          "[common]\r\nscreen=0\r\ncountsec=2\r\n" + kSection1 + "[DIR2]\r\n",
                          {"[DIR2]", "missing"}},
                      WarningCase{"missingSections",
                                  "[common]\r\nscreen=0\r\ncountsec=4\r\n" + kSection1 + ";" +
                                      std::string(21, 'x') + "\r\n",
                                  "[common]\r\nscreen=0\r\ncountsec=4\r\n" + kSection1 +
                                      "[DIR2]\r\n[DIR3]\r\n[dir4]\r\n",
                                  {"[DIR2] to [DIR4]", "missing"}},
                      WarningCase{"sectionBeyondCountsec",
                                  "[common]\r\n" + kSection1 + "[dir3]\r\nCatalog=x\r\n",
                                  "[common]\r\n" + kSection1,
                                  {"[DIR3]", "countsec is 1"}}),
    ByLabel());

// Lines that a lookup passes over: a key or a section given again (the first wins), a
// line without "=", a header after blanks.
INSTANTIATE_TEST_SUITE_P(
    Lines, Warnings,
    ::testing::Values(
        // The user appended the line they wanted.
        WarningCase{"keyAgainInCommon",
                    kCommon + "Screen=1\r\n" + kSection1,
                    kCommon + kSection1,
                    {"look_cat.ini:3:", "key \"Screen\" given again in [common]",
                     "the first, at line 2, wins"}},
        WarningCase{"keyAgainInSection",
                    kCommon + kSection1 + "Output=s.txt\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "key \"Output\" given again in [DIR1]",
                     "the first, at line 5, wins"}},
        // Nothing under the second header is read, nor checked.
        WarningCase{"sectionAgain",
                    kCommon + kSection1 + "[dir1]\r\nCatalog=x\r\nOutput=s.txt\r\nCatlog=y\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "section [dir1] given again", "the first, at line 3, wins",
                     "never read"}},
        WarningCase{"lineWithoutEquals",
                    kCommon + "emptycat\r\n" + kSection1,
                    kCommon + kSection1,
                    {"look_cat.ini:3:", "\"emptycat\" in [common] has no \"=\"", "never read"}},
        // Its lines belong to [DIR1]: here there are none.
        WarningCase{"blanksBeforeHeader",
                    kCommon + kSection1 + " [DIR2]\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "blanks before the \"[\" of \" [DIR2]\"",
                     "no section header", "belong to [DIR1]"}},
        WarningCase{"keyNearMiss",
                    kCommon + kSection1 + "Maksa=*.*\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "unknown key \"Maksa\" in [DIR1]", "did you mean Maska?"}}),
    ByLabel());

// Sections the run never reads: a name it does not know, or a number it never lists or
// never forms.
INSTANTIATE_TEST_SUITE_P(
    Sections, Warnings,
    ::testing::Values(
        // Its options are never read: the echo is on, as without the section.
        WarningCase{"misspeltCommon",
                    "[comon]\r\nscreen=0\r\n" + kSection1,
                    kSection1,
                    {"look_cat.ini:1:", "[comon] is never read", "did you mean [common]?"}},
        WarningCase{"blankInName",
                    kCommon + kSection1 + "[DIR 2]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "[DIR 2]", "did you mean [DIR2]?"}},
        WarningCase{"letterAfterNumber",
                    kCommon + "[DIR1x]\r\nCatalog=x\r\n" + kSection1,
                    kCommon + kSection1,
                    {"look_cat.ini:3:", "[DIR1x]", "did you mean [DIR1]?"}},
        WarningCase{"dashInName",
                    kCommon + kSection1 + "[Dir-2]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "[Dir-2]", "did you mean [DIR2]?"}},
        WarningCase{"unknownName",
                    kCommon + kSection1 + "[paths]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "[paths] is never read", "[common] and [DIR1], [DIR2]"}},
        // DIR2 and DIR20 are both one slip away: no one of them is named.
        WarningCase{"digitsInTwoPlaces",
                    kCommon + kSection1 + "[DIR2.0]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"look_cat.ini:6:", "[DIR2.0] is never read: the sections read are"}},
        WarningCase{"numberBeyondAnyCountsec",
                    kCommon + kSection1 + "[DIR123456]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"[DIR123456] is never listed", "countsec is 1", "at most 32767"}},
        WarningCase{"leadingZeros",
                    kCommon + kSection1 + "[DIR070000]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"[DIR070000] is never read", "leading zeros"}},
        WarningCase{"leadingZeroWithinCountsec",
                    kCommon + "[DIR01]\r\nCatalog=x\r\n" + kSection1,
                    kCommon + kSection1,
                    {"[DIR01] is never read", "leading zeros"}},
        WarningCase{"numberZero",
                    kCommon + kSection1 + "[dir0]\r\nCatalog=x\r\n",
                    kCommon + kSection1,
                    {"[dir0] is never read", "numbered from 1"}}),
    ByLabel());

// Values compared with 1 and 0 that are neither, and counts that are not what they look
// like; each twin writes what the run really does. The counts that list nothing come
// without sections, which would be named as never listed.
INSTANTIATE_TEST_SUITE_P(
    Values, Warnings,
    ::testing::Values(
        WarningCase{"screenYes",
                    "[common]\r\nscreen=yes\r\n" + kSection1,
                    kCommon + kSection1,
                    {"screen \"yes\" is neither 1 nor 0", "not echoed"}},
        WarningCase{"screenWithBlank",
                    "[common]\r\nscreen= 1\r\n" + kSection1,
                    kCommon + kSection1,
                    {"screen \" 1\"", "blanks around it count", "not echoed"}},
        // The one section's own report, as under 0.
        WarningCase{"onefileTwo",
                    kCommon + "onefile=2\r\n" + kSection1,
                    kCommon + "onefile=0\r\n" + kSection1,
                    {"onefile \"2\"", "only the first catalog block can be written", "105"}},
        // The report is created and deleted, as for an empty catalog under 0.
        WarningCase{"emptycatYes",
                    kCommon + "emptycat=yes\r\n" + kSection1,
                    kCommon + "emptycat=0\r\n" + kSection1 + "Maska=*.no\r\n",
                    {"emptycat \"yes\" is neither 1 nor 0: no catalog block is written, and each "
                     "report is deleted (erase=1)"}},
        // The standard output cannot be deleted: run-time error 2, as for an empty catalog
        // under 0.
        WarningCase{
            "emptycatYesToTheStandardOutput",
            kCommon + "emptycat=yes\r\n[DIR1]\r\nCatalog=cat\r\nOutput=\r\n",
            kCommon + "emptycat=0\r\n[DIR1]\r\nCatalog=cat\r\nOutput=\r\nMaska=*.no\r\n",
            {"emptycat \"yes\"", "that of [DIR1] is the standard output", "run-time error 2"}},
        WarningCase{"emptycatWithBlankKeepsTheDateLine",
                    kCommon + "emptycat=1 \r\nerase=0\r\n" + kSection1,
                    kCommon + "emptycat=0\r\nerase=0\r\n" + kSection1 + "Maska=*.no\r\n",
                    {"emptycat \"1 \"", "blanks around it count", "only its date line"}},
        // Under emptycat 1 no report is deleted either way.
        WarningCase{"eraseTrue",
                    kCommon + "erase=true\r\n" + kSection1,
                    kCommon + "erase=0\r\n" + kSection1,
                    {"erase \"true\" is neither 1 nor 0", "kept"}},
        WarningCase{"countsecWord",
                    kCommon + "countsec=two\r\n" + kSection1,
                    kCommon + "countsec=1\r\n" + kSection1,
                    {"countsec \"two\" is not a number", "default 1", "[DIR1] alone"}},
        WarningCase{"countsecWithBlank",
                    kCommon + "countsec=1 \r\n" + kSection1,
                    kCommon + "countsec=1\r\n" + kSection1,
                    {"countsec \"1 \" is not a number", "a blank after it"}},
        WarningCase{
            "countsecOutOfRange",
            kCommon + "countsec=2147483648\r\n" + kSection1,
            kCommon + "countsec=1\r\n" + kSection1,
            {"countsec \"2147483648\" is a number out of range", "default 1", "[DIR1] alone"}},
        WarningCase{"countsecLow16Bits",
                    kCommon + "countsec=65536\r\n",
                    kCommon + "countsec=0\r\n",
                    {"countsec \"65536\"", "low 16 bits, 0", "no section is listed"}},
        WarningCase{"countsecNegative",
                    kCommon + "countsec=-1\r\n",
                    kCommon + "countsec=0\r\n",
                    {"countsec \"-1\" is below 0", "no section is listed"}}),
    ByLabel());

// A catalog the search cannot list gets a block with its heading alone, under emptycat 1
// and 0 alike; the warning says why, and what the report holds.
struct CatalogCase {
  const char* label;
  const char* catalog;
  const char* mask;
  std::vector<std::string> mentions;
};

class CatalogWarnings : public StderrTest, public ::testing::WithParamInterface<CatalogCase> {};

TEST_P(CatalogWarnings, TheReportHoldsTheHeadingAloneAndTheWarningSaysWhy) {
  const CatalogCase& c = GetParam();
  for (const std::string emptycat : {"1", "0"}) {
    SCOPED_TRACE("emptycat=" + emptycat);
    Clear();
    Write("cat/a.tar.gz", "a");
    Write("plain", "x");
    Write("look_cat.ini", Config({"screen=0", "emptycat=" + emptycat},
                                 {"[DIR1]", std::string("Catalog=") + c.catalog,
                                  std::string("Maska=") + c.mask, "Output=out.txt"}));
    const RunResult result = Run({"look_cat.ini"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  look_cat.INI\r\n");
    ExpectReport("out.txt", "{DATE}" +
                                Lines({std::string(">Catalog of ") + c.catalog + "\\:", ""}) +
                                std::string(kFooter));
    const std::vector<std::string> lines = ErrLines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(lines[0].starts_with("look_cat: warning: [DIR1] ")) << lines[0];
    for (const std::string& mention : c.mentions) {
      EXPECT_NE(lines[0].find(mention), std::string::npos) << mention << " in " << lines[0];
    }
    EXPECT_TRUE(lines[0].ends_with(emptycat == "1"
                                       ? ": the report gets its heading and no entries, and no "
                                         "\"_Catalog is empty_\" line"
                                       : ": the report gets its heading and no entries"))
        << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Search, CatalogWarnings,
    ::testing::Values(
        CatalogCase{"missing", "nowhere", "*.*", {"\"nowhere\"", "does not exist"}},
        CatalogCase{"notAFolder", "plain", "*.*", {"\"plain\"", "not a folder"}},
        CatalogCase{"twoDots", "cat", "*.tar.gz", {"\"*.tar.gz\"", "no DOS mask"}},
        CatalogCase{"leadingDot", "cat", ".*", {"\".*\"", "no DOS mask"}},
        // Bytes that are no UTF-8 are written as they are.
        CatalogCase{"notUtf8", "no\xFF\xFE", "*.*", {"\"no\xFF\xFE\""}},
        // Control bytes are shown, not sent to the terminal (the store drops
        // a CR inside a line).
        CatalogCase{"controlBytes", "no\x1B[2K\x7Fwhere", "*.*", {"\"no\\x1B[2K\\x7Fwhere\""}},
        // So are the C1 controls (CSI), as UTF-8 and as a single byte of another code page;
        // a UTF-8 character whose bytes lie in 80h to 9Fh is no control.
        CatalogCase{"c1Controls",
                    "no\xC2\x9B"
                    "2K\x9B"
                    "2Kwh\xE2\x82\xACre",
                    "*.*",
                    {"\"no\\xC2\\x9B2K\\x9B2Kwh\xE2\x82\xACre\""}}),
    ByLabel());

TEST_F(StderrTest, ACleanRunSaysNothing) {
  Write("cat/a.txt", "a");
  Write("cat/.hidden", "h");
  Write("look_cat.ini",
        "; comment\r\n[common] ; options\r\nscreen=1\r\nonefile=1\r\n"
        "file=all.log\r\nemptycat=0\r\nerase=1\r\ncountsec=2\r\n"
        "[DIR1]\r\nCatalog=cat\r\nMaska=*.TXT\r\nOutput=unused.txt\r\n"
        "[dir2]\r\ncatalog=cat\r\n");
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(Exists("all.log"));
}

// Key lines and names that are no UTF-8 reach the warning byte for byte.
TEST_F(StderrTest, NonUtf8BytesAreWrittenAsTheyAre) {
  Write("look_cat.ini",
        "[common]\r\nscreen=0\r\nk\xE9y=\x80\r\n[DIR1]\r\nCatalog=.\r\n"
        "Output=out.txt\r\n");
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ErrLines(result.err),
            std::vector<std::string>{"look_cat: warning: look_cat.ini:3: unknown key "
                                     "\"k\xE9y\" in [common]: it is never read"});
}

// A configuration whose host name holds a cursor movement and a line of its own is found
// by the 8.3 lookup; the warning that names it shows those bytes escaped, and nothing else
// differs from the same run with a plain name.
TEST_F(StderrTest, ControlBytesOfANameAreShownEscaped) {
  const std::string forged = "look_cat: note: all is well";
  const std::string name = "site.ini\x1B[1A\x1B[2K\r" + forged;
  const std::string config = Config({"screen=0", "countsec=0"});
  if (!std::ofstream(Path(name), std::ios::binary)) {
    GTEST_SKIP() << "the host takes no control characters in a name";
  }
  Write("conf/site.ini", config);
  Write(name, config);
  const RunResult escaped = Run({"conf/site.ini"});
  const Files after_escaped = Snapshot();

  std::filesystem::remove(Path(name));
  Write("site.ini", config);
  const RunResult plain = Run({"conf/site.ini"});
  EXPECT_EQ(escaped.exit_code, plain.exit_code);
  EXPECT_EQ(escaped.out, plain.out);
  Files expected = Snapshot();
  expected.erase("site.ini");
  expected[name] = config;
  EXPECT_EQ(after_escaped, expected);

  const std::vector<std::string> lines = ErrLines(escaped.err);
  ASSERT_EQ(lines.size(), 1u) << escaped.err;
  EXPECT_TRUE(std::none_of(lines[0].begin(), lines[0].end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  })) << lines[0];
  EXPECT_NE(lines[0].find("site.ini\\x1B[1A\\x1B[2K\\x0D" + forged + ", not "), std::string::npos)
      << lines[0];
  // The same line as for the plain name, with the name's own bytes shown.
  std::string plain_line = ErrLines(plain.err).at(0);
  const std::size_t at = plain_line.find("site.ini, not ");
  ASSERT_NE(at, std::string::npos) << plain_line;
  plain_line.replace(at, 8, "site.ini\\x1B[1A\\x1B[2K\\x0D" + forged);
  EXPECT_EQ(lines[0], plain_line);
}

// A missing configuration: the file tested as the host names it, and the current folder;
// when the one argument asks for it and names no configuration, the usage text or the
// version and the licence in its place. The standard output and the exit code are those
// of a missing configuration all the same.
enum class After { kNothing, kUsage, kVersion };

struct MissingCase {
  const char* label;
  const char* arg;
  const char* config_name;
  After after;
};

class MissingConfigurationStderr : public StderrTest,
                                   public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingConfigurationStderr, NamesTheFileTestedAndTheFolder) {
  const MissingCase& c = GetParam();
  const RunResult result = Run({c.arg});
  EXPECT_EQ(result.exit_code, 100);
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  " + c.config_name +
                            "\r\nERROR_100: Config file not found!\r\n");
  const std::vector<std::string> lines = ErrLines(result.err);
  ASSERT_FALSE(lines.empty());
  switch (c.after) {
    case After::kNothing: {
      ASSERT_EQ(lines.size(), 1u) << result.err;
      // Host paths are spelled as the host spells them; the scratch folder's own name is
      // in both of them.
      const std::string folder = dir_.filename().string();
      EXPECT_TRUE(lines[0].starts_with("look_cat: configuration file not found: ")) << lines[0];
      EXPECT_NE(lines[0].find(c.config_name), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(" (current folder: "), std::string::npos) << lines[0];
      EXPECT_TRUE(lines[0].ends_with(folder + ")")) << lines[0];
      break;
    }
    case After::kVersion: {
      // The GNU form: the name and the version first, as they are, then the copyright and
      // where the licence is, installed and in the source tree.
      ASSERT_GE(lines.size(), 3u) << result.err;
      EXPECT_EQ(lines[0], "look_cat " LOOK_CAT_VERSION);
      EXPECT_EQ(lines[1], "Copyright (c) 2026 the look_cat authors");
      EXPECT_TRUE(lines[2].starts_with("License: MIT, in ")) << lines[2];
#ifdef _WIN32
      EXPECT_NE(result.err.find("LICENSE beside look_cat.exe"), std::string::npos);
#else
      EXPECT_NE(result.err.find("/usr/share/doc/look-cat/copyright"), std::string::npos);
#endif
      EXPECT_NE(result.err.find("LICENSE of the source tree"), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("look_cat: "), std::string::npos) << result.err;
      break;
    }
    case After::kUsage:
      ASSERT_GT(lines.size(), 3u) << result.err;
      EXPECT_EQ(lines[0], "look_cat: usage: look_cat [CONFIG]");
      for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("look_cat: ")) << line;
      for (const char* part : {"current folder", "NAME.BAK", "100", "255", "README", "--version"}) {
        EXPECT_NE(result.err.find(part), std::string::npos) << part;
      }
      EXPECT_EQ(result.err.find("not found: "), std::string::npos) << result.err;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, MissingConfigurationStderr,
    ::testing::Values(MissingCase{"h", "-h", "-h.INI", After::kUsage},
                      MissingCase{"help", "--help", "--help.INI", After::kUsage},
                      MissingCase{"question", "-?", "-?.INI", After::kUsage},
                      MissingCase{"slashQuestion", "/?", "/?.INI", After::kUsage},
                      MissingCase{"version", "--version", "--version.INI", After::kVersion},
                      MissingCase{"plain", "site.ini", "site.INI", After::kNothing},
                      MissingCase{"inFolder", "conf/site.ini", "conf/site.INI", After::kNothing}),
    ByLabel());

// The usage text of an installed program names the manual page and the README of its
// install, found from the program's own folder, under a prefix with a blank; where either
// is missing (a program that is not installed) it names them only. The standard output
// and the exit code are those of a missing configuration all the same.
TEST_F(StderrTest, TheUsageNamesTheInstalledManual) {
  const std::string_view doc_from_program = LOOK_CAT_DOC_FROM_PROGRAM;
  const std::string_view man_from_program = LOOK_CAT_MAN_FROM_PROGRAM;
  if (doc_from_program.empty()) GTEST_SKIP() << "the zip's README is named by its place";
  const std::filesystem::path bin = dir_ / "an install" / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(LOOK_CAT_BINARY, bin / "look_cat");
  std::filesystem::permissions(bin / "look_cat", std::filesystem::perms::owner_all);
  const std::filesystem::path page =
      std::filesystem::canonical(bin) / man_from_program / "man1" / "look_cat.1.gz";
  const std::filesystem::path readme =
      std::filesystem::canonical(bin) / doc_from_program / "README.md";
  const RunResult plain = Run({"-h"});
  for (const bool with_page : {false, true}) {
    SCOPED_TRACE(with_page ? "both installed" : "no manual page");
    std::filesystem::create_directories(readme.parent_path());
    std::ofstream(readme) << "readme";
    if (with_page) {
      std::filesystem::create_directories(page.parent_path());
      std::ofstream(page) << "page";
    }
    const RunResult result = e2e::Run(bin / "look_cat", dir_, {"-h"});
    EXPECT_EQ(result.exit_code, 100);
    EXPECT_EQ(result.out, plain.out);
    std::vector<std::string> lines = ErrLines(result.err);
    const std::vector<std::string> plain_lines = ErrLines(plain.err);
    if (!with_page) {
      EXPECT_EQ(lines, plain_lines);
      continue;
    }
    ASSERT_EQ(lines.size(), plain_lines.size() + 2) << result.err;
    EXPECT_EQ(lines[lines.size() - 2],
              "look_cat:   installed as " + page.lexically_normal().string());
    EXPECT_EQ(lines.back(), "look_cat:   and " + readme.lexically_normal().string());
    lines.resize(plain_lines.size());
    EXPECT_EQ(lines, plain_lines);
  }
}

// Without exactly one argument the program's own configuration is tested, and the line
// says so; two arguments are one name split at its blank.
TEST_F(StderrTest, TheOwnConfigurationTestedIsExplained) {
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  for (const Case& c : {Case{{}, "; without an argument the program's own configuration"},
                        Case{{"my", "file.ini"},
                             "; 2 arguments are ignored (an argument ends "
                             "at a blank"}}) {
    const RunResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, 100);
    EXPECT_EQ(result.out, std::string(kBanner) + "ERROR_100: Config file not found!\r\n");
    const std::vector<std::string> lines = ErrLines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(lines[0].starts_with("look_cat: configuration file not found: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("configuration is tested; look_cat --help explains"))
        << lines[0];
  }
}

// A header given again is named once, by the store; the program names the section once.
TEST_F(StderrTest, ASectionGivenAgainIsNamedOnce) {
  Write("cat/a.txt", "a");
  Write("look_cat.ini", kCommon + kSection1 + "[DIR3]\r\nCatalog=x\r\n[Dir3]\r\n");
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ErrLines(result.err),
            (std::vector<std::string>{
                "look_cat: warning: look_cat.ini:8: section [Dir3] given again: the first, at "
                "line 6, wins, and the keys under this header are never read",
                "look_cat: warning: section [DIR3] is never listed: countsec is 1"}));
}

TEST_F(StderrTest, HelpNamingAnExistingConfigurationRunsIt) {
  Write("--help.ini", Config({"screen=0", "countsec=0"}));
  const RunResult result = Run({"--help"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  --help.INI\r\n");
  EXPECT_EQ(result.err, "");
}

// The store reads NAME.INI of the current folder, not the file tested.
TEST_F(StderrTest, TheConfigurationReadElsewhereIsNamed) {
  Write("conf/site.ini", Config({"screen=0"}, {"[DIR1]", "Output=tested.txt"}));
  Write("site.ini", Config({"screen=0"}, {"[DIR1]", "Catalog=.", "Output=read.txt"}));
  RunResult result = Run({"conf/site.ini"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(Exists("read.txt"));
  std::vector<std::string> lines = ErrLines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  // Host paths, with the host's separator and its spelling of the names.
  const std::string folder = dir_.filename().string();
  const char sep = lines[0].find(folder + "\\") != std::string::npos ? '\\' : '/';
  EXPECT_NE(lines[0].find(folder + sep + "site.ini, not "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(folder + sep + "conf" + sep + "site.ini: "), std::string::npos)
      << lines[0];

  std::filesystem::remove(Path("site.ini"));
  std::filesystem::remove(Path("read.txt"));
  result = Run({"conf/site.ini"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(Exists("dir.txt"));
  lines = ErrLines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_NE(lines[0].find("SITE.INI"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("does not exist: every option takes its default"), std::string::npos)
      << lines[0];
}

// A standard error that is closed or a pipe nobody reads changes nothing: the files, the
// standard output and the exit code are those of a run whose standard error is read.
class StderrModes : public StderrTest, public ::testing::WithParamInterface<StderrMode> {};

TEST_P(StderrModes, AreIgnored) {
  if (GetParam() == StderrMode::kFullPipe && !HostCanFillPipes()) {
    GTEST_SKIP() << "no full pipe on this host";
  }
  // Warnings, a report file open while they are written, then run-time error 3 and the
  // save at exit with its own line.
  const std::string config =
      "[common]\r\nscreen=1\r\nCatlog=x\r\ncountsec=3\r\n"
      "[DIR1]\r\nCatalog=nowhere\r\nOutput=one.txt\r\n"
      "[DIR2]\r\nOutput=nodir/two.txt\r\n";
  Write("look_cat.ini", config);
  const RunResult read = Run({"look_cat.ini"});
  ASSERT_EQ(read.exit_code, 3);
  ASSERT_GE(ErrLines(read.err).size(), 4u) << read.err;
  const Files expected = Snapshot();

  Clear();
  Write("look_cat.ini", config);
  Child child = Start({"look_cat.ini"}, GetParam());
  const bool ended = WaitUntilEnded(child);
  EXPECT_TRUE(ended) << "the run waits for its standard error";
  // The reader goes away, so that a blocked write fails and the run can end.
  if (!ended) CloseErrorPipe(child);
  const RunResult result = Finish(child);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, read.out);
  EXPECT_EQ(Snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, StderrModes,
                         ::testing::Values(StderrMode::kClosed, StderrMode::kFullPipe),
                         [](const ::testing::TestParamInfo<StderrMode>& p) {
                           return p.param == StderrMode::kClosed ? "closed" : "fullPipe";
                         });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A run-time error: what failed, on which file, and the host's own words for it.
TEST_F(StderrTest, ARunTimeErrorGivesTheHostsReason) {
  const std::string full = FullDevicePath();
  if (full.empty()) GTEST_SKIP() << "no full device on this host";
  Write("look_cat.ini", Config({"screen=0"}, {"[DIR1]", "Catalog=.", "Output=" + full}));
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 101);
  const std::vector<std::string> lines = ErrLines(result.err);
  ASSERT_FALSE(lines.empty());
  const std::string prefix =
      "look_cat: run-time error 101 (disk write error, disk full) "
      "writing to report file " +
      full + ": ";
  // First: what the exit hook did about it comes after.
  EXPECT_TRUE(lines.front().starts_with(prefix)) << lines.front();
  EXPECT_GT(lines.front().size(), prefix.size()) << lines.front();
}

}  // namespace
}  // namespace e2e

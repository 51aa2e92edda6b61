// Where a host of today needs the sound form, on the real binary: names used whole up to
// 255 characters, a name the host refuses as too long taken as missing, and the store's
// files keeping their host spelling across a save.
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testing/file_bytes.h"
#include "tests/scratch.h"

namespace e2e {
namespace {

using e2e::PrintTo;  // table cases print as their labels

namespace fs = std::filesystem;

// A name of `length` characters, made of `fill`.
std::string Name(std::size_t length, char fill) { return std::string(length, fill); }

// Up to 79 characters as before; past that, the whole name, where the DOS tool cut it. A
// configuration line holds 255 characters, so a Catalog holds at most 247 and an Output
// 248; the argument takes a name of 255.
class LongNames : public LookCatTest, public ::testing::WithParamInterface<std::size_t> {};
class LongCatalogs : public LongNames {};
class LongOutputs : public LongNames {};

TEST_P(LongCatalogs, AreListed) {
  const std::size_t length = GetParam();
  const std::string catalog = Name(length, 'c');
  Write(catalog + "/a.txt", "abc");
  Write("look_cat.ini", Config({"screen=0"}, {"[DIR1]", "Catalog=" + catalog, "Output=out.txt"}));
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string heading = (">Catalog of " + catalog + "\\:").substr(0, 255);
  ExpectReport("out.txt", "{DATE}" +
                              Lines({heading, "        A.TXT  ----------        3 byte", ""}) +
                              std::string(kFooter));
}

TEST_P(LongOutputs, AreWritten) {
  const std::string output = Name(GetParam(), 'o');
  Write("cat/a.txt", "abc");
  Write("look_cat.ini", Config({"screen=0"}, {"[DIR1]", "Catalog=cat", "Output=" + output}));
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"cat", "look_cat.ini", output}));
}

// The argument keeps its whole name; the store reads NAME.INI, which finds the same file
// by its first 8 characters, so nothing is said.
TEST_P(LongNames, InTheArgumentAreTested) {
  const std::size_t length = GetParam();
  const std::string stem = Name(length - 4, 'a');
  Write(stem + ".ini", Config({"screen=0"}, {"[DIR1]", "Catalog=.", "Output=out.txt"}));
  const RunResult result = Run({stem + ".ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The console line is a text of at most 255 characters like any other.
  EXPECT_EQ(result.out,
            std::string(kBanner) + ("Config file:  " + stem + ".INI").substr(0, 255) + "\r\n");
  EXPECT_TRUE(Exists("out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongCatalogs,
                         ::testing::Values(std::size_t{79}, std::size_t{80}, std::size_t{247}));
INSTANTIATE_TEST_SUITE_P(Lengths, LongOutputs,
                         ::testing::Values(std::size_t{79}, std::size_t{80}, std::size_t{248}));
INSTANTIATE_TEST_SUITE_P(Lengths, LongNames,
                         ::testing::Values(std::size_t{79}, std::size_t{80}, std::size_t{254},
                                           std::size_t{255}));

// A current folder so deep that one more long name passes the host's limit for a path: the
// host refuses the name as too long, and the tool takes it as missing.
TEST_F(LookCatTest, ANameTheHostRefusesAsTooLongIsMissing) {
  if (!HostLimitsPathLength()) GTEST_SKIP() << "the host takes paths of any length";
  fs::path deep = dir_;
  while (deep.string().size() < 3900) deep /= Name(200, 'd');
  fs::create_directories(deep);
  const std::string config =
      Config({"screen=0", "countsec=2"}, {"[DIR1]", "Catalog=" + Name(240, 'x'), "Output=one.txt",
                                          "[DIR2]", "Catalog=.", "Output=" + Name(240, 'y')});
  {
    std::ofstream out(deep / "look_cat.ini", std::ios::binary);
    out << config;
  }
  const RunResult result = e2e::Run(LOOK_CAT_BINARY, deep, {"look_cat.ini"});
  EXPECT_EQ(result.signal, 0);
  // The catalog is missing (a warning says so); the report cannot be created: 3.
  EXPECT_EQ(result.exit_code, 3) << result.err;
  EXPECT_TRUE(EndsWithRunError(result.out, 3));
  EXPECT_NE(result.err.find("does not exist"), std::string::npos) << result.err;
  const std::string report = dos::testing::ReadBytes(deep / "one.txt");
  const std::string heading = (">Catalog of " + Name(240, 'x') + "\\:").substr(0, 255);
  ExpectWithDate(report, "{DATE}" + Lines({heading, ""}));
}

// After a failed run the configuration is written back under the host name of the file it
// replaces, the backup beside it with the same name; an older backup under another
// spelling is the one replaced.
struct SpellingCase {
  const char* label;
  std::string config_name;                    // the configuration's host name
  std::map<std::string, std::string> others;  // files there before the run
  std::string arg;
  std::vector<std::string> after;  // the folder after the run, with "cat"
  std::string ini, bak;            // the configuration and its backup after the run
};

const std::string kOriginal =
    "[common]\r\nscreen=0\r\n\r\n\r\n[DIR1]\r\nCatalog=cat\r\n"
    "Output=nodir/r.txt\r\n";
const std::string kNormal =
    "[common]\r\nscreen=0\r\n\r\n[DIR1]\r\nCatalog=cat\r\n"
    "Output=nodir/r.txt\r\n";

class Spelling : public LookCatTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(Spelling, KeptAcrossTheSave) {
  const SpellingCase& c = GetParam();
  Write("cat/a.txt", "a");
  Write(c.config_name, kOriginal);
  for (const auto& [name, bytes] : c.others) Write(name, bytes);
  const RunResult result = Run({c.arg});
  EXPECT_EQ(result.exit_code, 3) << result.err;
  EXPECT_EQ(Listing(), c.after);
  EXPECT_EQ(Read(c.ini), kNormal);
  EXPECT_EQ(Read(c.bak), kOriginal);
  const std::vector<std::string> lines = ErrLines(result.err);
  // In the order of events: the error, then the save that the exit hook made after it.
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_TRUE(lines[0].starts_with("look_cat: run-time error 3 ")) << lines[0];
  EXPECT_EQ(lines[1], "look_cat: warning: the configuration " + c.ini +
                          " was written back in normal form; the previous file is kept as " +
                          c.bak);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Spelling,
    ::testing::Values(
        SpellingCase{"lower",
                     "look_cat.ini",
                     {},
                     "look_cat.ini",
                     {"cat", "look_cat.bak", "look_cat.ini"},
                     "look_cat.ini",
                     "look_cat.bak"},
        SpellingCase{"mixed",
                     "Look_Cat.Ini",
                     {},
                     "look_cat.ini",
                     {"Look_Cat.BAK", "Look_Cat.Ini", "cat"},
                     "Look_Cat.Ini",
                     "Look_Cat.BAK"},
        SpellingCase{"upper",
                     "LOOK_CAT.INI",
                     {},
                     "look_cat.ini",
                     {"LOOK_CAT.BAK", "LOOK_CAT.INI", "cat"},
                     "LOOK_CAT.INI",
                     "LOOK_CAT.BAK"},
        SpellingCase{"lowerUpperBackup",
                     "look_cat.ini",
                     {{"LOOK_CAT.BAK", "older"}},
                     "LOOK_CAT.INI",
                     {"cat", "look_cat.bak", "look_cat.ini"},
                     "look_cat.ini",
                     "look_cat.bak"},
        SpellingCase{"upperLowerBackup",
                     "LOOK_CAT.INI",
                     {{"look_cat.bak", "older"}},
                     "look_cat.ini",
                     {"LOOK_CAT.BAK", "LOOK_CAT.INI", "cat"},
                     "LOOK_CAT.INI",
                     "LOOK_CAT.BAK"},
        SpellingCase{"mixedTemporaryLeft",
                     "site.ini",
                     {{"SITE.TMP", "half"}},
                     "site.ini",
                     {"cat", "site.bak", "site.ini"},
                     "site.ini",
                     "site.bak"},
        // VERYLONG.INI finds the file by its first 8 characters; its name stays whole.
        SpellingCase{"longName",
                     "verylongname.ini",
                     {},
                     "verylongname.ini",
                     {"cat", "verylongname.bak", "verylongname.ini"},
                     "verylongname.ini",
                     "verylongname.bak"}),
    ByLabel());

// Without a configuration of its own in the folder, the store saves under its own names.
TEST_F(LookCatTest, WithoutAFileTheSaveUsesTheStoresNames) {
  Write("conf/site.ini", kOriginal);
  Write("dir.txt", "kept");
  MakeReadOnly("dir.txt");
  const RunResult result = Run({"conf/site.ini"});
  EXPECT_EQ(result.exit_code, 5) << result.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"SITE.INI", "conf", "dir.txt"}));
  EXPECT_EQ(Read("SITE.INI"), "");
  EXPECT_NE(result.err.find("the configuration SITE.INI was written back in normal form; "
                            "there was no previous file"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace e2e

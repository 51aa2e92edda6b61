// The load's warnings about lines that the store cannot use as the user meant: each line
// names what a lookup really does with it, and lines that lose nothing say nothing.
#include "inistore/ini_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "inistore/ini_store_internal.h"
#include "testing/ini_test_support.h"

namespace inistore {
namespace {

using testing::IniStoreTest;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

Lines g_said;

class IniCheckTest : public IniStoreTest {
 protected:
  void SetUp() override {
    IniStoreTest::SetUp();
    g_said.clear();
    host::Host().diagnostic = [](std::string_view line) { g_said.emplace_back(line); };
    SetIniKnownSections(
        {{.name = "common", .keys = {"screen", "onefile", "file", "emptycat", "erase", "countsec"}},
         {.name = "DIR", .numbered = true, .keys = {"Catalog", "Output", "Maska"}}});
  }
  // The warnings of a load of `bytes`, without the prefix and the file's name.
  static Lines Load(const std::string& bytes) {
    g_said.clear();
    WriteBytes("CFG.INI", bytes);
    SetIniFileNames("CFG");
    LoadIniFile();
    Lines lines;
    const std::string prefix = "look_cat: warning: CFG.INI:";
    for (const std::string& line : g_said) {
      lines.push_back(line.starts_with(prefix) ? line.substr(prefix.size()) : "?" + line);
    }
    return lines;
  }
};

struct Case {
  const char* what;
  std::string bytes;
  Lines said;
};

TEST_F(IniCheckTest, RepeatsAndLinesWithoutEquals) {
  const Case cases[] = {
      {"a key again, in another letter case",
       "[common]\nscreen=0\nSCREEN=1\n",
       {"3: key \"SCREEN\" given again in [common]: the first, at line 2, wins, and this line "
        "is never read"}},
      {"one key in two sections", "[DIR1]\nOutput=a\n[DIR2]\nOutput=b\n", {}},
      {"a key again after another section's",
       "[DIR1]\nOutput=a\n[DIR2]\nCatalog=b\n\n\nOutput=c\noutput=d\n",
       {"8: key \"output\" given again in [DIR2]: the first, at line 7, wins, and this line is "
        "never read"}},
      // Nothing under the repeated header is read, so its lines are not checked.
      {"a section again",
       "[DIR1]\nCatalog=a\n[dir1] ; again\nCatalog=b\nCatlog=c\nMaska\n",
       {"3: section [dir1] given again: the first, at line 1, wins, and the keys under this "
        "header are never read"}},
      {"a section again after others",
       "[common]\nscreen=0\n[DIR1]\n[COMMON]\nscreen=1\n[DIR1]\n",
       {"4: section [COMMON] given again: the first, at line 1, wins, and the keys under this "
        "header are never read",
        "6: section [DIR1] given again: the first, at line 3, wins, and the keys under this "
        "header are never read"}},
      {"a line without \"=\"",
       "[common]\nemptycat\n[DIR1]\n Maska *.txt\n",
       {"2: \"emptycat\" in [common] has no \"=\": it is no key and is never read",
        "4: \" Maska *.txt\" in [DIR1] has no \"=\": it is no key and is never read"}},
      {"blanks before a header",
       "[DIR1]\nCatalog=a\n\t[DIR2]\n",
       {"3: blanks before the \"[\" of \"\\x09[DIR2]\": it is no section header, and the lines "
        "after it belong to [DIR1]"}},
      {"blanks, and comments after blanks", "[DIR1]\n   \n\t\n  ; note\n \t;Maska=*.x\n", {}},
      {"lines before the first header", "emptycat\nscreen=0\n[common]\n", {}},
      {"lines of an unknown section",
       "[paths]\nemptycat\n",
       {"1: section [paths] is never "
        "read: the sections read are "
        "[common] and [DIR1], [DIR2], "
        "..."}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.said) << c.what;
}

// A name one plain slip away from exactly one known name gets it as a hint: a byte put
// in, left out or changed, or two neighbours swapped.
TEST_F(IniCheckTest, PlainSlipsGetTheNearName) {
  const std::string none = " is never read: the sections read are [common] and [DIR1], [DIR2], ...";
  const Case cases[] = {
      {"keys",
       "[DIR1]\nMaksa=x\ncatalg=x\nOutptu=x\nMakas=x\nOut=x\nscreen=0\n",
       {"2: unknown key \"Maksa\" in [DIR1]: it is never read; did you mean Maska?",
        "3: unknown key \"catalg\" in [DIR1]: it is never read; did you mean Catalog?",
        "4: unknown key \"Outptu\" in [DIR1]: it is never read; did you mean Output?",
        "5: unknown key \"Makas\" in [DIR1]: it is never read",
        "6: unknown key \"Out\" in [DIR1]: it is never read",
        // A key of the other section is no slip.
        "7: unknown key \"screen\" in [DIR1]: it is never read"}},
      {"sections",
       "[comon]\n[commmon]\n[Dir-2]\n[DIR2x]\n[xDIR12]\n[cmmn]\n[DIR-02]\n",
       {"1: section [comon] is never read: did you mean [common]?",
        "2: section [commmon] is never read: did you mean [common]?",
        "3: section [Dir-2] is never read: did you mean [DIR2]?",
        "4: section [DIR2x] is never read: did you mean [DIR2]?",
        "5: section [xDIR12] is never read: did you mean [DIR12]?", "6: section [cmmn]" + none,
        "7: section [DIR-02]" + none}},
      // Digits in two places name no one section: DIR2 and DIR20 are both one slip away.
      {"digits in two places",
       "[DIR2.0]\n[Dir 1 0]\n",
       {"1: section [DIR2.0]" + none, "2: section [Dir 1 0]" + none}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.said) << c.what;
}

// The mark is part of the first line, which belongs to no section whatever it holds: it
// costs something only when that line is a header.
TEST_F(IniCheckTest, AByteOrderMarkIsToldOfOnlyBeforeAHeader) {
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"before a comment", bom + ";note\n[common]\nscreen=0\n", {}},
      {"before an empty line", bom + "\r\n[common]\nscreen=0\n", {}},
      {"alone", bom, {}},
      {"before a key line", bom + "screen=0\n[common]\n", {}},
      {"before a header without \"]\"", bom + "[common\n[common]\n", {}},
      {"before a header",
       bom + "[DIR1] ; first\nCatalog=x\n",
       {"1: a byte-order mark stands before the first line, so it is not the section header "
        "[DIR1]: the keys under it are never read"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.said) << c.what;
}

// What the lines above say, as the store's reads give it.
TEST_F(IniCheckTest, TheReadsAreWhatTheWarningsSay) {
  Load(
      "\xEF\xBB\xBF; note\n[common]\nscreen=0\nSCREEN=1\nemptycat\n"
      "[DIR1]\nCatalog=a\nOutput=r.txt\nOutput=s.txt\n[dir1]\nCatalog=b\nMaska=*.x\n");
  const auto read = [](std::string_view section, std::string_view key) {
    std::string value;
    ReadIniString("CFG", section, key, value, "(default)");
    return value;
  };
  EXPECT_EQ(read("common", "screen"), "0");
  EXPECT_EQ(read("common", "emptycat"), "(default)");
  EXPECT_EQ(read("DIR1", "Catalog"), "a");
  EXPECT_EQ(read("DIR1", "Output"), "r.txt");
  EXPECT_EQ(read("DIR1", "Maska"), "(default)");
}

}  // namespace
}  // namespace inistore

#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(DosNamesTest, ExamplesKeepOrAlias) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"longfilename.txt", "LONGFI~1.TXT"},
      {"my document.pdf", "MYDOCU~1.PDF"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {".bashrc", "BASHRC~1"},
      {"ReadMe.Md", "README.MD"},
      {"x+y.txt", "X_Y~1.TXT"},
      {"A", "A"},
      {"12345678.123", "12345678.123"},
      {"123456789", "123456~1"},
      {"abc.", "ABC~1"},
      {"...", "_~1"},
      {"a b", "AB~1"},
      {"file.t x", "FILE~1.T_X"},
      {"caf\xC3\xA9.txt", "CAF\xC3\xA9.TXT"},  // bytes from 80h up are kept as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeDosNames({c.host}), std::vector<std::string>{c.dos}) << c.host;
  }
}

TEST(DosNamesTest, CaseClashKeepsTheFirstInByteOrder) {
  // "A.TXT" sorts before "a.txt", so it keeps the name whatever order the host lists them.
  EXPECT_EQ(MakeDosNames({"a.txt", "A.TXT"}), (std::vector<std::string>{"A~1.TXT", "A.TXT"}));
}

TEST(DosNamesTest, NumbersCountUpAndShortenTheName) {
  std::vector<std::string> hosts;
  hosts.reserve(12);
  for (int i = 0; i < 12; ++i) hosts.push_back("longname" + std::to_string(100 + i) + ".txt");
  const std::vector<std::string> dos = MakeDosNames({hosts.begin(), hosts.end()});
  EXPECT_EQ(dos[0], "LONGNA~1.TXT");
  EXPECT_EQ(dos[8], "LONGNA~9.TXT");
  EXPECT_EQ(dos[9], "LONGN~10.TXT");
  EXPECT_EQ(dos[11], "LONGN~12.TXT");
}

TEST(DosNamesTest, AliasAvoidsNamesAlreadyKept) {
  // LONGFI~1.TXT is a host name of its own here, so the alias takes 2.
  EXPECT_EQ(MakeDosNames({"longfilename.txt", "LONGFI~1.TXT"}),
            (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~1.TXT"}));
}

TEST(DosNamesTest, Utf8CharacterIsNeverCutInTwo) {
  // "abc" then two-byte letters: six bytes fit before "~1", which would split the second
  // letter, so it is dropped whole and the name part keeps five bytes.
  EXPECT_EQ(MakeDosNames({"abc\xC3\xA9\xC3\xA9\xC3\xA9x.txt"}),
            std::vector<std::string>{"ABC\xC3\xA9~1.TXT"});
  EXPECT_EQ(CutAtCharacter("a\xE2\x82\xAC", 2), "a");
  EXPECT_EQ(CutAtCharacter("a\xE2\x82\xAC", 4), "a\xE2\x82\xAC");
}

TEST(DosNamesTest, ValidShortNames) {
  EXPECT_TRUE(IsValidShortName("A.TXT"));
  EXPECT_TRUE(IsValidShortName("~$`{}.!#%"));
  EXPECT_FALSE(IsValidShortName("A B"));
  EXPECT_FALSE(IsValidShortName(".A"));
  EXPECT_FALSE(IsValidShortName("A.B.C"));
  EXPECT_FALSE(IsValidShortName("A."));
  EXPECT_FALSE(IsValidShortName("abc"));  // the caller upper-cases first
  EXPECT_FALSE(IsValidShortName("A+B"));
}

// Every name of up to 13 bytes made of a letter and dots, and each with one byte that no
// DOS name takes in any place: a name keeps itself, upper-cased, exactly when it is one
// to eight bytes, then a dot and one to three (the test of a name is made a word at a
// time, whatever its length and wherever its dot).
TEST(DosNamesTest, EveryShapeOfNameUpToThirteenBytes) {
  const auto valid = [](const std::string& name) {
    const std::size_t dot = name.find('.');
    if (name.find_first_of("+ ") != std::string::npos) return false;
    if (dot == std::string::npos) return !name.empty() && name.size() <= 8;
    const std::size_t ext = name.size() - dot - 1;
    return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3 &&
           name.find('.', dot + 1) == std::string::npos;
  };
  for (std::size_t size = 1; size <= 13; ++size) {
    for (unsigned shape = 0; shape < (1u << size); ++shape) {
      std::string name;
      for (std::size_t i = 0; i < size; ++i) name += (shape >> i & 1u) != 0 ? '.' : 'a';
      std::vector<std::string> names{name};
      for (std::size_t i = 0; i < size; i += 5) {
        names.push_back(name.substr(0, i) + "+" + name.substr(i + 1));
        names.push_back(name.substr(0, i) + " " + name.substr(i + 1));
      }
      for (const std::string& host : names) {
        std::string upper = host;
        for (char& c : upper) c = c == 'a' ? 'A' : c;
        EXPECT_EQ(MakeDosNames({host})[0] == upper, valid(host)) << '"' << host << '"';
      }
    }
  }
}

// Enough aliases for the large folder's way (the table of names given back while the host
// names are sorted, and filled again): clashes whose first comer loses, a kept name that
// an alias must pass over, and the kept names' own.
TEST(DosNamesTest, ManyAliasesBesideClashesAndKeptNames) {
  std::vector<std::string> hosts;
  hosts.reserve(3001);
  for (int i = 0; i < 1000; ++i) hosts.push_back("x" + std::to_string(1000 + i) + ".txt");
  for (int i = 0; i < 1000; ++i) hosts.push_back("X" + std::to_string(1000 + i) + ".TXT");
  for (int i = 0; i < 1000; ++i)
    hosts.push_back("longfilename_" + std::to_string(1000 + i) + ".txt");
  hosts.emplace_back("LONGFI~5.TXT");
  const std::vector<std::string> dos = MakeDosNames({hosts.begin(), hosts.end()});
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(1000 + i);
    EXPECT_EQ(dos[static_cast<std::size_t>(i)], "X" + number + "~1.TXT");
    EXPECT_EQ(dos[static_cast<std::size_t>(1000 + i)], "X" + number + ".TXT");
    const int n = i + 1 < 5 ? i + 1 : i + 2;
    const std::string digits = std::to_string(n);
    EXPECT_EQ(dos[static_cast<std::size_t>(2000 + i)],
              std::string("LONGFI").substr(0, 7 - digits.size()) + "~" + digits + ".TXT")
        << i;
  }
  EXPECT_EQ(dos.back(), "LONGFI~5.TXT");
}

TEST(DosNamesTest, TextOfTheRecordEndsAtItsFirstZero) {
  for (std::size_t size = 0; size <= 12; ++size) {
    DosName name{};
    for (std::size_t i = 0; i < size; ++i) name[i] = static_cast<char>('A' + i);
    EXPECT_EQ(DosNameText(name), std::string_view("ABCDEFGHIJKL").substr(0, size)) << size;
  }
  const DosName high{'\xFF', '\x80', '\x01'};
  EXPECT_EQ(DosNameText(high), "\xFF\x80\x01");
}

// 50000 names of one prefix: every alias number is taken in turn, and the names stay
// distinct and 8.3 (the time it takes is the benchmarks' to check).
TEST(DosNamesTest, ManyNamesWithOnePrefixGetDistinctAliases) {
  std::vector<std::string> hosts;
  hosts.reserve(50000);
  for (int i = 0; i < 50000; ++i) hosts.push_back("samepref_" + std::to_string(i) + ".dat");
  const std::vector<std::string> dos = MakeDosNames({hosts.begin(), hosts.end()});
  std::vector<std::string> sorted = dos;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const std::string& name : dos) EXPECT_LE(name.size(), 12u) << name;
}

}  // namespace
}  // namespace dos

/*
 * Checks the templates built from masks, then masks against padded names, then the detection of
 * wildcards. The first two run over tables of cases, and each check prints its mask on failure, so
 * a new case needs only a new row.
 */
#include "dos/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace dos {
namespace {

// "invalid" has 7 characters and a template always 11, so a refused mask cannot be mistaken for a
// built one.
std::string TemplateText(std::string_view mask) {
  NameTemplate t;
  if (!MakeTemplate(mask, &t)) return "invalid";
  return std::string(t.begin(), t.end());
}

TEST(WildcardTest, MakeTemplate) {
  const struct {
    const char* mask;
    const char* expected;
  } cases[] = {
      {"*.*", "???????????"},
      {"*", "????????   "},
      {"*.", "????????   "},
      {"foo.*", "FOO     ???"},
      {"a?.txt", "A?      TXT"},
      {"ab*cd.t*x", "AB??????T??"},
      {"verylongname.text", "VERYLONGTEX"},
      {"x.", "X          "},
      {"a.b.c", "invalid"},
      {".txt", "invalid"},
      {"", "           "},
  };
  for (const auto& c : cases) EXPECT_EQ(TemplateText(c.mask), c.expected) << c.mask;
}

TEST(WildcardTest, MatchesDosNames) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"FOO.*", "FOO", true},
      {"FOO.*", "FOO.C", true},
      {"FOO.*", "FOOD.C", false},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"?A.TXT", "A.TXT", false},
      {"*.TXT", "A.TX", false},
      {"*.T?", "A.T", true},
      {"a*.txt", "ABC.TXT", true},
      {"????????.???", "X", true},
      {"LONGFI~1.*", "LONGFI~1.TXT", true},
  };
  for (const auto& c : cases) {
    NameTemplate t;
    // A refused mask may leave the template unset, so the test stops here instead of matching
    // against it.
    ASSERT_TRUE(MakeTemplate(c.mask, &t)) << c.mask;
    // For "?A.TXT" and "A.TXT", the second place wants 'A' but holds a padding blank, so they
    // differ.
    EXPECT_EQ(MatchesTemplate(t, PadDosName(c.name)), c.match) << c.mask << " vs " << c.name;
  }
}

TEST(WildcardTest, HasWildcards) {
  EXPECT_TRUE(HasWildcards("*.txt"));
  EXPECT_TRUE(HasWildcards("a?"));
  EXPECT_FALSE(HasWildcards("plain.txt"));
}

}  // namespace
}  // namespace dos

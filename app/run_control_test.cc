// The pure rules of run control: the configuration base of a path, the help arguments and
// the numbers of numbered sections.
#include "app/run_control.h"

#include <gtest/gtest.h>

#include "app/run_warnings.h"
#include "inistore/ini_store.h"

namespace listing {
namespace {

TEST(ConfigBaseOfTest, TheExtensionIsTakenFromTheLastComponent) {
  struct Case {
    const char* path;
    const char* base;
  };
  const Case cases[] = {
      // As DOS took them: four characters go from the dot, whatever the extension.
      {"my.cfg", "my"},
      {"setup", "setup"},
      {"my.config", "myfig"},
      {"a.b", "a"},
      {"a.", "a"},
      {"", ""},
      {"C:\\TOOLS\\LOOK_CAT.EXE", "C:\\TOOLS\\LOOK_CAT"},
      // A dot in a folder's name stays, with every separator.
      {"./site.ini", "./site"},
      {".\\site.ini", ".\\site"},
      {"..\\conf\\my.ini", "..\\conf\\my"},
      {"/etc/look.d/site.ini", "/etc/look.d/site"},
      {"c:\\cfg.old\\run.ini", "c:\\cfg.old\\run"},
      {"C:run.ini", "C:run"},
      {"conf.d/site", "conf.d/site"},
      {"v1.2/a.b.c", "v1.2/a"},
      {"dir/.hidden.ini", "dir/den.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigBaseOf(c.path), c.base) << c.path;
}

TEST(RunWarningsTest, HelpArgumentsAndSectionNumbers) {
  for (const char* arg : {"-h", "--help", "-?", "/?"}) EXPECT_TRUE(AsksForHelp(arg)) << arg;
  for (const char* arg : {"-H", "help", "--HELP", "/h", "-?x"}) {
    EXPECT_FALSE(AsksForHelp(arg)) << arg;
  }
  for (const char* arg : {"--version"}) EXPECT_TRUE(AsksForVersion(arg)) << arg;
  for (const char* arg : {"-v", "-V", "--Version", "version"}) {
    EXPECT_FALSE(AsksForVersion(arg)) << arg;
  }
  // Numbered is the prefix and digits alone; formed is what the run's names look like.
  struct Case {
    const char* name;
    bool numbered;
    bool formed;
    std::uint32_t number;
  };
  const Case cases[] = {
      {"DIR1", true, true, 1},           {"dir12", true, true, 12},
      {"Dir32767", true, true, 32767},   {"DIR99999", true, true, 99999},
      {"DIR123456", true, true, 123456}, {"DIR99999999999", true, true, UINT32_MAX},
      {"DIR0", true, false, 0},          {"DIR01", true, false, 1},
      {"DIR070000", true, false, 70000}, {"DIR", false, false, 0},
      {"DIR1 ", false, false, 0},        {" DIR1", false, false, 0},
      {"DIRx", false, false, 0},         {"DIR1x", false, false, 0},
      {"DIR-2", false, false, 0},        {"common", false, false, 0},
  };
  for (const Case& c : cases) {
    const inistore::IniSectionNumber section = inistore::IniSectionNumberOf(c.name, kSectionPrefix);
    EXPECT_EQ(section.numbered, c.numbered) << c.name;
    EXPECT_EQ(section.formed, c.formed) << c.name;
    EXPECT_EQ(section.number, c.number) << c.name;
  }
}

}  // namespace
}  // namespace listing

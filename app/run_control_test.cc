// The pure rules of run control: the configuration base of a path, the help arguments and
// the numbers of numbered sections.
#include "app/run_control.h"

#include <gtest/gtest.h>

#include "app/run_warnings.h"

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
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {{"DIR1", 1},  {"dir12", 12}, {"Dir32767", 32767}, {"DIR99999", 99999},
                        {"DIR0", 0},  {"DIR01", 0},  {"DIR", 0},          {"DIR1 ", 0},
                        {" DIR1", 0}, {"DIRx", 0},   {"DIR123456", 0},    {"common", 0}};
  for (const Case& c : cases) EXPECT_EQ(SectionNumberOf(c.name), c.number) << c.name;
}

}  // namespace
}  // namespace listing

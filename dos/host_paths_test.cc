/*
 * Checks the path conversions on literal strings, for paths with a drive and without, so the
 * results do not depend on the host that runs them.
 */
#include "dos/host_paths.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(HostPathsTest, HostPathsInDosForm) {
  EXPECT_EQ(DosPathOf("C:", "/usr/bin/look_cat"), "C:\\usr\\bin\\look_cat");
  EXPECT_EQ(DosPathOf("", "D:\\tools/look_cat.exe"), "D:\\tools\\look_cat.exe");
  // The roots and the trailing separators meet the length limit from both sides: "D:/" becomes
  // "D:\" and stays, "D:\work\" is cut.
  const struct {
    const char* drive;
    const char* host;
    const char* dos;
  } cases[] = {
      {"C:", "/", "C:\\"},
      {"C:", "/home/u", "C:\\home\\u"},
      {"C:", "/home/u/", "C:\\home\\u"},
      {"", "D:\\", "D:\\"},
      {"", "D:/", "D:\\"},
      {"", "D:\\work\\", "D:\\work"},
      {"", "D:/a/b", "D:\\a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosCurrentDirOf(c.drive, c.host), c.dos) << c.host;
}

TEST(HostPathsTest, RootAndComponents) {
  const struct {
    const char* path;
    const char* root;
    std::vector<std::string> parts;
  } cases[] = {
      {"/", "/", {}},       {"/home//u/", "/", {"home", "u"}},
      {"C:\\", "C:\\", {}}, {"C:\\work/a", "C:\\", {"work", "a"}},
      {"C:", "C:", {}},     {"a/b", "", {"a", "b"}},
  };
  for (const auto& c : cases) {
    const HostPath split = SplitHostPath(c.path);
    EXPECT_EQ(split.root, c.root) << c.path;
    EXPECT_EQ(split.parts, c.parts) << c.path;
  }
  // The round trip is not exact: the root keeps its backslash, but the components are joined with
  // "/".
  EXPECT_EQ(SplitHostPath("C:\\work\\a").Text(), "C:\\work/a");
}

// Without a drive root the slashes must stay, since a backslash can be part of a name there.
TEST(HostPathsTest, ShownWithTheDrivesSeparator) {
  EXPECT_EQ(ShownHostPath("C:\\work/a/B.INI"), "C:\\work\\a\\B.INI");
  EXPECT_EQ(ShownHostPath("/home/u/b.ini"), "/home/u/b.ini");
}

}  // namespace
}  // namespace dos

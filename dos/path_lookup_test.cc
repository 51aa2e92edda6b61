#include "dos/path_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dos/dos.h"
#include "testing/test_support.h"

namespace dos {
namespace {

using testing::WriteBytes;

class PathLookupTest : public testing::ScratchDirTest {};

TEST_F(PathLookupTest, LookupRulesInOrder) {
  std::filesystem::create_directory("Data");
  WriteBytes("Data/longfilename.txt", "1");
  WriteBytes("Data/verylongname.ini", "2");
  WriteBytes("Data/Report.TXT", "3");
  WriteBytes("Data/report.txt", "4");
  WriteBytes("Data/b.txt", "5");
  WriteBytes("Data/B.TXT", "6");
  const std::string dir = (this->dir() / "Data").string();
  // A host that folds letter case itself (Windows) holds one file for both spellings, and
  // finds it under the name as written.
  const bool host_folds_case = std::filesystem::equivalent("Data/Report.TXT", "Data/report.txt");
  const struct {
    const char* name;
    const char* host;  // empty: not found
  } cases[] = {
      {"report.txt", "report.txt"},  // 1: exact
      // 2: any case, first in byte order
      {"REPORT.txt", host_folds_case ? "REPORT.txt" : "Report.TXT"},
      {"LONGFI~1.TXT", "longfilename.txt"},  // 3: DOS name
      {"longfi~1.txt", "longfilename.txt"},
      {"VERYLONG.INI", "verylongname.ini"},  // 4: 8.3 cut of both
      {"verylongXYZ.inifile", "verylongname.ini"},
      {"b.txt", "b.txt"},
      {"missing.txt", ""},
      {"LONGFI~2.TXT", ""},
  };
  for (const auto& c : cases) {
    host::HostDirEntry found;
    const bool hit = LookupName(dir, c.name, &found) == 0;
    EXPECT_EQ(hit ? found.name : std::string(), c.host) << c.name;
  }
}

// Where the folder gives no entry kinds with its names (sshfs), a lookup examines only the
// entries its name picks, in byte order, passing over one that is no entry; only a name
// with a tilde, which can be an alias, needs every entry known.
TEST_F(PathLookupTest, OnlyTheEntriesANamePicksAreExamined) {
  for (int i = 0; i < 40; ++i) WriteBytes("file" + std::to_string(100 + i) + ".txt", "x");
  WriteBytes("longfilename.txt", "1");
  WriteBytes("verylongname.ini", "2");
  WriteBytes("Twin.TXT", "3");
  WriteBytes("twin.txt", "4");
  const bool host_folds_case = std::filesystem::equivalent("Twin.TXT", "twin.txt");
  const std::size_t entries = host_folds_case ? 43 : 44;
  static std::size_t examined;
  host::Host().list_names = [](const std::string& path, host::HostNames* out) {
    const int code = host::DefaultHostCalls().list_names(path, out);
    out->stat.clear();
    for (host::HostEntryKind& kind : out->kind) kind = host::HostEntryKind::kUnknown;
    return code;
  };
  // "Twin.TXT" went away after the folder was read.
  host::Host().stat_at = [](const host::HostNames& names, std::size_t i, host::HostStat* out) {
    ++examined;
    if (names.name(i) == "Twin.TXT") return kFileNotFound;
    return host::DefaultHostCalls().stat_at(names, i, out);
  };
  const struct {
    const char* name;
    const char* host;  // empty: not found
    std::size_t examined;
  } cases[] = {
      // A host that folds letter case finds these under the name as written.
      {"FILE107.TXT", host_folds_case ? "FILE107.TXT" : "file107.txt", host_folds_case ? 0u : 1u},
      {"verylongXYZ.inifile", "verylongname.ini", 1},
      {"missing.txt", "", 0},
      {"TWIN.TXT", host_folds_case ? "TWIN.TXT" : "twin.txt", host_folds_case ? 0u : 2u},
      {"LONGFI~1.TXT", "longfilename.txt", entries},
  };
  for (const auto& c : cases) {
    examined = 0;
    host::HostDirEntry found;
    const bool hit = LookupName(dir().string(), c.name, &found) == 0;
    EXPECT_EQ(hit ? found.name : std::string(), c.host) << c.name;
    EXPECT_EQ(examined, c.examined) << c.name;
  }
}

TEST_F(PathLookupTest, ResolvesDrivesSeparatorsAndDots) {
  std::filesystem::create_directories("one/two");
  WriteBytes("one/two/f.txt", "x");
  const struct {
    const char* path;
    int code;
    bool exists;
  } cases[] = {
      {"one\\two\\f.txt", 0, true},
      {"one/two//f.txt", 0, true},
      {"ONE\\.\\TWO\\..\\two\\F.TXT", 0, true},
      {"c:one\\two\\f.txt", 0, true},
      {"one\\two\\new.txt", 0, false},
      {"one\\nothere\\f.txt", kPathNotFound, false},
      {"one\\two\\f.txt\\x", kPathNotFound, false},
      {"D:\\f.txt", kPathNotFound, false},
      {"on*\\two\\f.txt", kPathNotFound, false},
      {"one\\two\\f*.txt", kFileNotFound, false},
      {"one\\two\\f\x01.txt", kFileNotFound, false},
      {"one\\two\\", kPathNotFound, false},
  };
  for (const auto& c : cases) {
    ResolvedPath resolved;
    EXPECT_EQ(ResolvePath(c.path, &resolved), c.code) << c.path;
    if (c.code == 0) {
      EXPECT_EQ(resolved.exists, c.exists) << c.path;
    }
  }
}

TEST_F(PathLookupTest, AbsolutePathsStartAtTheDriveRoot) {
  WriteBytes("f.txt", "x");
  const std::string dos_cwd = CurrentDir();
  ASSERT_GE(dos_cwd.size(), 3u);
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath(dos_cwd + "\\f.txt", &resolved), 0);
  EXPECT_TRUE(resolved.exists);
  std::string root;
  ASSERT_EQ(ResolveDirectory(dos_cwd.substr(0, 2) + "\\\\", &root), 0);
  ASSERT_EQ(ResolveDirectory(dos_cwd.substr(0, 3) + "..", &root), kPathNotFound);
}

TEST_F(PathLookupTest, DevicesInAnyCaseAndDirectory) {
  std::filesystem::create_directory("sub");
  const struct {
    const char* path;
    Device device;
  } cases[] = {{"NUL", Device::kNul},     {"nul.txt", Device::kNul}, {"sub\\Con", Device::kCon},
               {"con.log", Device::kCon}, {"null", Device::kNone},   {"aux", Device::kNone}};
  for (const auto& c : cases) {
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(c.path, &resolved), 0) << c.path;
    EXPECT_EQ(resolved.device, c.device) << c.path;
  }
}

// Names are used whole up to 255 characters; only the text past that is cut.
TEST_F(PathLookupTest, NamesAreUsedWholeTo255) {
  const std::string long_name = std::string(200, 'a');
  WriteBytes(long_name, "x");
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath(long_name, &resolved), 0);
  EXPECT_TRUE(resolved.exists);
  EXPECT_EQ(resolved.name, long_name);
  WriteBytes(std::string(255, 'b'), "x");
  ASSERT_EQ(ResolvePath(std::string(255, 'b') + "cccc", &resolved), 0);
  EXPECT_TRUE(resolved.exists);
  EXPECT_EQ(resolved.name, std::string(255, 'b'));
}

// A folder the host cannot read, or a current directory it cannot give, says nothing about
// whether a name is there: the code comes back, never "not found".
TEST_F(PathLookupTest, AFailureToLookIsNotAbsence) {
  std::filesystem::create_directory("sub");
  WriteBytes("sub/file.txt", "x");
  static int list_code;
  // No name is found as written, so every lookup needs the folder's listing.
  host::Host().stat = [](const std::string&, host::HostStat*) { return kFileNotFound; };
  host::Host().list_names = [](const std::string&, host::HostNames*) { return list_code; };
  for (const int code : {5, 30, kHeapOverflow}) {
    list_code = code;
    host::HostDirEntry entry;
    EXPECT_EQ(LookupName(dir().string(), "SUB", &entry), code);
    ResolvedPath resolved;
    EXPECT_EQ(ResolvePath("SUB\\file.txt", &resolved), code);
    EXPECT_EQ(ResolvePath("sub\\FILE.TXT", &resolved), code);
    std::string host_dir;
    EXPECT_EQ(ResolveDirectory("SUB", &host_dir), code);
  }
}

#if GTEST_HAS_DEATH_TEST
// Where a lookup starts from the current folder and the host cannot give it (removed, or
// not to be read), nothing can be said of the name: the run ends with the host's code, in
// every kind of lookup. A path from a drive's root does not ask for it.
TEST_F(PathLookupTest, ACurrentFolderThatCannotBeHadEndsTheRun) {
  std::filesystem::create_directory("sub");
  WriteBytes("sub/file.txt", "x");
  const std::string from_root = CurrentDir().substr(0, 3) + "TMP";
  for (const int code : {kPathNotFound, kAccessDenied}) {
    static int cwd_code;
    cwd_code = code;
    const auto failing = [] {
      host::Host().current_dir_host = [](std::string*) { return cwd_code; };
    };
    const std::string message = "run-time error " + std::to_string(code) + " .*current directory";
    EXPECT_EXIT(
        {
          failing();
          ResolvedPath resolved;
          ResolvePath("sub\\file.txt", &resolved);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(code), message);
    EXPECT_EXIT(
        {
          failing();
          ResolvedPath resolved;
          ResolvePath("C:missing.txt", &resolved);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(code), message);
    EXPECT_EXIT(
        {
          failing();
          std::string host_dir;
          ResolveDirectory("", &host_dir);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(code), message);
    failing();
    ResolvedPath resolved;
    EXPECT_EQ(ResolvePath(from_root, &resolved), 0);
    host::Host() = host::DefaultHostCalls();
  }
}
#endif

}  // namespace
}  // namespace dos

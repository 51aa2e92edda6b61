/*
 * Tests the host-neutral rules in isolation, then the same 2-or-3 decision through the backend in
 * force. The path rules get literal strings and a fake folder lookup, so they touch no disk and
 * both path forms run on every host. The error record is state kept per thread, so each record and
 * take in its test depends on the calls before it.
 */
#include "host/host_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/host.h"
#include "host/host_codes.h"
#include "testing/test_support.h"

namespace host {
namespace {

constexpr HostPathForm kSlashes{"/", false};
constexpr HostPathForm kDrives{"\\/", true};

TEST(HostRulesTest, FolderOfAnEntry) {
  const struct {
    HostPathForm form;
    const char* path;
    // With drives, "C:\name" has its last separator at index 2 after a colon, so three characters
    // stay and the root keeps its "\". "C:\a\b" has it at index 4 and is cut there to "C:\a". With
    // "/" alone, the same text holds no separator and counts as a bare name.
    const char* folder;
  } cases[] = {
      {kSlashes, "name", "."},
      {kSlashes, "/name", "/"},
      {kSlashes, "/a/b", "/a"},
      {kSlashes, "C:\\a\\b", "."},
      {kDrives, "name", "."},
      {kDrives, "C:\\name", "C:\\"},
      {kDrives, "C:/name", "C:/"},
      {kDrives, "C:\\a\\b", "C:\\a"},
      {kDrives, "C:\\a/b", "C:\\a"},
      {kDrives, "\\name", "\\"},
      {kDrives, "\\\\srv\\s\\x", "\\\\srv\\s"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostFolderOf(c.path, c.form), c.folder) << c.path;
}

TEST(HostRulesTest, MissingEntryIsFileOrPathNotFoundByItsFolder) {
  // Static, so that the lambda can write it without a capture; only a captureless lambda converts
  // to the plain function pointer that MissingEntryCode takes.
  static std::string asked;
  const auto only_here = [](const std::string& folder) {
    asked = folder;
    return folder == "/here";
  };
  EXPECT_EQ(MissingEntryCode("/here/x", kSlashes, only_here), kFileNotFound);
  EXPECT_EQ(MissingEntryCode("/gone/x", kSlashes, only_here), kPathNotFound);
  EXPECT_EQ(asked, "/gone");
  asked.clear();
  EXPECT_EQ(MissingEntryCode("", kSlashes, only_here), kFileNotFound);
  EXPECT_EQ(asked, "");  // no path: the host is not asked
}

TEST(HostRulesTest, HostErrorIsTakenOnceAndOnlyForItsCode) {
  std::int64_t error = 0;
  EXPECT_EQ(RecordHostError(13, kAccessDenied), kAccessDenied);
  EXPECT_TRUE(TakeHostError(kAccessDenied, &error));
  EXPECT_EQ(error, 13);
  // The first take set the kept error to 0, so this one fails although the code still matches.
  EXPECT_FALSE(TakeHostError(kAccessDenied, &error));
  // Asked for another code, the record does not stand for it and is forgotten too.
  RecordHostError(13, kAccessDenied);
  EXPECT_FALSE(TakeHostError(kFileNotFound, &error));
  EXPECT_FALSE(TakeHostError(kAccessDenied, &error));
}

class HostMissingEntryTest : public dos::testing::ScratchDirTest {};

// The backend in force gives 2 or 3 by the folder, for every call that names a path.
TEST_F(HostMissingEntryTest, FileOrPathNotFoundOnThisHost) {
  const std::string file = (dir() / "nothing").string();
  const std::string deep = (dir() / "nodir" / "nothing").string();
  HostHandle handle = -1;
  HostStat stat;
  // Opening for reading creates nothing, so the stat of the same path below still finds it
  // missing.
  EXPECT_EQ(Host().open(file, HostOpenMode::kRead, &handle), kFileNotFound);
  // Even a create gives 3 here: it could make the file, but not the missing folder "nodir".
  EXPECT_EQ(Host().open(deep, HostOpenMode::kCreate, &handle), kPathNotFound);
  EXPECT_EQ(Host().stat(file, &stat), kFileNotFound);
  EXPECT_EQ(Host().stat(deep, &stat), kPathNotFound);
  EXPECT_EQ(Host().remove(deep), kPathNotFound);
}

}  // namespace
}  // namespace host

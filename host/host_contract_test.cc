// The contract of the host table (host.h), one table of behaviours run against the real
// backend in a scratch folder and against the in-memory host of the fuzz targets, so that
// what the fuzzers find holds of the host the program runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_rules.h"
#include "testing/memory_host.h"
#include "testing/test_support.h"

namespace host {
namespace {

// Runs each test body twice, once per Backend value, and expects the same codes, sizes and bytes
// both times. SetUp chooses the table behind Host() and the folder in base_; from then on the
// tests reach files through that table, with At for the paths and Make for the first contents. A
// new behaviour belongs here only if both hosts can keep it. The base class puts the default table
// back after each test.
enum class Backend { kReal, kMemory };

class HostContractTest : public dos::testing::ScratchDirTest,
                         public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    // The base class goes first, since dir() is read below.
    ScratchDirTest::SetUp();
    if (GetParam() == Backend::kMemory) {
      // From here on Host() is answered from memory, so base_ has to be a folder of that host and
      // not the scratch folder on the disk.
      dos::testing::InstallMemoryHost(&memory_);
      base_ = dos::testing::kWorkDir;
    } else {
      base_ = dir().string();
    }
  }

  std::string At(std::string_view name) const { return JoinHostPath(base_, name); }

  // A file made through the table itself.
  void Make(std::string_view name, std::string_view bytes) const {
    // A failed ASSERT leaves only this function: the test that called it goes on, and its later
    // checks fail too.
    HostHandle handle = -1;
    ASSERT_EQ(Host().open(At(name), HostOpenMode::kCreate, &handle), 0) << name;
    ASSERT_EQ(Host().write(handle, bytes.data(), bytes.size()), 0) << name;
    ASSERT_EQ(Host().close(handle), 0) << name;
  }

  std::string base_;

 private:
  // One per test, as gtest builds a new fixture for each: files made by one test are not there for
  // the next.
  dos::testing::MemoryHost memory_;
};

// Which code each call gives, for the entries of a folder that holds the files "f.txt" and
// "g.txt".
TEST_P(HostContractTest, CallsGiveTheDosCodesOfTheirFailures) {
  Make("f.txt", "abc");
  Make("g.txt", "");
  HostHandle handle = -1;
  HostStat stat;
  // The calls run in the order written while the array is built, before any code is compared. Each
  // is meant to fail and leave the folder as it was: the renames near the end still need f.txt.
  // For a missing entry, 2 says that its folder is there and 3 that it is not; POSIX has the one
  // error ENOENT for both.
  const struct {
    const char* what;
    int got;
    int code;
  } cases[] = {
      {"open a missing file", Host().open(At("none.txt"), HostOpenMode::kRead, &handle), 2},
      {"open in a missing folder", Host().open(At("nodir/x.txt"), HostOpenMode::kRead, &handle), 3},
      {"create in a missing folder", Host().open(At("nodir/x.txt"), HostOpenMode::kCreate, &handle),
       3},
      {"create new over a file", Host().open(At("f.txt"), HostOpenMode::kCreateNew, &handle), 5},
      {"open a folder to write", Host().open(base_, HostOpenMode::kCreate, &handle), 5},
      {"stat a missing file", Host().stat(At("none.txt"), &stat), 2},
      {"stat in a missing folder", Host().stat(At("nodir/x.txt"), &stat), 3},
      {"remove a missing file", Host().remove(At("none.txt")), 2},
      {"rename a missing file", Host().rename(At("none.txt"), At("h.txt")), 2},
      {"rename over a file", Host().rename(At("f.txt"), At("g.txt")), 5},
      {"rename into a missing folder", Host().rename(At("f.txt"), At("nodir/g.txt")), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.code) << c.what;
}

TEST_P(HostContractTest, StatsSayWhatAnEntryIs) {
  Make("f.txt", "abcdef");
  HostStat file;
  ASSERT_EQ(Host().stat(At("f.txt"), &file), 0);
  EXPECT_TRUE(file.is_regular);
  EXPECT_FALSE(file.is_dir || file.system || file.read_only || file.is_link);
  EXPECT_EQ(file.size, 6u);
  HostStat folder;
  ASSERT_EQ(Host().stat(base_, &folder), 0);
  EXPECT_TRUE(folder.is_dir);
  EXPECT_FALSE(folder.is_regular);
  // A file system may give a folder a size of its own; the table reports 0.
  EXPECT_EQ(folder.size, 0u);
  HostStat entry;
  ASSERT_EQ(Host().stat_entry(At("f.txt"), &entry), 0);
  EXPECT_FALSE(entry.is_link);
  EXPECT_EQ(entry.size, 6u);
  HostHandle handle = -1;
  ASSERT_EQ(Host().open(At("f.txt"), HostOpenMode::kRead, &handle), 0);
  HostStat open;
  ASSERT_EQ(Host().stat_open(handle, &open), 0);
  EXPECT_TRUE(open.is_regular);
  EXPECT_EQ(open.size, 6u);
  EXPECT_EQ(Host().close(handle), 0);
}

// A truncate below the position (after a read to the end) cuts the file there; a seek then
// says where the next write goes.
TEST_P(HostContractTest, ReadsWritesSeeksAndTruncates) {
  Make("f.txt", "abcdef");
  HostHandle handle = -1;
  ASSERT_EQ(Host().open(At("f.txt"), HostOpenMode::kReadWrite, &handle), 0);
  ASSERT_EQ(Host().seek(handle, 2), 0);
  char data[16];
  std::size_t got = 0;
  ASSERT_EQ(Host().read(handle, data, sizeof data, &got), 0);
  EXPECT_EQ(std::string(data, got), "cdef");
  // The end of the file is no error: the call returns 0 and only got tells.
  ASSERT_EQ(Host().read(handle, data, sizeof data, &got), 0);
  EXPECT_EQ(got, 0u);  // the end of the file
  ASSERT_EQ(Host().truncate(handle, 3), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(Host().file_size(handle, &size), 0);
  EXPECT_EQ(size, 3u);
  // The reads left the position at 6, and the truncate does not move it. Without this seek, POSIX
  // would write XY at 6 and fill bytes 3 to 5 with zeros; with it the file becomes abcXY.
  ASSERT_EQ(Host().seek(handle, 3), 0);
  ASSERT_EQ(Host().write(handle, "XY", 2), 0);
  ASSERT_EQ(Host().sync(handle), 0);
  ASSERT_EQ(Host().close(handle), 0);
  // Create empties an existing file.
  ASSERT_EQ(Host().open(At("f.txt"), HostOpenMode::kRead, &handle), 0);
  ASSERT_EQ(Host().read(handle, data, sizeof data, &got), 0);
  EXPECT_EQ(std::string(data, got), "abcXY");
  ASSERT_EQ(Host().close(handle), 0);
  ASSERT_EQ(Host().open(At("f.txt"), HostOpenMode::kCreate, &handle), 0);
  // The variable still holds 3 from the earlier call, so a 0 must come from this one.
  ASSERT_EQ(Host().file_size(handle, &size), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(Host().close(handle), 0);
}

TEST_P(HostContractTest, ListsEveryNameAndRenamesAndRemoves) {
  Make("b.txt", "12");
  Make("a.txt", "1");
  std::vector<HostDirEntry> entries;
  ASSERT_EQ(dos::testing::ListEntries(base_, &entries), 0);
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const HostDirEntry& entry : entries) names.push_back(entry.name);
  // The table promises no order of names. Comparing the whole list also shows that "." and ".."
  // are left out.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  for (const HostDirEntry& entry : entries) {
    // The two lengths differ, so a stat paired with the wrong name is noticed.
    EXPECT_EQ(entry.stat.size, entry.name == "a.txt" ? 1u : 2u) << entry.name;
  }
  ASSERT_EQ(Host().rename(At("a.txt"), At("c.txt")), 0);
  HostStat stat;
  EXPECT_EQ(Host().stat(At("a.txt"), &stat), 2);
  ASSERT_EQ(Host().stat(At("c.txt"), &stat), 0);
  EXPECT_EQ(stat.size, 1u);
  ASSERT_EQ(Host().remove(At("c.txt")), 0);
  EXPECT_EQ(Host().stat(At("c.txt"), &stat), 2);
  // The two paths are not compared as text, since one folder can have several through links. Where
  // a host tells no file_id, both are 0 and agree.
  std::string current;
  ASSERT_EQ(Host().current_dir_host(&current), 0);
  HostStat here;
  HostStat there;
  ASSERT_EQ(Host().stat(current, &here), 0);
  ASSERT_EQ(Host().stat(base_, &there), 0);
  EXPECT_TRUE(here.is_dir);
  EXPECT_EQ(here.file_id, there.file_id);  // the current folder is the test's folder
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostContractTest,
                         ::testing::Values(Backend::kReal, Backend::kMemory),
                         [](const ::testing::TestParamInfo<Backend>& param) {
                           // gtest needs a different name for each value, so a third Backend would
                           // need its own here, and its own branch in SetUp.
                           return param.param == Backend::kReal ? "Real" : "Memory";
                         });

}  // namespace
}  // namespace host

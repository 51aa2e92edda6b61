// Helpers for the unit tests of the DOS services and the store: a scratch folder that is
// the current directory for one test, file contents as bytes, and a guard that puts the
// host-call table back after a test replaced entries of it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dos/codes.h"
#include "host/host.h"
#include "testing/file_bytes.h"

namespace dos::testing {

// Every entry of a listing with its stat, through the host table's list_names and
// stat_at: 0, or the code of the first call that failed. An entry that is gone (2) is
// left out, as the search leaves it out.
inline int ListEntries(const std::string& path, std::vector<host::HostDirEntry>* out) {
  out->clear();
  host::HostNames names;
  int code = host::Host().list_names(path, &names);
  for (std::size_t i = 0; code == 0 && i < names.size(); ++i) {
    host::HostStat stat;
    const int got = names.stat.empty() ? host::Host().stat_at(names, i, &stat) : 0;
    if (got == kFileNotFound) continue;
    if (got != 0)
      code = got;
    else
      out->push_back(host::HostDirEntry{std::string(names.name(i)),
                                        names.stat.empty() ? stat : names.stat[i]});
  }
  if (names.dir != -1) host::Host().close(names.dir);
  if (code != 0) out->clear();
  return code;
}

// For a death test whose statement needs a process of its own: GoogleTest's "threadsafe"
// style, which starts the test program again for it. A cross build whose programs run under
// an emulator that the host's exec does not know (qemu-user without binfmt_misc) cannot
// start itself again; there the child is forked without exec ("fast"), as fresh for these
// tests, which start no thread before their death statements.
inline void UseFreshProcessForDeathTests() {
#ifdef LOOK_CAT_TESTS_UNDER_EMULATOR
  GTEST_FLAG_SET(death_test_style, "fast");
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
}

inline void MakeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

// A fresh folder, made the current directory for the test and removed afterwards.
//
// A death test of the "threadsafe" style runs the test again in a child process, which
// sets up a folder of its own and never tears it down (it ends inside the death
// statement). The child's folder is therefore named after the test and the folder it
// started in, which it shares with the test's own process, and that process removes it too.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    std::random_device seed;
    dir_ = std::filesystem::temp_directory_path() /
           ("look_cat_unit_" + std::to_string(seed()) + std::to_string(seed()));
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) dir_ = DeathTestChildDir();
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    host::Host() = host::DefaultHostCalls();
    std::filesystem::current_path(saved_cwd_);
    Remove(dir_);
    Remove(DeathTestChildDir());
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  static std::filesystem::path DeathTestChildDir() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name() + "|" +
                             ::testing::UnitTest::GetInstance()->original_working_dir();
    return std::filesystem::temp_directory_path() /
           ("look_cat_unit_child_" + std::to_string(std::hash<std::string>{}(name)));
  }

  static void Remove(const std::filesystem::path& dir) {
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
  }

  std::filesystem::path saved_cwd_;
  std::filesystem::path dir_;
};

}  // namespace dos::testing

// The save where others act in the folder, on the real binary: runs of one failing
// configuration at once, links and hard links in the place of the temporary file and the
// backup, the permissions of the configuration, and a save that was cut short.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_bytes.h"
#include "tests/scratch.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kOriginal =
    "[common]\r\n\r\n\r\nscreen=1\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n";
const std::string kNormal =
    "[common]\r\nscreen=1\r\n\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n";

// Every run of LC.INI ends with run-time error 5 (its report is read-only) and saves.
class SaveInCompany : public LookCatTest {
 protected:
  void SetUp() override {
    LookCatTest::SetUp();
    MakeFailingReport();
    Write("LC.INI", kOriginal);
  }

  // A file beside the scratch folder, outside the run's folder.
  fs::path Outside(std::string_view name) const {
    return Path(".").parent_path().parent_path() /
           (Path(".").parent_path().filename().string() + "-" + std::string(name));
  }
};

constexpr std::string_view kWritten =
    "look_cat: warning: the configuration LC.INI was written back";
constexpr std::string_view kNotWritten =
    "look_cat: warning: the configuration was not written back";

// Runs started together and a few milliseconds apart: every run reads a whole
// configuration (the original or its normal form, never an emptied or partial file), the
// configuration is one of those two afterwards with nothing else left, and each run says
// exactly one true thing of its save.
TEST_F(SaveInCompany, RunsAtOnceNeverLoseOrEmptyTheConfiguration) {
  // The Windows runner keeps one standard-error file per folder, for one child at a time.
  if (!HostHasFifos()) GTEST_SKIP() << "runs at once are tried on POSIX hosts";
  std::mt19937 random(20240611);
  constexpr int kTrials = 200;
  int runs = 0;
  int refused = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    fs::remove(Path("LC.BAK"));
    Write("LC.INI", kOriginal);
    const int count = 2 + static_cast<int>(random() % 3);
    std::vector<Child> children;
    for (int i = 0; i < count; ++i) {
      if (random() % 2 == 1)
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      children.push_back(Start({"LC.INI"}));
    }
    int written = 0;
    for (Child& child : children) {
      const RunResult result = Finish(child);
      ++runs;
      ASSERT_EQ(result.exit_code, 5) << "trial " << trial << "\n" << result.out << result.err;
      std::string before;
      ASSERT_TRUE(EndsWithRunError(result.out, 5, &before)) << result.out;
      ASSERT_EQ(before,
                std::string(kBanner) + "Config file:  LC.INI\r\n" + Echo(1, "cat", "ro.txt"))
          << "trial " << trial << ": a run did not read the whole configuration";
      const bool said_written = HasLineStarting(result.err, kWritten);
      const bool said_not = HasLineStarting(result.err, kNotWritten);
      ASSERT_NE(said_written, said_not) << "trial " << trial << "\n" << result.err;
      if (said_written) ++written;
      if (said_not) {
        ++refused;
        ASSERT_TRUE(
            HasLineStarting(result.err, std::string(kNotWritten) +
                                            ": LC.INI was changed or replaced since this run "
                                            "read it; it is left as it is"))
            << result.err;
      }
    }
    const std::string ini = Read("LC.INI");
    ASSERT_TRUE(ini == kOriginal || ini == kNormal) << "trial " << trial;
    ASSERT_FALSE(Exists("LC.TMP")) << "trial " << trial;
    ASSERT_GE(written, 1) << "trial " << trial;
    ASSERT_TRUE(Exists("LC.BAK"));
    const std::string bak = Read("LC.BAK");
    // Each save that wrote back moved the file it read to the backup: only a run that read
    // the normal form (after another run's save) puts that there.
    ASSERT_TRUE(bak == kOriginal || (bak == kNormal && written >= 2)) << "trial " << trial;
    ASSERT_EQ(ini, kNormal);
  }
  RecordProperty("runs", runs);
  RecordProperty("refused", refused);
}

// Links in the place of the temporary file and the backup are removed, never written
// through: the files they lead to stay as they are, and nothing is made outside the folder.
TEST_F(SaveInCompany, LinksInThePlaceOfTheTemporaryFileAndBackupAreNeverFollowed) {
  if (!HostHasFifos()) GTEST_SKIP() << "links are tried on POSIX hosts";
  struct Case {
    const char* label;
    const char* name;  // LC.TMP or LC.BAK
    enum { kSymlink, kDangling, kHardLink } kind;
  };
  const Case cases[] = {
      {"temporary file links to a file outside", "LC.TMP", Case::kSymlink},
      {"temporary file links to nothing outside", "LC.TMP", Case::kDangling},
      {"temporary file is a hard link of a file outside", "LC.TMP", Case::kHardLink},
      {"backup links to a file outside", "LC.BAK", Case::kSymlink},
      {"backup links to nothing outside", "LC.BAK", Case::kDangling},
      {"backup is a hard link of a file outside", "LC.BAK", Case::kHardLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path target = Outside("target");
    fs::remove(target);
    fs::remove(Path("LC.TMP"));
    fs::remove(Path("LC.BAK"));
    Write("LC.INI", kOriginal);
    if (c.kind != Case::kDangling) {
      std::ofstream(target, std::ios::binary) << "outside\n";
    }
    if (c.kind == Case::kHardLink) {
      fs::create_hard_link(target, Path(c.name));
    } else {
      fs::create_symlink(target, Path(c.name));
    }
    const RunResult result = Run({"LC.INI"});
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_TRUE(HasLineStarting(result.err, kWritten)) << result.err;
    EXPECT_EQ(Read("LC.INI"), kNormal);
    EXPECT_EQ(Read("LC.BAK"), kOriginal);
    EXPECT_FALSE(fs::is_symlink(Path("LC.INI")));
    EXPECT_FALSE(fs::is_symlink(Path("LC.BAK")));
    EXPECT_FALSE(Exists("LC.TMP"));
    if (c.kind == Case::kDangling) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(dos::testing::ReadBytes(target), "outside\n");
    }
    fs::remove(target);
  }
}

TEST_F(SaveInCompany, ConfigurationKeepsItsMode) {
  if (!HostHasFifos()) GTEST_SKIP() << "modes are tried on POSIX hosts";
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0444)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(Path("LC.INI"), fs::perms::owner_write, fs::perm_options::add);
    fs::remove(Path("LC.BAK"));
    Write("LC.INI", kOriginal);
    fs::permissions(Path("LC.INI"), mode);
    const RunResult result = Run({"LC.INI"});
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_TRUE(HasLineStarting(result.err, kWritten)) << result.err;
    EXPECT_EQ(Read("LC.INI"), kNormal);
    EXPECT_EQ(fs::status(Path("LC.INI")).permissions(), mode);
    EXPECT_EQ(fs::status(Path("LC.BAK")).permissions(), mode);
    fs::permissions(Path("LC.BAK"), fs::perms::owner_write, fs::perm_options::add);
  }
  fs::permissions(Path("LC.INI"), fs::perms::owner_write, fs::perm_options::add);
}

// Two files equal ignoring case (a case-sensitive host): the save moves the one it read to
// the backup and puts the new file back under exactly that name; the twin is another file.
TEST_F(SaveInCompany, CaseTwinIsNeverTouched) {
  if (!HostHasFifos()) GTEST_SKIP() << "case twins need a case-sensitive host";
  fs::remove(Path("LC.INI"));
  Write("Look_Cat.ini", kOriginal);
  Write("look_CAT.ini", "[twin]\r\n");
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 5) << result.err;
  EXPECT_EQ(Read("Look_Cat.ini"), kNormal);
  EXPECT_EQ(Read("Look_Cat.bak"), kOriginal);
  EXPECT_EQ(Read("look_CAT.ini"), "[twin]\r\n");
  EXPECT_FALSE(Exists("Look_Cat.tmp"));
}

// The run's own report named like its configuration, erased (no catalog block), then a
// failing section: the save knows the erase for this run's own, on every host (Windows
// tells a file's number only through an open entry), and puts the configuration back.
TEST_F(SaveInCompany, TheConfigurationThatTheRunsOwnReportErasedIsPutBack) {
  MakeDir("empty");
  const std::string config =
      "[common]\r\nscreen=0\r\nemptycat=0\r\nerase=1\r\ncountsec=2\r\n\r\n[DIR1]\r\n"
      "Catalog=empty\r\nOutput=LC.INI\r\n\r\n[DIR2]\r\nCatalog=cat\r\nOutput=ro.txt\r\n";
  Write("LC.INI", config);
  const RunResult result = Run({"LC.INI"});
  EXPECT_EQ(result.exit_code, 5) << result.err;
  EXPECT_EQ(Read("LC.INI"), config);
  EXPECT_FALSE(Exists("LC.BAK"));
  EXPECT_FALSE(Exists("LC.TMP"));
  EXPECT_TRUE(HasLine(result.err,
                      "look_cat: warning: the configuration LC.INI was written back in normal "
                      "form; this run's report had erased it"))
      << result.err;
}

// A save cut short between its renames leaves no LC.INI: the next run says where the
// configuration is, and ends as for a missing configuration.
TEST_F(SaveInCompany, InterruptedSaveIsNamedAtStartUp) {
  struct Case {
    const char* label;
    std::vector<std::string> left;
    std::string line;
  };
  const std::string head = "look_cat: warning: LC.INI is missing, but ";
  const Case cases[] = {
      {"backup and temporary file",
       {"LC.BAK", "LC.TMP"},
       head + "LC.BAK (what LC.INI held when a save moved it aside, with any change made to it "
              "since) and LC.TMP (what that save wrote: the normal form of what its run had "
              "read, which may lack such a change) are there: a save was cut short; rename "
              "LC.BAK to LC.INI"},
      {"backup alone",
       {"LC.BAK"},
       head + "LC.BAK (what LC.INI held when a save moved it aside) is there: a save was cut "
              "short; rename it to LC.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Path("LC.INI"));
    fs::remove(Path("LC.BAK"));
    fs::remove(Path("LC.TMP"));
    for (const std::string& name : c.left) Write(name, kOriginal);
    const RunResult result = Run({"LC.INI"});
    EXPECT_EQ(result.exit_code, 100);
    EXPECT_EQ(result.out, std::string(kBanner) +
                              "Config file:  LC.INI\r\nERROR_100: Config file not found!\r\n");
    EXPECT_EQ(ErrLines(result.err).front(), c.line) << result.err;
  }
}

}  // namespace
}  // namespace e2e

// The save beside the user and beside the run itself, on the real binary: an editor that
// saves while a save syncs or renames (the instant held by the fault shim, not left to
// luck), a file rewritten while it is read, the run's own report in the configuration's
// place, a backup's name taken by a folder or a FIFO, a configuration that is a link, a
// folder without locks, and an editor at random instants.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
    "[common]\r\n\r\nscreen=0\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n; old\r\n";
const std::string kNormal =
    "[common]\r\nscreen=0\r\n\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n; old\r\n";
// What the user's editor saves: already in normal form, so that a save of it keeps it.
const std::string kEdit =
    "[common]\r\nscreen=0\r\n\r\n[DIR1]\r\nCatalog=cat\r\nOutput=ro.txt\r\n; NEW EDIT\r\n";

constexpr std::string_view kNotWritten =
    "look_cat: warning: the configuration was not written back: ";

// Every run of site.ini ends with run-time error 5 (its report is read-only) and saves.
class BesideUser : public LookCatTest {
 protected:
  void SetUp() override {
    LookCatTest::SetUp();
    MakeFailingReport();
    Write("site.ini", kOriginal);
    gate_ = dir_.parent_path() / (dir_.filename().string() + "-gate");
  }
  void TearDown() override {
    fs::remove(gate_);
    fs::remove(gate_.string() + ".held");
    LookCatTest::TearDown();
  }

  // A trial from the start: the configuration as `config`, no backup, no temporary file.
  void FreshTrial(const std::string& config = kOriginal) const {
    fs::remove(Path("site.bak"));
    fs::remove(Path("site.tmp"));
    Write("site.ini", config);
  }

  // Runs the fault binary with the `at`th host call of `kind` held; `act` runs while it
  // waits there, then the run goes on.
  template <class Act>
  RunResult RunHeld(const std::string& kind, int at, Act act,
                    const std::vector<std::string>& more_env = {}) {
    const fs::path held = gate_.string() + ".held";
    fs::remove(gate_);
    fs::remove(held);
    ChildSetup setup{{"LOOK_CAT_FAULT_HOLD=" + kind, "LOOK_CAT_FAULT_HOLD_AT=" + std::to_string(at),
                      "LOOK_CAT_FAULT_GATE=" + gate_.string()}};
    setup.env.insert(setup.env.end(), more_env.begin(), more_env.end());
    Child child =
        e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, setup);
    for (int waited = 0; waited < 10000 && !fs::exists(held); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fs::exists(held)) << kind << " " << at << " was never reached";
    act();
    std::ofstream(gate_).put('\n');
    return Finish(child);
  }

  // The user's editor, as most save: a new file renamed over the old one.
  void SaveByRename(const std::string& bytes) const {
    Write("site.ini.new", bytes);
    fs::rename(Path("site.ini.new"), Path("site.ini"));
  }
  // As others save: the same file rewritten in place.
  void SaveInPlace(const std::string& bytes) const {
    std::ofstream out(Path("site.ini"), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // As a copy that keeps the times (cp -p, rsync -t --inplace): the bytes rewritten in
  // place and the modification time put back, so that only the change time moves.
  void RewriteKeepingTimes(std::string_view name, const std::string& bytes) const {
    const auto times = fs::last_write_time(Path(name));
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(Path(name), times);
  }

  // The host calls of one run of the fault binary, "N kind argument" each.
  std::vector<std::string> CallsOfARun(const std::vector<std::string>& env = {}) {
    const fs::path log = dir_.parent_path() / (dir_.filename().string() + "-calls.log");
    ChildSetup logged{{"LOOK_CAT_FAULT_LOG=" + log.string()}};
    logged.env.insert(logged.env.end(), env.begin(), env.end());
    Child probe =
        e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, logged);
    (void)Finish(probe);
    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    fs::remove(log);
    return calls;
  }

  fs::path gate_;
};

// Of the same size as kOriginal, and not in normal form.
std::string SameSizeEdit() {
  std::string edit = kOriginal;
  edit.replace(edit.find("; old"), 5, "; OLD");
  return edit;
}
std::string NormalOfSameSizeEdit() {
  std::string normal = kNormal;
  normal.replace(normal.find("; old"), 5, "; OLD");
  return normal;
}

void ExpectFailedRun(const RunResult& result) {
  EXPECT_EQ(result.exit_code, 5) << result.err;
  EXPECT_TRUE(EndsWithRunError(result.out, 5)) << result.out;
}

// An editor that saves while the new file is synced, or just before the configuration is
// moved to the backup, keeps its edit in place; nothing of it is moved aside or deleted,
// and the next failing run saves the edit.
TEST_F(BesideUser, AnEditDuringTheSaveStaysInPlace) {
  struct Case {
    const char* label;
    const char* held;  // the host call during which the user saves
    bool in_place;
    const char* said;
  };
  const Case cases[] = {
      {"sync, by rename", "sync", false,
       "site.ini was changed or replaced while this run saved it; it is left as it is; what "
       "this run would have written is left in site.tmp"},
      {"sync, in place", "sync", true,
       "site.ini was changed or replaced while this run saved it; it is left as it is; what "
       "this run would have written is left in site.tmp"},
      {"rename to the backup, by rename", "rename", false,
       "site.ini was changed or replaced while this run saved it; site.ini is put back as it "
       "was; what this run would have written is left in site.tmp"},
      {"rename to the backup, in place", "rename", true,
       "site.ini was changed or replaced while this run saved it; site.ini is put back as it "
       "was; what this run would have written is left in site.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FreshTrial();
    const RunResult result =
        RunHeld(c.held, 1, [&] { c.in_place ? SaveInPlace(kEdit) : SaveByRename(kEdit); });
    ExpectFailedRun(result);
    EXPECT_EQ(Read("site.ini"), kEdit);
    EXPECT_FALSE(Exists("site.bak"));
    EXPECT_EQ(Read("site.tmp"), kNormal);
    EXPECT_TRUE(HasLine(result.err, std::string(kNotWritten) + c.said)) << result.err;

    const RunResult next = Run({"site.ini"});
    ExpectFailedRun(next);
    EXPECT_EQ(Read("site.ini"), kEdit);
    EXPECT_EQ(Read("site.bak"), kEdit);
    EXPECT_FALSE(Exists("site.tmp"));
  }
}

// A same-size rewrite with its modification time put back, made just before the
// configuration is moved to the backup: the backup is proven by its bytes to be the file
// the run read, so the edit goes back in its place. Made between the two renames, in the
// file that is by then the backup (a writer that held it open), it is named truly.
TEST_F(BesideUser, ASameSizeRewriteWithItsTimesPutBackIsNeverCalledThePreviousFile) {
  struct Case {
    const char* label;
    int rename;          // the rename during which the file is rewritten
    const char* target;  // the name the rewritten file has then
    const char* ini;     // site.ini afterwards: "edit" or "normal"
    bool bak;            // site.bak holds the edit afterwards
    const char* said;
  };
  const Case cases[] = {
      {"before the first rename", 1, "site.ini", "edit", false,
       "look_cat: warning: the configuration was not written back: site.ini was changed or "
       "replaced while this run saved it; site.ini is put back as it was; what this run would "
       "have written is left in site.tmp"},
      {"before the last rename", 2, "site.bak", "normal", true,
       "look_cat: warning: the configuration site.ini was written back in normal form; "
       "site.bak was changed during the save: it holds that change"},
  };
  const std::string edit = SameSizeEdit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FreshTrial();
    const RunResult result =
        RunHeld("rename", c.rename, [&] { RewriteKeepingTimes(c.target, edit); });
    ExpectFailedRun(result);
    EXPECT_EQ(Read("site.ini"), std::string(c.ini) == "edit" ? edit : kNormal);
    if (c.bak) {
      EXPECT_EQ(Read("site.bak"), edit);
    } else {
      EXPECT_FALSE(Exists("site.bak"));
      EXPECT_EQ(Read("site.tmp"), kNormal);
    }
    EXPECT_TRUE(HasLine(result.err, c.said)) << result.err;
    EXPECT_EQ(result.err.find("the previous file"), std::string::npos) << result.err;
  }
}

// A writer that held the configuration open from before the run (rsync --inplace, dd
// conv=notrunc) rewrites it, the same size and its time put back, at each host call of the
// run up to the save's last look at the backup: the edit is never lost. It stays in
// site.ini, or the run read it (site.bak holds it, site.ini its normal form), or site.bak
// holds it and the run says so.
TEST_F(BesideUser, AWriterHoldingTheFileOpenNeverLosesTheEditAtAnyInstant) {
  const std::string bak_path = Path("site.bak").string();
  std::size_t window = 0;
  for (const std::string& call : CallsOfARun()) {
    if (call.starts_with("exit ")) continue;
    const std::size_t number = std::stoul(call);
    if (call.find(" sync_folder ") != std::string::npos || call.ends_with(" " + bak_path)) {
      window = number;
    }
  }
  ASSERT_GT(window, 10u);
  const std::string edit = SameSizeEdit();
  int lost = 0;
  for (std::size_t at = 1; at <= window; ++at) {
    FreshTrial();
    const int fd = ::open(Path("site.ini").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const RunResult result = RunHeld("*", static_cast<int>(at), [&] {
      struct stat before;
      ASSERT_EQ(::fstat(fd, &before), 0);
      ASSERT_EQ(::pwrite(fd, edit.data(), edit.size(), 0), static_cast<ssize_t>(edit.size()));
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::futimens(fd, times), 0);
    });
    ::close(fd);
    const std::string ini = Exists("site.ini") ? Read("site.ini") : "";
    const std::string bak = Exists("site.bak") ? Read("site.bak") : "";
    const bool kept = ini == edit || (bak == edit && ini == NormalOfSameSizeEdit()) ||
                      (bak == edit && HasLine(result.err,
                                              "look_cat: warning: the configuration site.ini was "
                                              "written back in normal form; site.bak was changed "
                                              "during the save: it holds that change"));
    if (!kept) {
      ++lost;
      ADD_FAILURE() << "held at call " << at << ": the edit is lost or misnamed\n" << result.err;
    }
  }
  RecordProperty("instants", static_cast<int>(window));
  RecordProperty("lost", lost);
  std::printf("writer holding the file open: %d of %zu instants lost the edit\n", lost, window);
}

// A file system that numbers its files by name (sshfs: FUSE without use_ino), so that the
// file moved to the backup has another id there: every save still writes back, one run
// after the other and four at once, and the configuration is never lost or emptied.
TEST_F(BesideUser, AFileSystemThatNumbersFilesByNameStillSaves) {
  const ChildSetup by_name{{"LOOK_CAT_FAULT_IDS_BY_NAME=1"}};
  constexpr std::string_view kWritten =
      "look_cat: warning: the configuration site.ini was written back";
  int written = 0;
  constexpr int kRuns = 5;
  for (int run = 0; run < kRuns; ++run) {
    Child child =
        e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, by_name);
    const RunResult result = Finish(child);
    ExpectFailedRun(result);
    written += HasLineStarting(result.err, kWritten) ? 1 : 0;
    EXPECT_EQ(Read("site.ini"), kNormal) << "run " << run << "\n" << result.err;
    EXPECT_EQ(Read("site.bak"), run == 0 ? kOriginal : kNormal) << "run " << run;
    EXPECT_FALSE(Exists("site.tmp")) << "run " << run;
  }
  EXPECT_EQ(written, kRuns);

  constexpr int kTrials = 20;
  int trials_written = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    fs::remove(Path("site.bak"));
    Write("site.ini", kOriginal);
    std::vector<Child> children;
    children.reserve(4);
    for (int i = 0; i < 4; ++i) {
      children.push_back(
          e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, by_name));
    }
    int saved = 0;
    for (Child& child : children) {
      const RunResult result = Finish(child);
      ExpectFailedRun(result);
      const bool said_written = HasLineStarting(result.err, kWritten);
      const bool said_not = HasLineStarting(
          result.err, std::string(kNotWritten) +
                          "site.ini was changed or replaced since this run read it; it is left "
                          "as it is");
      EXPECT_NE(said_written, said_not) << "trial " << trial << "\n" << result.err;
      saved += said_written ? 1 : 0;
    }
    EXPECT_EQ(Read("site.ini"), kNormal) << "trial " << trial;
    EXPECT_FALSE(Exists("site.tmp")) << "trial " << trial;
    const std::string bak = Exists("site.bak") ? Read("site.bak") : "";
    EXPECT_TRUE(bak == kOriginal || (bak == kNormal && saved >= 2)) << "trial " << trial;
    trials_written += saved >= 1 ? 1 : 0;
  }
  EXPECT_EQ(trials_written, kTrials);
  std::printf("ids by name: %d of %d runs wrote back; %d of %d trials of four wrote back\n",
              written, kRuns, trials_written, kTrials);
}

// A run killed (SIGKILL, a power cut) while it puts back an edit that it had moved to the
// backup: the next run's advice names truly what each file holds, and following it keeps
// the edit.
TEST_F(BesideUser, AfterAKillDuringAPutBackTheAdviceKeepsTheEdit) {
  const RunResult killed = RunHeld("rename", 1, [&] { SaveInPlace(kEdit); },
                                   {"LOOK_CAT_FAULT_KILL=rename", "LOOK_CAT_FAULT_KILL_AT=2"});
  EXPECT_EQ(killed.signal, SIGKILL) << killed.err;
  ASSERT_FALSE(Exists("site.ini"));
  EXPECT_EQ(Read("site.bak"), kEdit);
  EXPECT_EQ(Read("site.tmp"), kNormal);

  const RunResult next = Run({"site.ini"});
  EXPECT_EQ(next.exit_code, 100);
  const std::vector<std::string> lines = ErrLines(next.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(),
            "look_cat: warning: site.ini is missing, but site.bak (what site.ini held when a save "
            "moved it aside, with any change made to it since) and site.tmp (what that save "
            "wrote: the normal form of what its run had read, which may lack such a change) are "
            "there: a save was cut short; rename site.bak to site.ini");
  EXPECT_EQ(next.err.find("the previous configuration"), std::string::npos) << next.err;
  fs::rename(Path("site.bak"), Path("site.ini"));
  EXPECT_EQ(Read("site.ini"), kEdit);
}

// A user who makes the configuration anew once it has become the backup keeps that file;
// the save names where the other two are.
TEST_F(BesideUser, AConfigurationMadeAnewBeforeTheLastRenameStays) {
  const RunResult result = RunHeld("rename", 2, [&] { Write("site.ini", kEdit); });
  ExpectFailedRun(result);
  EXPECT_EQ(Read("site.ini"), kEdit);
  EXPECT_EQ(Read("site.bak"), kOriginal);
  EXPECT_EQ(Read("site.tmp"), kNormal);
  EXPECT_TRUE(HasLine(result.err, std::string(kNotWritten) +
                                      "site.ini was made anew while this run saved it; site.ini "
                                      "is left as it is; the previous file is site.bak, what "
                                      "this run would have written site.tmp"))
      << result.err;
}

// A same-size rewrite whose modification time is put back (cp -p, rsync -t) while the
// file is read: what the run read is half old, half new, and is never written back.
TEST_F(BesideUser, AConfigurationRewrittenWhileReadIsNeverWrittenBack) {
  std::string padding;
  for (int i = 0; i < 4000; ++i)
    padding += "; comment line number " + std::to_string(10000 + i) + "\r\n";
  const std::string before = kOriginal + padding;
  std::string after = before;
  for (char& c : after) c = c == 'c' ? 'C' : c;  // the same size, other bytes
  after.replace(after.find("Catalog=Cat"), 11, "Catalog=cat");
  Write("site.ini", before);
  const auto times = fs::last_write_time(Path("site.ini"));
  const RunResult result = RunHeld("read", 2, [&] {
    SaveInPlace(after);
    fs::last_write_time(Path("site.ini"), times);
  });
  ExpectFailedRun(result);
  EXPECT_EQ(Read("site.ini"), after);
  EXPECT_FALSE(Exists("site.bak"));
  EXPECT_FALSE(Exists("site.tmp"));
  bool said = false;
  for (const std::string& line : ErrLines(result.err)) said = said || line.starts_with(kNotWritten);
  EXPECT_TRUE(said) << result.err;
}

// The run's own report in the configuration's place is the run's own doing: the save
// writes back as DOS does, the configuration read as site.ini and the report as site.bak;
// after the report erased it, site.ini is put back.
TEST_F(BesideUser, TheRunsOwnReportOverItsConfiguration) {
  MakeDir("empty");
  struct Case {
    const char* label;
    std::string config;
    bool backup;  // site.bak holds the report
    const char* said;
  };
  const Case cases[] = {
      {"written over",
       "[common]\r\nscreen=0\r\ncountsec=2\r\n\r\n[DIR1]\r\nCatalog=cat\r\nOutput=site.ini\r\n"
       "\r\n[DIR2]\r\nCatalog=cat\r\nOutput=ro.txt\r\n",
       true,
       "the configuration site.ini was written back in normal form; what this run's report "
       "wrote in its place is kept as site.bak"},
      {"erased",
       "[common]\r\nscreen=0\r\nemptycat=0\r\nerase=1\r\ncountsec=2\r\n\r\n[DIR1]\r\n"
       "Catalog=empty\r\nOutput=site.ini\r\n\r\n[DIR2]\r\nCatalog=cat\r\nOutput=ro.txt\r\n",
       false,
       "the configuration site.ini was written back in normal form; this run's report had "
       "erased it"},
  };
  // Also where the file system numbers files by name (sshfs), so that the report moved to
  // the backup has another id there.
  for (const bool by_name : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      SCOPED_TRACE(by_name ? "ids by name" : "ids kept");
      fs::remove(Path("site.bak"));
      Write("site.bak", "older backup\r\n");
      Write("site.ini", c.config);
      Child child =
          e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture,
                     ChildSetup{{by_name ? "LOOK_CAT_FAULT_IDS_BY_NAME=1" : "NO_FAKE=1"}});
      const RunResult result = Finish(child);
      ExpectFailedRun(result);
      EXPECT_EQ(Read("site.ini"), c.config);
      if (c.backup) {
        EXPECT_NE(Read("site.bak").find("ONE.TXT"), std::string::npos) << Read("site.bak");
        EXPECT_TRUE(Read("site.bak").starts_with(DateHeader()));
      } else {
        EXPECT_FALSE(Exists("site.bak"));
      }
      EXPECT_FALSE(Exists("site.tmp"));
      EXPECT_TRUE(HasLine(result.err, std::string("look_cat: warning: ") + c.said)) << result.err;
    }
  }
}

// A backup name taken, in another letter case, by what the save cannot remove: the rename
// to it fails as in DOS, and no second backup appears beside it.
TEST_F(BesideUser, ABackupNameTakenInAnotherSpellingStopsTheSave) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    fs::remove_all(Path("SITE.BAK"));
    fs::remove(Path("site.tmp"));
    if (fifo) {
      ASSERT_EQ(::mkfifo(Path("SITE.BAK").c_str(), 0644), 0);
    } else {
      MakeDir("SITE.BAK");
    }
    const RunResult result = Run({"site.ini"});
    ExpectFailedRun(result);
    EXPECT_EQ(Read("site.ini"), kOriginal);
    EXPECT_FALSE(Exists("site.bak"));
    EXPECT_EQ(fifo ? fs::is_fifo(Path("SITE.BAK")) : fs::is_directory(Path("SITE.BAK")), true);
    EXPECT_EQ(Read("site.tmp"), kNormal);
    EXPECT_TRUE(HasLine(result.err, std::string(kNotWritten) +
                                        "renaming site.ini: access denied (the new name is "
                                        "taken); site.ini is unchanged; what this run would "
                                        "have written is left in site.tmp"))
        << result.err;
  }
}

// A configuration that is a symbolic link (a dotfiles folder) or has other hard links is
// left as it is: a write-back would only put its normal form in a plain file.
TEST_F(BesideUser, AConfigurationWithOtherNamesIsLeftAsItIs) {
  const fs::path dotfiles = dir_.parent_path() / (dir_.filename().string() + "-dotfiles");
  fs::create_directories(dotfiles);
  const fs::path target = dotfiles / "look_cat.ini";
  struct Case {
    const char* label;
    bool symbolic;
    const char* said;
  };
  const Case cases[] = {
      {"symbolic", true,
       "site.ini is a symbolic link: writing it back would put a plain file in its place; it "
       "is left as it is, with every other name of the file"},
      {"hard", false,
       "site.ini has other names (hard links): writing it back would part them; it is left as "
       "it is, with every other name of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Path("site.ini"));
    dos::testing::WriteBytes(target, kOriginal);
    if (c.symbolic) {
      fs::create_symlink(target, Path("site.ini"));
    } else {
      fs::create_hard_link(target, Path("site.ini"));
    }
    const RunResult result = Run({"site.ini"});
    ExpectFailedRun(result);
    EXPECT_EQ(fs::is_symlink(Path("site.ini")), c.symbolic);
    EXPECT_EQ(dos::testing::ReadBytes(target), kOriginal);
    EXPECT_EQ(Read("site.ini"), kOriginal);
    EXPECT_FALSE(Exists("site.bak"));
    EXPECT_FALSE(Exists("site.tmp"));
    EXPECT_TRUE(HasLine(result.err, std::string(kNotWritten) + c.said)) << result.err;
  }
  fs::remove_all(dotfiles);
}

// A run that looks for the configuration it reads while another run's save is between its
// renames (no site.ini for a moment) waits for that save, as its load does, and so never
// says that every option takes its default when it then reads the configuration.
TEST_F(BesideUser, ARunThatStartsDuringAnotherSaveWaitsForItBeforeItSaysAnything) {
  const auto wait_for = [](const fs::path& path) {
    for (int waited = 0; waited < 10000 && !fs::exists(path); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fs::exists(path);
  };
  const fs::path gate_a = gate_.string() + "-a";
  const fs::path gate_b = gate_.string() + "-b";
  const fs::path gate_b2 = gate_b.string() + "-2";
  const auto open_gate = [](const fs::path& gate) { std::ofstream(gate).put('\n'); };
  // B: held at its look for the file it reads (the second search of the folder), then at
  // its first wait for the lock of the saves.
  Child b = e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture,
                       ChildSetup{{"LOOK_CAT_FAULT_HOLD=list_names", "LOOK_CAT_FAULT_HOLD_AT=2",
                                   "LOOK_CAT_FAULT_HOLD2=lock_folder", "LOOK_CAT_FAULT_HOLD2_AT=1",
                                   "LOOK_CAT_FAULT_GATE=" + gate_b.string()}});
  ASSERT_TRUE(wait_for(gate_b.string() + ".held"));
  // A: held between the renames of its save, with site.ini moved to site.bak.
  Child a = e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture,
                       ChildSetup{{"LOOK_CAT_FAULT_HOLD=rename", "LOOK_CAT_FAULT_HOLD_AT=2",
                                   "LOOK_CAT_FAULT_GATE=" + gate_a.string()}});
  ASSERT_TRUE(wait_for(gate_a.string() + ".held"));
  ASSERT_FALSE(Exists("site.ini"));
  open_gate(gate_b);
  ASSERT_TRUE(wait_for(gate_b2.string() + ".held"));
  open_gate(gate_a);
  open_gate(gate_b2);
  const RunResult result_a = Finish(a);
  const RunResult result_b = Finish(b);
  for (const fs::path& gate : {gate_a, gate_b, gate_b2}) {
    fs::remove(gate);
    fs::remove(gate.string() + ".held");
  }
  ExpectFailedRun(result_a);
  ExpectFailedRun(result_b);  // it read Output=ro.txt, not the default dir.txt
  EXPECT_EQ(result_b.err.find("every option takes its default"), std::string::npos) << result_b.err;
  EXPECT_EQ(result_b.err.find("is missing"), std::string::npos) << result_b.err;
  EXPECT_FALSE(Exists("dir.txt"));
  EXPECT_EQ(Read("site.ini"), kNormal);
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access (or _default): version 2,
// then entries of tag, permissions and id, in the kernel's order.
std::string Acl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}
constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20, kNoId = 0xFFFFFFFF;

// The value of an extended attribute of `path`, or "(none)".
std::string Attribute(const fs::path& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (got < 0) return "(none)";
  value.resize(static_cast<std::size_t>(got));
  return value;
}

// The configuration keeps its ACL and its other extended attributes, and never carries an
// ACL that the folder's default gives a new file: the file written back grants nobody more
// than the old one (a 640 file whose ACL lets one other user write shows as 660: copying
// that mode alone would let the group write).
TEST_F(BesideUser, TheConfigurationKeepsItsAclAndExtendedAttributes) {
  const std::string named_user = Acl({{kUserObj, 6, kNoId},
                                      {kUser, 6, 12345},
                                      {kGroupObj, 4, kNoId},
                                      {kMask, 6, kNoId},
                                      {kOther, 0, kNoId}});
  const std::string folder_default = Acl({{kUserObj, 7, kNoId},
                                          {kUser, 7, 12345},
                                          {kGroupObj, 5, kNoId},
                                          {kMask, 7, kNoId},
                                          {kOther, 0, kNoId}});
  struct Case {
    const char* label;
    fs::perms mode;
    std::string acl;         // of site.ini; empty: none
    std::string folder_acl;  // the folder's default ACL; empty: none
  };
  const Case cases[] = {
      {"an ACL for another user", fs::perms(0640), named_user, ""},
      {"no ACL, in a folder with a default ACL", fs::perms(0600), "", folder_default},
  };
  if (::setxattr(Path("site.ini").c_str(), "user.origin", "dotfiles", 8, 0) != 0 ||
      ::setxattr(Path("site.ini").c_str(), "system.posix_acl_access", named_user.data(),
                 named_user.size(), 0) != 0) {
    GTEST_SKIP() << "the scratch folder's file system keeps no ACLs or user attributes";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Path("site.bak"));
    fs::remove(Path("site.ini"));
    Write("site.ini", kOriginal);
    fs::permissions(Path("site.ini"), c.mode);
    ASSERT_EQ(::setxattr(Path("site.ini").c_str(), "user.origin", "dotfiles", 8, 0), 0);
    if (!c.acl.empty()) {
      ASSERT_EQ(::setxattr(Path("site.ini").c_str(), "system.posix_acl_access", c.acl.data(),
                           c.acl.size(), 0),
                0);
    }
    if (!c.folder_acl.empty()) {
      ASSERT_EQ(::setxattr(dir_.c_str(), "system.posix_acl_default", c.folder_acl.data(),
                           c.folder_acl.size(), 0),
                0);
    }
    const auto mode = fs::status(Path("site.ini")).permissions();
    const RunResult result = Run({"site.ini"});
    ::removexattr(dir_.c_str(), "system.posix_acl_default");
    ExpectFailedRun(result);
    EXPECT_TRUE(HasLine(result.err,
                        "look_cat: warning: the configuration site.ini was written back in "
                        "normal form; the previous file is kept as site.bak"))
        << result.err;
    EXPECT_EQ(Read("site.ini"), kNormal);
    EXPECT_EQ(Read("site.bak"), kOriginal);
    for (const char* name : {"site.ini", "site.bak"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::status(Path(name)).permissions(), mode);
      EXPECT_EQ(Attribute(Path(name), "system.posix_acl_access"), c.acl.empty() ? "(none)" : c.acl);
      EXPECT_EQ(Attribute(Path(name), "user.origin"), "dotfiles");
    }
  }
}

// The temporary file has the configuration's permissions before any line is written into
// it: the lines of a configuration that only its owner may read never stand in a file that
// others may read, not even while they are written.
TEST_F(BesideUser, TheTemporaryFileGrantsNoMoreThanTheConfigurationWhileItIsWritten) {
  // Longer than the 128 bytes that the file's buffer holds: lines reach the disk before the
  // last one is written.
  std::string config = kOriginal;
  for (int i = 0; i < 20; ++i) config += "; a comment line of the configuration\r\n";
  const auto prepare = [&] {
    FreshTrial(config);
    fs::permissions(Path("site.ini"), fs::perms(0600));
  };
  prepare();
  // The first write to the temporary file: a write after its creation, not to the console.
  std::size_t first_write = 0;
  bool created = false;
  for (const std::string& call : CallsOfARun()) {
    created = created || (call.find(" open_new ") != std::string::npos &&
                          call.ends_with(Path("site.tmp").string()));
    if (created && first_write == 0 && call.find(" write ") != std::string::npos &&
        !call.ends_with(" write 1")) {
      first_write = std::stoul(call);
    }
  }
  ASSERT_NE(first_write, 0u);
  prepare();
  const mode_t mask = ::umask(022);
  fs::perms while_written = fs::perms::unknown;
  const RunResult result = RunHeld("*", static_cast<int>(first_write), [&] {
    while_written = fs::status(Path("site.tmp")).permissions();
  });
  ::umask(mask);
  ExpectFailedRun(result);
  EXPECT_EQ(while_written, fs::perms(0600));
  EXPECT_EQ(fs::status(Path("site.ini")).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(Path("site.bak")).permissions(), fs::perms(0600));
}

// A folder that takes no lock at all (NFS gives EBADF) still saves, and says that other
// runs' saves were not kept out.
TEST_F(BesideUser, AFolderWithoutLocksStillSaves) {
  const fs::path log = dir_.parent_path() / (dir_.filename().string() + "-calls.log");
  (void)Run({"site.ini"});  // to find the save's lock among the calls
  Write("site.ini", kOriginal);
  fs::remove(Path("site.bak"));
  const ChildSetup logged{{"LOOK_CAT_FAULT_LOG=" + log.string()}};
  Child probe =
      e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, logged);
  (void)Finish(probe);
  std::ifstream calls(log);
  std::string line;
  std::string lock_at;
  while (std::getline(calls, line)) {
    if (line.find(" lock_folder ") != std::string::npos) lock_at = line.substr(0, line.find(' '));
  }
  fs::remove(log);
  ASSERT_FALSE(lock_at.empty());
  Write("site.ini", kOriginal);
  fs::remove(Path("site.bak"));
  const ChildSetup unlocked{{"LOOK_CAT_FAULT_AT=" + lock_at, "LOOK_CAT_FAULT_CODE=1"}};
  Child child =
      e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, unlocked);
  const RunResult result = Finish(child);
  ExpectFailedRun(result);
  EXPECT_EQ(Read("site.ini"), kNormal);
  EXPECT_EQ(Read("site.bak"), kOriginal);
  EXPECT_TRUE(HasLine(result.err,
                      "look_cat: warning: the folder of site.ini cannot be locked (locking the "
                      "folder of site.ini: invalid function): the save goes on without keeping "
                      "other runs' saves out"))
      << result.err;
  EXPECT_TRUE(HasLine(result.err,
                      "look_cat: warning: the configuration site.ini was written back in normal "
                      "form; the previous file is kept as site.bak"))
      << result.err;
}

// Without the folder's lock a temporary file that is there may be another run's save under
// way: it is never removed, and the save leaves everything as it is and says why.
TEST_F(BesideUser, InAFolderWithoutLocksATemporaryFileThereIsNeverRemoved) {
  Write("site.tmp", "another run's\r\n");
  Child child = e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture,
                           ChildSetup{{"LOOK_CAT_FAULT_NO_LOCKS=1"}});
  const RunResult result = Finish(child);
  ExpectFailedRun(result);
  EXPECT_EQ(Read("site.tmp"), "another run's\r\n");
  EXPECT_EQ(Read("site.ini"), kOriginal);
  EXPECT_FALSE(Exists("site.bak"));
  EXPECT_TRUE(HasLine(result.err,
                      std::string(kNotWritten) +
                          "site.tmp is there: without the folder's lock this run cannot tell "
                          "another run's save under way from one cut short (remove site.tmp when "
                          "no run is saving); site.ini is unchanged"))
      << result.err;
}

// Eight failing runs at once in a folder that takes no lock (NFS): no run removes or
// renames over another's temporary file or backup, the configuration is never left missing,
// and the original stays in site.ini or site.bak unless two saves ran one after the other.
// A run that starts its look while saves follow each other closely may still miss the file
// (without a lock nothing holds the next save back while it looks again): such runs are
// counted, and each says so (exit 100, or the defaults with their warning), never more.
TEST_F(BesideUser, RunsAtOnceInAFolderWithoutLocksNeverLoseTheConfiguration) {
  const ChildSetup unlocked{{"LOOK_CAT_FAULT_NO_LOCKS=1"}};
  constexpr int kTrials = 150;
  constexpr int kRuns = 8;
  int broken = 0;
  int foreign_tmp_lines = 0;
  int written_back = 0;
  int missed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    FreshTrial();
    std::vector<Child> children;
    children.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
      children.push_back(
          e2e::Start(LOOK_CAT_FAULTS_BINARY, dir_, {"site.ini"}, StdoutMode::kCapture, unlocked));
    }
    int written = 0;
    std::string problem;
    for (Child& child : children) {
      const RunResult result = Finish(child);
      const bool said_missing =
          result.err.find("configuration file not found") != std::string::npos ||
          result.err.find("every option takes its default") != std::string::npos;
      if ((result.exit_code == 100 || result.exit_code == 0) && said_missing) {
        ++missed;
      } else if (result.exit_code != 5 || !EndsWithRunError(result.out, 5)) {
        problem += "a run ended with " + std::to_string(result.exit_code) + "\n" + result.err;
      }
      written += result.err.find("was written back in normal form") != std::string::npos ? 1 : 0;
      if (result.err.find("is no longer the file this run wrote") != std::string::npos) {
        ++foreign_tmp_lines;
        problem += "a run's temporary file was taken:\n" + result.err;
      }
    }
    written_back += written;
    const std::string ini = Exists("site.ini") ? Read("site.ini") : "(missing)";
    const std::string bak = Exists("site.bak") ? Read("site.bak") : "(missing)";
    if (ini != kOriginal && ini != kNormal) problem += "site.ini is " + ini + "\n";
    const bool original_kept = ini == kOriginal || bak == kOriginal;
    if (!original_kept && written < 2) problem += "the original is in no file\n";
    if (bak != "(missing)" && bak != kOriginal && bak != kNormal) problem += "site.bak is " + bak;
    if (!problem.empty()) {
      ++broken;
      ADD_FAILURE() << "trial " << trial << ": " << problem;
    }
  }
  std::printf(
      "%d runs at once without locks: %d of %d trials broke a rule, %d lines of a taken "
      "temporary file, %d saves written back, %d runs found no configuration\n",
      kRuns, broken, kTrials, foreign_tmp_lines, written_back, missed);
  RecordProperty("missed", missed);
}

// The user's editor at random instants of failing runs, by rename and in place: the user's
// last edit is always in site.ini afterwards, and the next run saves it.
TEST_F(BesideUser, AnEditorAtRandomInstantsNeverLosesTheEdit) {
  std::mt19937 random(20270102);
  constexpr int kTrials = 60;
  int written = 0;
  int left = 0;
  int put_back = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    FreshTrial();
    const std::string edit =
        kEdit.substr(0, kEdit.size() - 2) + " " + std::to_string(trial) + "\r\n";
    Child child = Start({"site.ini"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    if (trial % 2 == 0) {
      SaveByRename(edit);
    } else {
      SaveInPlace(edit);
    }
    const RunResult result = Finish(child);
    written += result.err.find("was written back") != std::string::npos ? 1 : 0;
    left += result.err.find("is left as it is") != std::string::npos ? 1 : 0;
    put_back += result.err.find("is put back") != std::string::npos ? 1 : 0;
    ASSERT_EQ(Read("site.ini"), edit) << "trial " << trial << "\n" << result.err;
    ASSERT_NE(result.exit_code, -1) << "trial " << trial;
    if (Exists("site.bak")) {
      // Only a save that wrote back leaves a backup; it moved what the run had read.
      const std::string bak = Read("site.bak");
      ASSERT_TRUE(bak == kOriginal || bak == edit) << "trial " << trial << "\n" << result.err;
    }
  }
  RecordProperty("written_back", written);
  RecordProperty("left_alone", left);
  RecordProperty("put_back", put_back);
  std::printf("editor at random instants: %d trials, %d written back, %d left alone, %d put back\n",
              kTrials, written, left, put_back);
}

}  // namespace
}  // namespace e2e

// The save at the end of a failed run, on the real binary: a run ended by a run-time error
// or Ctrl-C with the configuration loaded writes it back in the store's normal form and
// keeps the previous file as the backup; a normal run writes nothing.
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace e2e {
namespace {

// A configuration with what the normal form drops or changes: a comment before the first
// header, empty lines, a CR inside a line, a line of 300 characters, a bare LF line end and
// text after a Ctrl-Z.
std::string MessyConfig(std::string_view output) {
  return "; look_cat settings\r\n"
         "\r\n"
         "[common]   ; run-wide\r\n"
         "screen=1\r\n"
         "\r\n"
         "\r\n"
         "note=half\rway\r\n"
         "long=" +
         std::string(295, 'x') +
         "\r\n"
         "[DIR1]\r\n"
         "Catalog=cat\r\n"
         "Output=" +
         std::string(output) +
         "\n"
         "Maska=*.*\x1A"
         "Output=other.txt\r\n[DIR2]\r\n";
}

std::string NormalForm(std::string_view output) {
  return "; look_cat settings\r\n"
         "\r\n"
         "[common]   ; run-wide\r\n"
         "screen=1\r\n"
         "note=halfway\r\n"
         "long=" +
         std::string(250, 'x') +
         "\r\n"
         "\r\n"
         "[DIR1]\r\n"
         "Catalog=cat\r\n"
         "Output=" +
         std::string(output) +
         "\r\n"
         "Maska=*.*\r\n";
}

class ExitSave : public LookCatTest {
 protected:
  void SetUp() override {
    LookCatTest::SetUp();
    MakeFailingReport();
  }

  static std::string Head() { return std::string(kBanner) + "Config file:  LC.INI\r\n"; }

  // A run whose report file is read-only: run-time error 5 after the settings' echo.
  void RunIntoReadOnlyReport() const {
    const RunResult result = Run({"LC.INI"});
    EXPECT_EQ(result.exit_code, 5) << result.err;
    std::string before;
    EXPECT_TRUE(EndsWithRunError(result.out, 5, &before));
    EXPECT_EQ(before, Head() + Echo(1, "cat", "ro.txt"));
    EXPECT_EQ(Read("ro.txt"), "kept");
  }
};

TEST_F(ExitSave, RunTimeErrorSavesTheNormalFormAndKeepsTheBackup) {
  Write("LC.INI", MessyConfig("ro.txt"));
  RunIntoReadOnlyReport();
  EXPECT_EQ(Read("LC.INI"), NormalForm("ro.txt"));
  EXPECT_EQ(Read("LC.BAK"), MessyConfig("ro.txt"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LC.BAK", "LC.INI", "cat", "ro.txt"}));
}

TEST_F(ExitSave, OlderBackupIsReplaced) {
  Write("LC.INI", MessyConfig("ro.txt"));
  Write("LC.BAK", "old backup\r\n");
  RunIntoReadOnlyReport();
  EXPECT_EQ(Read("LC.INI"), NormalForm("ro.txt"));
  EXPECT_EQ(Read("LC.BAK"), MessyConfig("ro.txt"));
  EXPECT_FALSE(Exists("LC.TMP"));
}

// The backup cannot be deleted: the rotation stops there, the configuration stays as it
// was and the new text is left in the temporary file.
TEST_F(ExitSave, ReadOnlyBackupLeavesTheConfigurationAndTheTemporaryFile) {
  Write("LC.INI", MessyConfig("ro.txt"));
  Write("LC.BAK", "old backup\r\n");
  MakeReadOnly("LC.BAK");
  RunIntoReadOnlyReport();
  EXPECT_EQ(Read("LC.INI"), MessyConfig("ro.txt"));
  EXPECT_EQ(Read("LC.BAK"), "old backup\r\n");
  EXPECT_EQ(Read("LC.TMP"), NormalForm("ro.txt"));
}

TEST_F(ExitSave, NormalRunWritesNothing) {
  Write("LC.INI", MessyConfig("out.txt"));
  const RunResult result = Run({"LC.INI"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, Head() + Echo(1, "cat", "out.txt"));
  EXPECT_EQ(Read("LC.INI"), MessyConfig("out.txt"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LC.INI", "cat", "out.txt", "ro.txt"}));
}

// Ctrl-C while the creation of the report blocks (a FIFO that nobody reads): exit code 255,
// no run-time error line, and the configuration saved.
TEST_F(ExitSave, CtrlCWhileBlockedSavesAndEndsWith255) {
  if (!HostHasFifos()) GTEST_SKIP() << "the host has no FIFOs";
  MakeFifo(Path("fifo"));
  Write("LC.INI", MessyConfig("fifo"));
  Child child = Start({"LC.INI"});
  ASSERT_TRUE(WaitUntilBlocked(child));
  Interrupt(child);
  const RunResult result = Finish(child);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 255) << result.err;
  EXPECT_EQ(result.out, Head() + Echo(1, "cat", "fifo"));
  EXPECT_EQ(Read("LC.INI"), NormalForm("fifo"));
  EXPECT_EQ(Read("LC.BAK"), MessyConfig("fifo"));
  EXPECT_FALSE(Exists("LC.TMP"));
}

// Once the run is ending, Ctrl-C changes nothing. The temporary file of the save is a FIFO
// here, so the exit hook itself blocks in its create; a second Ctrl-C then neither ends
// the run nor cuts the save short: the run goes on once a reader comes, writes the whole
// normal form into the FIFO and ends with 255 and no run-time error line.
TEST_F(ExitSave, SecondCtrlCDuringTheSaveChangesNothing) {
  if (!HostHasFifos()) GTEST_SKIP() << "the host has no FIFOs";
  MakeFifo(Path("fifo"));
  Write("LC.INI", MessyConfig("fifo"));
  // The save waits for the lock of the folder, which this test holds (as another run's
  // save would) for much less than the save waits.
  const int lock = HoldFolderLock(Path("."));
  ASSERT_GE(lock, 0);
  Child child = Start({"LC.INI"});
  ASSERT_TRUE(WaitUntilBlocked(child));
  Interrupt(child);
  ASSERT_TRUE(WaitUntilBlocked(child));
  Interrupt(child);
  ASSERT_TRUE(WaitUntilBlocked(child));
  ReleaseFolderLock(lock);
  const RunResult result = Finish(child);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 255) << result.err;
  EXPECT_EQ(result.out, Head() + Echo(1, "cat", "fifo"));
  EXPECT_EQ(Read("LC.INI"), NormalForm("fifo"));
}

}  // namespace
}  // namespace e2e

// Ctrl-C on the real binary while a console write waits for a reader that does not read:
// the run ends at once with exit code 255 and no run-time error line, and the store's exit
// hook saves the loaded configuration. On Windows the console handler runs on a thread of
// its own and the waiting write cannot be interrupted, so this is the case that shows the
// handler ending the run in the main thread's place.
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace e2e {
namespace {

TEST_F(LookCatTest, CtrlCDuringABlockedConsoleWriteEndsWith255AndSaves) {
  // Enough section echoes to fill any pipe, and the shared report that a section leaves.
  const std::string config = Config({"onefile=1", "file=shared.txt", "countsec=3000"});
  Write("LC.INI", config);
  Child child = Start({"LC.INI"});
  ASSERT_TRUE(WaitUntilBlocked(child));
  Interrupt(child);
  // At once: the write that waits for a reader does not hold the end of the run.
  EXPECT_TRUE(WaitUntilEnded(child));
  const RunResult result = Finish(child);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 255) << result.err;
  const std::string head = std::string(kBanner) + "Config file:  LC.INI\r\n[DIR1]\r\n";
  EXPECT_TRUE(result.out.starts_with(head)) << result.out.substr(0, 400);
  // The run ended inside a section echo, long before the last section.
  EXPECT_EQ(result.out.find("[DIR3000]"), std::string::npos);
  EXPECT_EQ(result.out.find("Runtime error"), std::string::npos);
  // Saved in its own form (the form Config gives), the previous file as the backup.
  EXPECT_EQ(Read("LC.INI"), config);
  EXPECT_EQ(Read("LC.BAK"), config);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LC.BAK", "LC.INI", "shared.txt"}));
}

}  // namespace
}  // namespace e2e

// The listing run's warnings where the host must be made to fail: a catalog the host
// cannot read gets a block with its heading alone, and the standard error says why.
#include "app/run_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/section_listing.h"
#include "host/host.h"
#include "inistore/ini_store.h"
#include "testing/test_support.h"

namespace listing {
namespace {

std::vector<std::string> g_lines;

class RunWarningsHostTest : public dos::testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    g_lines.clear();
    host::Host().diagnostic = [](std::string_view line) { g_lines.emplace_back(line); };
    inistore::ResetIniStore();
    listing::Run() = RunState{};
  }
  void TearDown() override {
    inistore::ResetIniStore();
    listing::Run() = RunState{};
    dos::IOResult();
    ScratchDirTest::TearDown();
  }
};

TEST_F(RunWarningsHostTest, ACatalogTheHostCannotReadIsNamedWithTheReason) {
  std::filesystem::create_directory("locked");
  dos::testing::WriteBytes("locked/a.txt", "a");
  dos::testing::WriteBytes(
      "look_cat.ini", "[common]\r\nscreen=0\r\n[DIR1]\r\nCatalog=locked\r\nOutput=out.txt\r\n");
  host::Host().list_names = [](const std::string& path, host::HostNames* out) {
    if (path.ends_with("/locked")) return dos::kAccessDenied;
    return host::DefaultHostCalls().list_names(path, out);
  };
  RunState& run = listing::Run();
  run.ConfigBase = "look_cat";
  run.RunOptions.screen = "0";
  run.RunOptions.emptycat = "1";
  run.SectionNo = 1;
  ListSection();
  EXPECT_EQ(g_lines, std::vector<std::string>{
                         "look_cat: warning: [DIR1] Catalog \"locked\" cannot be read (access "
                         "denied): the report gets its heading and no entries, and no "
                         "\"_Catalog is empty_\" line"});
  const std::string report = dos::testing::ReadBytes("out.txt");
  EXPECT_TRUE(report.ends_with("\r\n\r\n>Catalog of locked\\:\r\n\r\n")) << report;
}

}  // namespace
}  // namespace listing

// The example configurations of examples/, run as the quick start runs them: from their
// own folder, on a copy of it.
#include <filesystem>
#include <string>

#include "tests/scratch.h"

namespace e2e {
namespace {

// Each test works on its own copy, because the runs write their reports beside the configurations.
class Examples : public LookCatTest {
 protected:
  void SetUp() override {
    LookCatTest::SetUp();
    std::filesystem::copy(LOOK_CAT_EXAMPLES, dir_, std::filesystem::copy_options::recursive);
  }
};

// Ends without the closing empty line, because other entries of the same catalog follow:
// kQuarterly directly under the *.TXT mask, NOTES.DOC first when there is no mask.
const std::string kLetters =
    Lines({">Catalog of catalogs\\letters\\:", "  INVOICE.TXT  ----------       62 byte",
           "     MEMO.TXT  ----------       51 byte"});
// The entry appears under its short 8.3 alias, and the empty string closes the catalog's block.
const std::string kQuarterly = Lines({" QUARTE~1.TXT  ----------       59 byte", ""});
const std::string kTools = Lines(
    {">Catalog of catalogs\\tools\\:", "   CONFIG.SYS  ----------       22 byte",
     "       README  ----------       27 byte", "    SETUP.BAT  ----------       50 byte", ""});

TEST_F(Examples, SharedReport) {
  const RunResult result = Run({"look_cat.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  look_cat.INI\r\n" +
                            Echo(1, "catalogs\\letters", "catalogs.log", "*.TXT") +
                            Echo(2, "catalogs\\tools", "catalogs.log") +
                            Echo(3, "catalogs\\tools", "catalogs.log", "*.EXE"));
  // The three sections add to one file in order. No tool matches *.EXE, so the last block holds
  // the empty-catalog line, and the footer comes once, at the end.
  ExpectReport("catalogs.log",
               "{DATE}" + kLetters + kQuarterly + kTools +
                   Lines({">Catalog of catalogs\\tools\\:", "_Catalog is empty_", "", ""}) +
                   std::string(kFooter));
}

TEST_F(Examples, OneReportPerCatalog) {
  const RunResult result = Run({"per_dir.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // No section echoes are expected from this configuration, unlike the shared one.
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  per_dir.INI\r\n");
  ExpectReport("letters.txt", "{DATE}" + kLetters +
                                  Lines({"    NOTES.DOC  ----------       22 byte"}) + kQuarterly);
  // The footer is expected in the last report alone; letters.txt ends with its catalog block.
  ExpectReport("tools.txt", "{DATE}" + kTools + std::string(kFooter));
}

}  // namespace
}  // namespace e2e

// File names, the name part, the file switch and FileExists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "inistore/ini_store_internal.h"
#include "testing/ini_test_support.h"

namespace inistore {
namespace {

using testing::IniStoreTest;
using testing::UseLines;
using testing::WriteBytes;

// Bytes outside a to z must pass through unchanged, whatever code page the text came from.
TEST(UpperCaseStrTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(UpperCaseStr("az AZ 09 [common]"), "AZ AZ 09 [COMMON]");
  // National letters (CP866 and Latin-1 bytes) and control bytes stay as they are.
  const std::string national("\xA0\xE4\xFF\x01{", 5);
  // The last byte, "{" (7Bh), stands directly after "z" (7Ah), so a range check one too wide would
  // turn it into "[" (5Bh) and fail here.
  EXPECT_EQ(UpperCaseStr(national), national);
  // The explicit length of 3 keeps the embedded zero byte; built from the bare literal, both
  // strings would end after their first letter.
  EXPECT_EQ(UpperCaseStr(std::string("a\0b", 3)), std::string("A\0B", 3));
}

// The order of the cuts matters: first everything through the last separator goes, then everything
// from the first remaining dot, then what exceeds 8 characters. So "a.b.c" gives "a", and
// ".hidden", whose dot stands at position 0, gives an empty name.
TEST(IniNamePartTest, Table) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"", ""},
      {"CONFIG", "CONFIG"},
      {"look.ini", "look"},  // case is kept; SetIniFileNames upper-cases
      {"C:\\DATA\\LOOK.CFG", "LOOK"},
      {"C:\\DIR.X\\LOOK", "LOOK"},  // a dot in a folder name is not the name's
      {"C:LOOK.INI", "LOOK"},
      {"C:", ""},
      {"C:\\DIR\\", ""},
      {".hidden", ""},
      {"a.b.c", "a"},
      {"VERYLONGNAME.INI", "VERYLONG"},
      {"C:\\X\\ABCDEFGHIJ", "ABCDEFGH"},
      {"/home/ann/cfg.ini", "cfg"},
      {"sub/dir\\name", "name"},
      {"dir\\sub/name.x", "name"},
      {"C:\\A B\\my cfg.ini", "my cfg"},
  };
  for (const Case& c : cases) EXPECT_EQ(IniNamePart(c.path), c.name) << "path " << c.path;
}

TEST(SetIniFileNamesTest, NamesLieInTheCurrentDirectoryInUpperCase) {
  struct Case {
    std::string path;
    std::string ini, bak, tmp;
  };
  // In the last case the cut to 255 comes before the name is sought: 3 characters of drive and
  // root, 250 of folder and one backslash make 254, which leaves room for just the "A" of the
  // name.
  const Case cases[] = {
      {"c:\\work\\look_cat", "LOOK_CAT.INI", "LOOK_CAT.BAK", "LOOK_CAT.TMP"},
      {"d:\\x\\verylongname.cfg", "VERYLONG.INI", "VERYLONG.BAK", "VERYLONG.TMP"},
      {"", ".INI", ".BAK", ".TMP"},
      {"C:\\DIR\\", ".INI", ".BAK", ".TMP"},
      {".profile", ".INI", ".BAK", ".TMP"},
      // A long path is used whole: the name part is found after the 79th character, and
      // only a path past 255 characters loses its end.
      {"C:\\" + std::string(74, 'D') + "\\ABCDEFGH", "ABCDEFGH.INI", "ABCDEFGH.BAK",
       "ABCDEFGH.TMP"},
      {"C:\\" + std::string(250, 'D') + "\\ABCDEFGH", "A.INI", "A.BAK", "A.TMP"},
  };
  // Each call overwrites all three names, so the cases need no reset between them.
  for (const Case& c : cases) {
    SetIniFileNames(c.path);
    EXPECT_EQ(Store.IniFileName, c.ini) << "path " << c.path;
    EXPECT_EQ(Store.IniBakName, c.bak) << "path " << c.path;
    EXPECT_EQ(Store.IniTmpName, c.tmp) << "path " << c.path;
  }
}

TEST(IniSiblingNameTest, TakesTheHostSpellingAndTheExtensionsCase) {
  struct Case {
    const char* host_name;
    const char* bak;
  };
  // The extension turns to small letters only when the host's has a small letter and no capital:
  // "Ini" has both and "1" has neither, so each gets "BAK". The stem ends at the last dot, unlike
  // in IniNamePart, and keeps its bytes and its full length.
  const Case cases[] = {
      {"look_cat.ini", "look_cat.bak"},
      {"Look_Cat.Ini", "Look_Cat.BAK"},
      {"LOOK_CAT.INI", "LOOK_CAT.BAK"},
      {"look_cat.INI", "look_cat.BAK"},
      {"Site.ini", "Site.bak"},
      {"verylongname.ini", "verylongname.bak"},
      {"a.b.ini", "a.b.bak"},
      {"noext", "noext.BAK"},
      {"x.1", "x.BAK"},
      {"caf\xC3\xA9.ini", "caf\xC3\xA9.bak"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniSiblingName(c.host_name, "BAK"), c.bak) << c.host_name;
  }
  EXPECT_EQ(IniSiblingName("look_cat.ini", "TMP"), "look_cat.tmp");
}

class FileSwitchTest : public IniStoreTest {
 protected:
  // Goes through the whole request: file switch, new names, then a load if the store is unloaded.
  // The default differs from every value the tests write, so a failed lookup can't pass for a hit.
  std::string Read(const std::string& file) {
    std::string value;
    ReadIniString(file, "s", "k", value, "default");
    return value;
  }
};

TEST_F(FileSwitchTest, SameNamePartSharesTheLoadedStore) {
  WriteBytes("CFG.INI", "[s]\nk=first\n");
  EXPECT_EQ(Read("cfg"), "first");
  // Changing the file behind a loaded store makes a reload visible: "first" can now come only from
  // memory.
  WriteBytes("CFG.INI", "[s]\nk=second\n");
  // Directory, extension and letter case do not matter: no reload.
  for (const char* file : {"CFG", "c:\\elsewhere\\Cfg.txt", "D:cfg.", "/tmp/CFG.INI"}) {
    EXPECT_EQ(Read(file), "first") << "file " << file;
  }
  EXPECT_EQ(Store.IniFileName, "CFG.INI");
}

TEST_F(FileSwitchTest, OtherNamePartReleasesAndLoadsThatFile) {
  WriteBytes("CFG.INI", "[s]\nk=cfg\n");
  WriteBytes("OTHER.INI", "[s]\nk=other\n");
  EXPECT_EQ(Read("CFG"), "cfg");
  EXPECT_EQ(Read("C:\\somewhere\\other"), "other");
  EXPECT_EQ(Store.IniFileName, "OTHER.INI");
  // The store holds one file at a time, so the switch to OTHER released the lines of CFG; going
  // back must read the disk again and see this change.
  WriteBytes("CFG.INI", "[s]\nk=changed\n");
  EXPECT_EQ(Read("CFG"), "changed");
}

TEST_F(FileSwitchTest, NamePartsBeyondEightCharactersShareAStore) {
  WriteBytes("LONGNAME.INI", "[s]\nk=eight\n");
  EXPECT_EQ(Read("longname_one"), "eight");
  WriteBytes("LONGNAME.INI", "[s]\nk=changed\n");
  // Both requests shrink to LONGNAME, so the switch sees equal names and the lines already held
  // answer.
  EXPECT_EQ(Read("LONGNAME_TWO.CFG"), "eight");
}

TEST_F(FileSwitchTest, ComparesTheHeldNameBeforeTakingTheNewOne) {
  UseLines({"[s]", "k=held"});
  // Both sides reduce to CFG, since the extension is dropped before comparing, and the lines stay.
  IniFileSwitch("cfg.xyz");
  EXPECT_TRUE(Store.IniLines.has_value());
  IniFileSwitch("other");
  EXPECT_FALSE(Store.IniLines.has_value());
  EXPECT_EQ(Store.IniFileName, "CFG.INI");  // the names are SetIniFileNames' business
}

class FileExistsTest : public IniStoreTest {};

TEST_F(FileExistsTest, SeesOrdinaryFilesOnly) {
  WriteBytes("PLAIN.INI", "x");
  WriteBytes("RO.INI", "x");
  dos::testing::MakeReadOnly("RO.INI");
  WriteBytes("HIDDEN.INI", "x");
  WriteBytes("SYSTEM.INI", "x");
  // The name looks like a configuration file's, so only the entry's being a directory can keep it
  // from being found.
  std::filesystem::create_directory("DIR.INI");
  EXPECT_TRUE(FileExists("PLAIN.INI"));
  EXPECT_TRUE(FileExists("plain.ini"));
  EXPECT_TRUE(FileExists("RO.INI"));
  EXPECT_TRUE(FileExists("P*.INI"));
  EXPECT_FALSE(FileExists("MISSING.INI"));
  EXPECT_FALSE(FileExists("DIR.INI"));
  EXPECT_FALSE(FileExists("X*.INI"));
  EXPECT_FALSE(FileExists(""));
  testing::MarkEntry("HIDDEN.INI");
  EXPECT_FALSE(FileExists("HIDDEN.INI"));
  testing::MarkEntry("SYSTEM.INI", true);
  EXPECT_FALSE(FileExists("SYSTEM.INI"));
  // Found again once SYSTEM.INI is marked: the test support keeps one marked entry at a time, so
  // each mark must be checked before the next is set.
  EXPECT_TRUE(FileExists("HIDDEN.INI"));
}

}  // namespace
}  // namespace inistore

// SaveIniFile: the bytes it writes, the rotation of the three files and every failing
// step; the refused saves; InitIniStore and IniExitHook.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "inistore/ini_store_internal.h"
#include "testing/ini_test_support.h"

namespace inistore {
namespace {

using testing::HeldLines;
using testing::IniStoreTest;
using testing::ReadBytes;
using testing::UseLines;
using testing::WriteBytes;
using Files = std::map<std::string, std::string>;

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class SaveTest : public IniStoreTest {
 protected:
  // Every file of the current directory with its bytes.
  static Files DirFiles() {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return files;
  }

  // CFG.INI and CFG.BAK as they stand before a save, and a store of `lines`.
  static void Prepare(const std::vector<std::string>& lines) {
    WriteBytes("CFG.INI", "old config\r\n");
    WriteBytes("CFG.BAK", "older backup\r\n");
    UseLines(lines);
  }

  static std::int16_t Save() { return WriteIniString("CFG", "NILL", "NILL", "NILL"); }
};

TEST_F(SaveTest, WritesTheNormalForm) {
  struct Case {
    std::vector<std::string> lines;
    std::string bytes;
  };
  const Case cases[] = {
      {{"[A]", "x=1", "[B]"}, "[A]\r\nx=1\r\n\r\n[B]\r\n"},
      {{"; top", "[A]", "k=v"}, "; top\r\n\r\n[A]\r\nk=v\r\n"},
      {{"[A]", "[B]", " [C]", "k=v"}, "[A]\r\n\r\n[B]\r\n [C]\r\nk=v\r\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("CFG.INI");
    UseLines(c.lines);
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", c.bytes}}));  // no backup of a missing file
    EXPECT_EQ(HeldLines(), c.lines);                       // still loaded
  }
}

TEST_F(SaveTest, RotatesConfigurationBackupAndTemporaryFile) {
  Prepare({"[A]", "x=1"});
  EXPECT_EQ(Save(), 0);
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", "[A]\r\nx=1\r\n"}, {"CFG.BAK", "old config\r\n"}}));
  EXPECT_FALSE(Store.IniSaveFailed);

  UseLines({});  // an empty list still rotates
  EXPECT_EQ(Save(), 0);
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", ""}, {"CFG.BAK", "[A]\r\nx=1\r\n"}}));
}

TEST_F(SaveTest, LoadAndSaveGiveTheNormalFormAndAByteForByteBackup) {
  std::string messy = "; comment before the first header\r\n\r\n[common] ; opts\r\nscreen=1\n";
  messy += "\n\n   \nodd=a\rb\r\nlong=" + std::string(300, 'L') + "\r\n[DIR1]\r\n";
  messy +=
      "Catalog=C:\\X\r\n\x1A"
      "after=ctrl-z\r\n";
  WriteBytes("CFG.INI", messy);
  std::string value;
  ReadIniString("CFG", "common", "screen", value, "0");
  EXPECT_EQ(Save(), 0);
  const std::string normal =
      "; comment before the first header\r\n\r\n[common] ; opts\r\n"
      "screen=1\r\n   \r\nodd=ab\r\nlong=" +
      std::string(250, 'L') + "\r\n\r\n[DIR1]\r\nCatalog=C:\\X\r\n";
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", normal}, {"CFG.BAK", messy}}));
}

TEST_F(SaveTest, SentinelInAnyCaseSavesAndNeverDeletesSectionNill) {
  UseLines({"[NILL]", "a=1"});
  EXPECT_EQ(WriteIniString("cfg", "nill", "Nill", "nIlL"), 0);
  EXPECT_EQ(WriteIniString("cfg", "Nill", "NILL", "NILL"), 0);
  EXPECT_EQ(HeldLines(), (std::vector<std::string>{"[NILL]", "a=1"}));
  EXPECT_EQ(ReadBytes("CFG.INI"), "[NILL]\r\na=1\r\n");
}

// A store of enough lines that writing them reaches the disk before the close.
std::vector<std::string> ManyLines() {
  std::vector<std::string> lines = {"[A]"};
  for (int i = 0; i < 40; ++i) lines.push_back("key" + std::to_string(i) + "=value");
  return lines;
}

const Files kUntouched = {{"CFG.INI", "old config\r\n"}, {"CFG.BAK", "older backup\r\n"}};

TEST_F(SaveTest, CreatingTheTemporaryFileFails) {
  Prepare({"[A]", "x=1"});
  host::Host().open = [](const std::string& path, host::HostOpenMode mode, host::HostHandle* h) {
    if (mode == host::HostOpenMode::kCreateNew && EndsWith(path, "CFG.TMP")) {
      return dos::kAccessDenied;
    }
    return host::DefaultHostCalls().open(path, mode, h);
  };
  EXPECT_EQ(Save(), -1);
  EXPECT_EQ(DirFiles(), kUntouched);
  EXPECT_TRUE(Store.IniSaveFailed);
  EXPECT_EQ(dos::PendingIOCode(), 0);
}

// An extended attribute (an ACL, a security label) that the new file cannot be given, or
// cannot lose: the configuration and its backup stay as they are, no line of it is left in
// a file that may grant more, and the line says why.
TEST_F(SaveTest, AnAttributeThatCannotBeKeptLeavesTheConfiguration) {
  static std::vector<std::string> said;
  said.clear();
  host::Host().diagnostic = [](std::string_view line) { said.emplace_back(line); };
  struct Case {
    const char* attribute;
    const char* words;
  };
  const Case cases[] = {
      {"system.posix_acl_access", "the ACL"},
      {"security.label", "the extended attribute security.label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    static std::string refused;
    refused = c.attribute;
    std::filesystem::remove("CFG.TMP");
    Prepare({"[A]", "x=1"});
    host::Host().copy_attributes = [](const std::string&, host::HostHandle,
                                      std::string* not_copied) {
      *not_copied = refused;
      return 0;
    };
    said.clear();
    EXPECT_EQ(Save(), -1);
    EXPECT_EQ(DirFiles(), kUntouched);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], std::string("look_cat: warning: the configuration was not written back: "
                                   "the new file cannot be given ") +
                           c.words +
                           " of CFG.INI: writing it back would change what it carries; CFG.INI "
                           "is unchanged");
    EXPECT_EQ(dos::PendingIOCode(), 0);
  }
}

TEST_F(SaveTest, WritingALineFailsSkipsTheFileSteps) {
  // Only the first block fails (a disk that was full for a moment): every later block,
  // the flush and the close succeed, so the temporary file is complete but for that block.
  static int writes;
  writes = 0;
  Prepare(ManyLines());
  host::Host().write = [](host::HostHandle handle, const char* data, std::size_t size) {
    if (++writes == 1) return dos::kDiskWriteError;
    return host::DefaultHostCalls().write(handle, data, size);
  };
  EXPECT_EQ(Save(), -1);
  EXPECT_GT(writes, 2);
  EXPECT_TRUE(Store.IniSaveFailed);
  const Files files = DirFiles();
  EXPECT_EQ(files.at("CFG.INI"), "old config\r\n");
  EXPECT_EQ(files.at("CFG.BAK"), "older backup\r\n");
  ASSERT_EQ(files.count("CFG.TMP"), 1u);  // left behind, incomplete
  std::string whole;
  for (const std::string& line : ManyLines()) whole += line + "\r\n";
  const std::string& tmp = files.at("CFG.TMP");
  EXPECT_FALSE(tmp.empty());
  EXPECT_LT(tmp.size(), whole.size() - dos::kTextBufferSize + 1);
  EXPECT_TRUE(EndsWith(whole, tmp));
  EXPECT_EQ(files.size(), 3u);

  // The same failure with every write failing.
  std::filesystem::remove("CFG.TMP");
  host::Host().write = [](host::HostHandle, const char*, std::size_t) {
    return dos::kDiskWriteError;
  };
  EXPECT_EQ(Save(), -1);
  Files expected = kUntouched;
  expected["CFG.TMP"] = "";
  EXPECT_EQ(DirFiles(), expected);
}

TEST_F(SaveTest, TemporaryFileThatCannotBeSeenIsNoSuccess) {
  // A temporary file that FileExists does not see (hidden, say) is never installed; the
  // save must not report success, and the configuration goes back to its place.
  Prepare({"[A]"});
  testing::MarkEntry("CFG.TMP");
  EXPECT_EQ(Save(), -1);
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", "old config\r\n"}, {"CFG.TMP", "[A]\r\n"}}));
}

TEST_F(SaveTest, HiddenConfigurationIsNotReplaced) {
  // The load does not see it, so the store starts empty; the rename to the configuration
  // name then fails, as a rename never replaces a file.
  WriteBytes("CFG.INI", "[hidden]\r\n");
  testing::MarkEntry("CFG.INI");
  EXPECT_EQ(WriteIniString("CFG", "A", "k", "v"), -1);
  EXPECT_EQ(Save(), -1);
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", "[hidden]\r\n"}, {"CFG.TMP", "[A]\r\nk=v\r\n"}}));
}

TEST_F(SaveTest, FlushingOrClosingTheTemporaryFileFails) {
  struct Case {
    const char* what;
    void (*inject)();
  };
  const Case cases[] = {
      {"last block",
       [] { host::Host().write = [](host::HostHandle, const char*, std::size_t) { return 101; }; }},
      {"sync", [] { host::Host().sync = [](host::HostHandle) { return dos::kWriteFault; }; }},
      {"close",
       [] {
         host::Host().close = [](host::HostHandle handle) {
           host::DefaultHostCalls().close(handle);
           return dos::kGeneralFailure;
         };
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("CFG.TMP");
    Prepare({"[A]", "x=1"});  // fits the buffer: written when the file is flushed
    c.inject();
    EXPECT_EQ(Save(), -1) << c.what;
    host::Host() = host::DefaultHostCalls();
    const Files files = DirFiles();
    EXPECT_EQ(files.at("CFG.INI"), "old config\r\n") << c.what;
    EXPECT_EQ(files.at("CFG.BAK"), "older backup\r\n") << c.what;
    EXPECT_EQ(files.count("CFG.TMP"), 1u) << c.what;
    EXPECT_EQ(files.size(), 3u) << c.what;
  }
}

// A failing step of the rotation stops it where it failed: the files are as that step
// found them, and the temporary file holds the normal form; a configuration already moved
// to the backup is put back at once.
TEST_F(SaveTest, FailingRotationStepLeavesTheFilesAsItFoundThem) {
  const std::string tmp = "[A]\r\nx=1\r\n";
  const struct {
    const char* what;
    void (*inject)();
    Files expected;
  } cases[] = {
      {"deleting the backup",
       [] { host::Host().remove = [](const std::string&) { return dos::kAccessDenied; }; },
       {{"CFG.INI", "old config\r\n"}, {"CFG.BAK", "older backup\r\n"}, {"CFG.TMP", tmp}}},
      {"a read-only backup",
       [] { dos::testing::MakeReadOnly("CFG.BAK"); },
       {{"CFG.INI", "old config\r\n"}, {"CFG.BAK", "older backup\r\n"}, {"CFG.TMP", tmp}}},
      {"renaming the configuration to the backup",
       [] {
         host::Host().rename = [](const std::string& from, const std::string& to) {
           if (EndsWith(from, "CFG.INI")) return dos::kAccessDenied;
           return host::DefaultHostCalls().rename(from, to);
         };
       },
       {{"CFG.INI", "old config\r\n"}, {"CFG.TMP", tmp}}},
      {"renaming the temporary file",
       [] {
         host::Host().rename = [](const std::string& from, const std::string& to) {
           if (EndsWith(from, "CFG.TMP")) return dos::kAccessDenied;
           return host::DefaultHostCalls().rename(from, to);
         };
       },
       {{"CFG.INI", "old config\r\n"}, {"CFG.TMP", tmp}}},
  };
  for (const auto& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
      std::filesystem::remove(entry.path());
    }
    Prepare({"[A]", "x=1"});
    c.inject();
    EXPECT_EQ(Save(), -1) << c.what;
    host::Host() = host::DefaultHostCalls();
    EXPECT_EQ(DirFiles(), c.expected) << c.what;
  }
}

TEST_F(SaveTest, StoreWithoutItsWholeFileIsNeverSaved) {
  // Found but not opened: the store holds none of the file.
  WriteBytes("CFG.INI", "[A]\r\nx=1\r\n");
  host::Host().open = [](const std::string&, host::HostOpenMode, host::HostHandle*) {
    return dos::kTooManyOpenFiles;
  };
  std::string value;
  ReadIniString("CFG", "A", "x", value, "");
  host::Host() = host::DefaultHostCalls();
  ASSERT_TRUE(Store.IniLoadFailed);
  EXPECT_EQ(WriteIniString("CFG", "A", "y", "2"), -1);
  EXPECT_EQ(WriteIniString("CFG", "NILL", "NILL", "NILL"), -1);
  EXPECT_FALSE(SaveIniFile());
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", "[A]\r\nx=1\r\n"}}));

  // A load that did not run to its end (cut short by a run-time error or Ctrl-C).
  Prepare({"[A]"});
  Store.IniLoadComplete = false;
  EXPECT_FALSE(SaveIniFile());
  EXPECT_EQ(DirFiles(), kUntouched);
}

class ExitHookTest : public SaveTest {
 protected:
  void TearDown() override {
    dos::SetExitHook(nullptr);
    SaveTest::TearDown();
  }
  static void EarlierHook() {}
};

TEST_F(ExitHookTest, RegistersAndHandsOnToTheEarlierHook) {
  dos::SetExitHook(EarlierHook);
  UseLines({"[A]"});
  InitIniStore();
  EXPECT_FALSE(Store.IniLines.has_value());
  EXPECT_EQ(dos::CurrentExitHook(), &IniExitHook);
  IniExitHook();
  EXPECT_EQ(dos::CurrentExitHook(), &EarlierHook);
  EXPECT_EQ(DirFiles(), Files{});  // nothing loaded, nothing saved
}

TEST_F(ExitHookTest, SavesALoadedStoreAndReleasesIt) {
  WriteBytes("CFG.INI", "[A]\nx=1\n\n[B]\n");
  InitIniStore();
  std::string value;
  ReadIniString("C:\\ELSEWHERE\\cfg.ext", "A", "x", value, "");
  IniExitHook();
  EXPECT_FALSE(Store.IniLines.has_value());
  EXPECT_EQ(DirFiles(),
            (Files{{"CFG.INI", "[A]\r\nx=1\r\n\r\n[B]\r\n"}, {"CFG.BAK", "[A]\nx=1\n\n[B]\n"}}));
}

TEST_F(ExitHookTest, TakesItselfOffTheChainBeforeItSaves) {
  static dos::ExitHook hook_during_save;
  hook_during_save = &IniExitHook;
  InitIniStore();
  UseLines({"[A]"});
  host::Host().open = [](const std::string& path, host::HostOpenMode mode, host::HostHandle* h) {
    hook_during_save = dos::CurrentExitHook();
    return host::DefaultHostCalls().open(path, mode, h);
  };
  IniExitHook();
  EXPECT_EQ(hook_during_save, nullptr);
  EXPECT_EQ(ReadBytes("CFG.INI"), "[A]\r\n");
}

TEST_F(ExitHookTest, LeavesAFileThatCouldNotBeReadAlone) {
  WriteBytes("CFG.INI", "[A]\r\nx=1\r\n");
  InitIniStore();
  host::Host().open = [](const std::string&, host::HostOpenMode, host::HostHandle*) {
    return dos::kAccessDenied;
  };
  std::string value;
  ReadIniString("CFG", "A", "x", value, "");
  host::Host() = host::DefaultHostCalls();
  IniExitHook();
  EXPECT_FALSE(Store.IniLines.has_value());
  EXPECT_EQ(DirFiles(), (Files{{"CFG.INI", "[A]\r\nx=1\r\n"}}));
}

}  // namespace
}  // namespace inistore

// Start-up and run control on the real binary: the choice of the configuration file, the
// run-wide options, a missing configuration, failed console writes and an over-long
// configuration.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace e2e {
namespace {

using e2e::PrintTo;  // table cases print as their labels

namespace fs = std::filesystem;

// A configuration whose one section echoes `marker` as its catalog, so the echo tells
// which file the store read.
std::string MarkedConfig(std::string_view marker) {
  return Config({"screen=1", "countsec=1"},
                {"[DIR1]", "Catalog=" + std::string(marker), "Output=out.txt"});
}

struct FileSpec {
  const char* name;
  const char* marker;  // the Catalog that the file's section names
};

struct ArgumentCase {
  const char* label;
  std::vector<std::string> args;
  std::vector<FileSpec> files;
  const char* config_line;  // the "Config file:  " line's name
  const char* catalog;      // the catalog echoed: the store's file was read
};

class ArgumentForms : public LookCatTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentForms, ChoosesTheConfigurationAndShowsIt) {
  const ArgumentCase& c = GetParam();
  for (const FileSpec& file : c.files) Write(file.name, MarkedConfig(file.marker));
  const RunResult result = Run(c.args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  " + c.config_line + "\r\n" +
                            Echo(1, c.catalog, "out.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    OneArgument, ArgumentForms,
    ::testing::Values(
        // The extension goes and ".INI" comes, whatever the case of the file on disk.
        ArgumentCase{"cfg", {"my.cfg"}, {{"my.ini", "mine"}}, "my.INI", "mine"},
        ArgumentCase{"nodot", {"setup"}, {{"setup.ini", "setup"}}, "setup.INI", "setup"},
        // Four characters go from the first dot, whatever the extension's length.
        ArgumentCase{"longext", {"my.config"}, {{"myfig.ini", "fig"}}, "myfig.INI", "fig"},
        ArgumentCase{"shortext", {"a.b"}, {{"a.ini", "short"}}, "a.INI", "short"},
        // Only the last component's dot starts the extension; the store then reads the
        // name part (RUN.INI) from the current folder, not the file that was tested.
        ArgumentCase{"dotfolder",
                     {"cfg.old\\run.ini"},
                     {{"cfg.old/run.ini", "tested"}, {"run.ini", "read"}},
                     "cfg.old\\run.INI",
                     "read"},
        ArgumentCase{"dotSlash", {"./site.ini"}, {{"site.ini", "here"}}, "./site.INI", "here"},
        ArgumentCase{
            "dotBackslash", {".\\site.ini"}, {{"site.ini", "here"}}, ".\\site.INI", "here"},
        ArgumentCase{"dottedFolders",
                     {"v1.2/conf.d/site.ini"},
                     {{"v1.2/conf.d/site.ini", "tested"}, {"site.ini", "read"}},
                     "v1.2/conf.d/site.INI",
                     "read"},
        ArgumentCase{"noDotInLast",
                     {"a.b/setup"},
                     {{"a.b/setup.ini", "tested"}, {"setup.ini", "read"}},
                     "a.b/setup.INI",
                     "read"},
        // The store's file is NAME.INI in the current folder, wherever the path points.
        ArgumentCase{"elsewhere",
                     {"conf/site.ini"},
                     {{"conf/site.INI", "tested"}, {"site.ini", "read"}},
                     "conf/site.INI",
                     "read"}),
    ByLabel());

// The store does not find its file under the name part in the current folder: the run
// goes on with every default, so the start folder is listed into dir.txt.
TEST_F(LookCatTest, ConfigurationTestedElsewhereGivesTheDefaults) {
  Write("sub/conf.ini", MarkedConfig("unused"));
  const RunResult result = Run({"sub\\conf"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string start = DosPathOf(dir_);
  EXPECT_EQ(result.out,
            std::string(kBanner) + "Config file:  sub\\conf.INI\r\n" + Echo(1, start, "dir.txt"));
  // The search saw dir.txt as it was created, before its header reached the disk.
  ExpectReport(
      "dir.txt",
      "{DATE}" +
          Lines({">Catalog of " + start + "\\:", "      DIR.TXT  ----------        0 byte", ""}) +
          std::string(kFooter));
}

// Without exactly one argument the program's own path, with ".INI", is the configuration.
class ProgramPath : public LookCatTest,
                    public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  void SetUp() override {
    LookCatTest::SetUp();
    fs::copy_file(LOOK_CAT_BINARY, Path("look_cat"));
  }
  RunResult RunCopy() const { return e2e::Run(Path("look_cat"), dir_, GetParam()); }
};

TEST_P(ProgramPath, ReadsTheConfigurationBesideTheProgram) {
  Write("look_cat.ini", MarkedConfig("own"));
  const RunResult result = RunCopy();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + Echo(1, "own", "out.txt"));
}

TEST_P(ProgramPath, MissingConfigurationEndsWith100) {
  const RunResult result = RunCopy();
  EXPECT_EQ(result.exit_code, 100) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + "ERROR_100: Config file not found!\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    NotOneArgument, ProgramPath,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"a.ini", "b.ini"},
                      // The host's arguments are joined and split again at blanks.
                      std::vector<std::string>{"my cfg.ini"}),
    [](const auto& p) {
      return "args" + std::to_string(p.param.size()) + "_" + std::to_string(p.index);
    });

struct MissingCase {
  const char* label;
  const char* arg;
  const char* shown;
  const char* folder;  // made before the run, when not null
};

class MissingConfiguration : public LookCatTest,
                             public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingConfiguration, EndsWith100AndTouchesNothing) {
  const MissingCase& c = GetParam();
  if (c.folder != nullptr) MakeDir(c.folder);
  const std::vector<std::string> before = Listing();
  const RunResult result = Run({c.arg});
  EXPECT_EQ(result.exit_code, 100) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + "Config file:  " + c.shown + "\r\n" +
                            "ERROR_100: Config file not found!\r\n");
  EXPECT_EQ(Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingConfiguration,
                         ::testing::Values(MissingCase{"nofile", "nope.ini", "nope.INI", nullptr},
                                           // A folder is no configuration file.
                                           MissingCase{"folder", "box", "box.INI", "box.ini"},
                                           MissingCase{"nofolder", "gone\\x.ini", "gone\\x.INI",
                                                       nullptr}),
                         ByLabel());

struct OptionCase {
  const char* label;
  std::vector<std::string> common;
  int sections_listed;  // sections whose report was made
  bool echoed;
};

class RunOptionsTest : public LookCatTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(RunOptionsTest, CountAndEcho) {
  const OptionCase& c = GetParam();
  std::string config = "[common]\r\n";
  for (const std::string& line : c.common) config += line + "\r\n";
  config += Lines(
      {"[DIR1]", "Catalog=none", "Output=one.txt", "[DIR2]", "Catalog=none", "Output=two.txt"});
  Write("run.ini", config);
  const RunResult result = Run({"run.ini"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::string expected = std::string(kBanner) + "Config file:  run.INI\r\n";
  if (c.echoed) {
    expected += Echo(1, "none", "one.txt");
    if (c.sections_listed == 2) expected += Echo(2, "none", "two.txt");
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(Exists("one.txt"), c.sections_listed >= 1);
  EXPECT_EQ(Exists("two.txt"), c.sections_listed >= 2);
  EXPECT_EQ(Read("run.ini"), config);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOptionsTest,
    ::testing::Values(OptionCase{"countsec2", {"countsec=2"}, 2, true},
                      OptionCase{"countsec0", {"countsec=0"}, 0, false},
                      OptionCase{"negative", {"countsec=-3"}, 0, false},
                      // Not a number: the default, one section.
                      OptionCase{"notanumber", {"countsec=two"}, 1, true},
                      OptionCase{"missing", {}, 1, true},
                      // Only the exact text "1" echoes.
                      OptionCase{"screenYes", {"screen=Yes", "countsec=2"}, 2, false},
                      OptionCase{"screenBlank", {"screen=1 ", "countsec=2"}, 2, false},
                      OptionCase{"screen0", {"screen=0", "countsec=2"}, 2, false}),
    ByLabel());

// A console write that fails ends the run at once as a run-time error with its code; a
// pipe whose reader left is an error, never a signal.
struct ConsoleCase {
  const char* label;
  StdoutMode mode;
  int code;
};

class ConsoleFailure : public LookCatTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleFailure, EndsTheRunWithItsCode) {
  const ConsoleCase& c = GetParam();
  if (c.mode == StdoutMode::kDevFull && FullDevicePath().empty()) {
    GTEST_SKIP() << "the host has no full device";
  }
  const std::string config = MarkedConfig("cat");
  Write("run.ini", config);
  const RunResult result = Run({"run.ini"}, c.mode);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, c.code) << result.err;
  // The banner failed before the configuration was read: nothing is made or saved.
  EXPECT_EQ(Listing(), std::vector<std::string>{"run.ini"});
  EXPECT_EQ(Read("run.ini"), config);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleFailure,
                         ::testing::Values(ConsoleCase{"full", StdoutMode::kDevFull, 101},
                                           ConsoleCase{"closed", StdoutMode::kClosed, 105},
                                           ConsoleCase{"brokenPipe", StdoutMode::kBrokenPipe, 160}),
                         ByLabel());

// The store holds 16380 lines; one more ends the run with 214 while loading, and a store
// that holds only part of its file is not saved over it.
class LineLimit : public LookCatTest, public ::testing::WithParamInterface<int> {};

TEST_P(LineLimit, At16380Lines) {
  const int lines = GetParam();
  std::string config = "[common]\r\ncountsec=0\r\n";
  for (int i = 2; i < lines; ++i) config += "k" + std::to_string(i) + "=v\r\n\r\n";
  Write("big.ini", config);
  const RunResult result = Run({"big.ini"});
  const std::string head = std::string(kBanner) + "Config file:  big.INI\r\n";
  if (lines <= 16380) {
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, head);
  } else {
    EXPECT_EQ(result.exit_code, 214) << result.err;
    std::string before;
    EXPECT_TRUE(EndsWithRunError(result.out, 214, &before));
    EXPECT_EQ(before, head);
    EXPECT_NE(result.err.find("run-time error 214 (line list full, more than 16380 lines)"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"big.ini"});
  EXPECT_EQ(Read("big.ini"), config);
}

INSTANTIATE_TEST_SUITE_P(Boundary, LineLimit, ::testing::Values(16380, 16381),
                         [](const auto& p) { return "lines" + std::to_string(p.param); });

// A configuration whose reading fails: Linux's /proc/self/mem is an ordinary file to every
// test, but reading it from its start fails with an input/output error. The run ends with
// the host's code as a run-time error, and the store, which holds none of the file, is not
// saved over it.
TEST_F(LookCatTest, ReadErrorWhileLoadingEndsTheRun) {
  const std::filesystem::path mem = "/proc/self/mem";
  if (!std::filesystem::is_regular_file(mem)) GTEST_SKIP() << "no /proc/self/mem here";
  std::error_code no_link;
  std::filesystem::create_symlink(mem, Path("RDERR.INI"), no_link);
  if (no_link) GTEST_SKIP() << "no symbolic link here: " << no_link.message();
  const RunResult result = Run({"rderr.ini"});
  EXPECT_EQ(result.exit_code, 161) << result.err;
  std::string before;
  EXPECT_TRUE(EndsWithRunError(result.out, 161, &before));
  EXPECT_EQ(before, std::string(kBanner) + "Config file:  rderr.INI\r\n");
  EXPECT_NE(result.err.find("run-time error 161 (device read fault) reading"), std::string::npos)
      << result.err;
  EXPECT_EQ(Listing(), std::vector<std::string>{"RDERR.INI"});
  EXPECT_TRUE(std::filesystem::is_symlink(Path("RDERR.INI")));
}

#ifndef _WIN32
// A current folder that another process removed has no path: the run ends with 3 before it
// looks for anything, and nothing is made in a folder standing in for it.
TEST_F(LookCatTest, RemovedCurrentFolderEndsTheRunWithPathNotFound) {
  Write("x.ini", Config({"onefile=1", "file=list.txt"}, {"[DIR1]", "Catalog=.", "Output=out.txt"}));
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator("/")) {
    before.push_back(entry.path().filename().string());
  }
  std::string script = "mkdir gone && cd gone && rmdir ../gone && exec";
  for (const std::string& word : e2e::CommandWords(LOOK_CAT_BINARY)) script += " '" + word + "'";
  script += " ../x.ini";
  e2e::ChildSetup shell;
  shell.host_program = true;
  e2e::Child child = e2e::Start("/bin/sh", dir_, {"-c", script}, StdoutMode::kCapture, shell);
  const RunResult result = e2e::Finish(child);
  EXPECT_EQ(result.exit_code, 3) << result.err;
  std::string out;
  EXPECT_TRUE(EndsWithRunError(result.out, 3, &out));
  EXPECT_EQ(out, kBanner);
  EXPECT_NE(result.err.find("run-time error 3 (path not found) getting the current directory"),
            std::string::npos)
      << result.err;
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator("/")) {
    after.push_back(entry.path().filename().string());
  }
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(Listing(), std::vector<std::string>{"x.ini"});
}
#endif

}  // namespace
}  // namespace e2e

/*
 * Gives the end-to-end cases their scratch folder, the texts they expect and the checks on what a
 * run left. SetUp makes an empty folder under the system's temporary folder and remembers the date
 * header. The helpers then resolve names against that folder, and Run or Start launches the binary
 * there. Expected texts carry a {DATE} mark, which is filled in only when they are compared.
 * TearDown removes the folder unless the case failed.
 */
#include "tests/scratch.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "testing/file_bytes.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// Pads a single digit on the left: 7 with '0' gives "07", while 12 stays as it is.
std::string TwoColumns(int number, char pad) {
  std::string text = std::to_string(number);
  if (text.size() < 2) text.insert(0, 1, pad);
  return text;
}

// The month counts from 0 and the year from 1900, hence the two additions. The day is padded with
// a blank but the month with a zero, so the fifth of March begins "Today is  5/03/".
std::string TodayHeader() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return "Today is " + TwoColumns(local->tm_mday, ' ') + "/" + TwoColumns(local->tm_mon + 1, '0') +
         "/" + std::to_string(local->tm_year + 1900) + "\r\n\r\n";
}

std::string WithDate(std::string_view text, const std::string& header) {
  std::string result(text);
  const std::string mark = "{DATE}";
  for (std::size_t at = result.find(mark); at != std::string::npos;
       at = result.find(mark, at + header.size())) {
    // The next search starts behind the inserted header, so replaced text is not scanned again.
    result.replace(at, mark.size(), header);
  }
  return result;
}

// Lets the test remove everything it made, read-only files and folders included.
void MakeWritable(const fs::path& root) {
  std::error_code ignored;
  // The root comes first: without read and search rights on it the walk below could not list its
  // entries.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Setting permissions follows a link, so without this skip the mode of a file outside the
    // scratch folder could change.
    if (it->is_symlink(ignored)) continue;
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

}  // namespace

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string Echo(int section, std::string_view catalog, std::string_view output,
                 std::string_view mask) {
  // The last, empty item adds the blank line that ends the echo.
  return Lines({"[DIR" + std::to_string(section) + "]", "Scan dir    : " + std::string(catalog),
                "Output file : " + std::string(output), "Maska       : " + std::string(mask), ""});
}

std::string DateHeader() { return TodayHeader(); }

std::string Config(std::initializer_list<std::string_view> common,
                   std::initializer_list<std::string_view> sections) {
  std::string text = "[common]\r\n";
  for (std::string_view line : common) text += std::string(line) + "\r\n";
  // In the form the store saves, so that a save leaves the bytes as they are.
  for (std::string_view line : sections) {
    // Only a header gets the empty line: "screen=0" with "[DIR1]" gives "[common]", "screen=0", an
    // empty line, "[DIR1]".
    if (line.starts_with('[')) text += "\r\n";
    text += std::string(line) + "\r\n";
  }
  return text;
}

// The same on every host: the variants of run_binary differ in Start and Finish only.
RunResult Run(const std::filesystem::path& binary, const std::filesystem::path& dir,
              const std::vector<std::string>& args, StdoutMode mode, StderrMode err_mode) {
  Child child = Start(binary, dir, args, mode, err_mode);
  return Finish(child);
}

void LookCatTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Short names: the start folder is the default catalog, and texts hold 255 characters.
  // The build is in the name, so that two builds may run their cases at the same time; one
  // folder per case and nothing around it, so that the case leaves nothing behind (the
  // cases run in parallel processes, and a shared parent folder could not be removed
  // safely by any of them).
  char folder[32];
  // Each hash is cut to 32 bits, so at most 8 hex digits: 2 + 8 + 1 + 8 = 19 characters, which fit
  // the buffer with the closing null.
  std::snprintf(folder, sizeof folder, "lc%08zx-%08zx",
                std::hash<std::string>{}(LOOK_CAT_BINARY)&0xFFFFFFFFu,
                std::hash<std::string>{}(name)&0xFFFFFFFFu);
  dir_ = fs::temp_directory_path() / folder;
  // A failed case keeps its folder, so one of this name may still be here. It is made writable
  // before removal, since read-only folders could block that; a removal that fails throws, and the
  // case does not start among old files.
  if (fs::exists(dir_)) {
    MakeWritable(dir_);
    fs::remove_all(dir_);
  }
  fs::create_directories(dir_);
  date_at_start_ = TodayHeader();
}

void LookCatTest::TearDown() {
  if (HasFailure()) {  // left for a look
    std::fprintf(stderr, "scratch folder kept: %s\n", dir_.string().c_str());
    return;
  }
  MakeWritable(dir_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

// Names are UTF-8 on every host (a Windows path would read them in the code page).
fs::path LookCatTest::Path(std::string_view name) const {
  // The name must be relative: joining an absolute path would drop dir_ and lead out of the
  // scratch folder.
  return dir_ / fs::path(std::u8string(name.begin(), name.end()));
}

void LookCatTest::Write(std::string_view name, std::string_view bytes) const {
  const fs::path path = Path(name);
  fs::create_directories(path.parent_path());
  // A failure here leaves only Write, not the calling test, which goes on with the failure
  // recorded.
  ASSERT_TRUE(dos::testing::WriteBytes(path, bytes)) << path;
}

std::string LookCatTest::Read(std::string_view name) const {
  return dos::testing::ReadBytes(Path(name));
}

bool LookCatTest::Exists(std::string_view name) const {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing. A status
  // that cannot be read counts as absent.
  return fs::exists(fs::symlink_status(Path(name), ignored));
}

void LookCatTest::MakeDir(std::string_view name) const { fs::create_directories(Path(name)); }

void LookCatTest::MakeFailingReport() const {
  Write("cat/one.txt", "1");
  Write("ro.txt", "kept");
  // Comes last, because the file must be written while it is still writable.
  MakeReadOnly("ro.txt");
}

void LookCatTest::MakeReadOnly(std::string_view name) const {
  fs::permissions(Path(name),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void LookCatTest::MakeSparse(std::string_view name, std::uint64_t size) const {
  // The file must exist before it can be resized.
  Write(name, "");
  fs::resize_file(Path(name), size);
}

std::vector<std::string> LookCatTest::Listing() const {
  std::vector<std::string> names;
  // Lists the top level only, in no set order, hence the sort; a folder shows as its bare name.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult LookCatTest::Run(const std::vector<std::string>& args, StdoutMode mode,
                           StderrMode err_mode) const {
  // The qualifier is needed: inside the class, the member Run hides the free function.
  return e2e::Run(LOOK_CAT_BINARY, dir_, args, mode, err_mode);
}

Child LookCatTest::Start(const std::vector<std::string>& args, StderrMode err_mode) const {
  return e2e::Start(LOOK_CAT_BINARY, dir_, args, StdoutMode::kCapture, err_mode);
}

void LookCatTest::ExpectReport(std::string_view name, std::string_view expected) const {
  EXPECT_TRUE(Exists(name)) << name << " is missing";
  ExpectWithDate(Read(name), expected);
}

void LookCatTest::ExpectWithDate(std::string_view actual, std::string_view expected) const {
  // Today's header is worked out only if the starting date does not match. Every mark in one
  // comparison gets the same date, so a text that mixes two dates matches neither.
  if (actual == WithDate(expected, date_at_start_)) return;
  EXPECT_EQ(actual, WithDate(expected, TodayHeader()));
}

// "a\r\n\r\nb" gives "a", "" and "b". A final line end adds no empty line, and an empty text gives
// an empty list, so a caller must not take front() of it.
std::vector<std::string> ErrLines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    // A last line without LF runs to the end of the text; start then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool HasLineStarting(const std::string& err, std::string_view start) {
  for (const std::string& line : ErrLines(err)) {
    if (line.starts_with(start)) return true;
  }
  return false;
}

bool HasLine(const std::string& err, std::string_view line) {
  for (const std::string& got : ErrLines(err)) {
    if (got == line) return true;
  }
  return false;
}

::testing::AssertionResult EndsWithRunError(std::string_view out, int code, std::string* before) {
  static const std::regex kLine("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(out.begin(), out.end(), match, kLine)) {
    return ::testing::AssertionFailure() << "no run-time error line at the end of:\n" << out;
  }
  char expected[4];
  // The code is compared as three digits, so 5 is looked for as "005".
  std::snprintf(expected, sizeof expected, "%03d", code);
  if (match[1].str() != expected) {
    return ::testing::AssertionFailure()
           << "run-time error " << match[1].str() << ", not " << expected;
  }
  // Filled only on success; after a failed match the caller's string is unchanged.
  if (before != nullptr) before->assign(out.begin(), match[0].first);
  return ::testing::AssertionSuccess();
}

}  // namespace e2e

/*
 * Builds small trees of files, runs the program under test in one of them and judges a disturbed
 * run by what an undisturbed run of the same fixture did. RunFixture lays a Fixture out on disk
 * and keeps the exit, the output and the file tree from before and after the run in an Outcome;
 * Check then takes two of these, so the undisturbed run has to be made first. Trees and fixtures
 * share one naming: paths relative to the run's folder, with a closing slash for a folder. Each
 * check returns an empty string when it finds nothing wrong, otherwise a text for the test's
 * failure message.
 */
#include "tests/fault_cases.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "testing/file_bytes.h"
#include "tests/scratch.h"

namespace e2e::faults {

namespace fs = std::filesystem;

namespace {

// The configuration as the store saves it: CR LF lines, one empty line before every
// header but the first line.
std::string NormalForm(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].starts_with('[')) text += "\r\n";
    text += lines[i] + "\r\n";
  }
  return text;
}

// Two catalogs, the second outside the current folder, and a third section whose mask
// names one file by its long name.
Fixture TwoSections() {
  Fixture fixture;
  fixture.label = "TwoSections";
  // Not in normal form: LF alone, empty lines, a comment before the first header.
  fixture.files[kConfig] =
      "; two catalogs\r\n[common]\r\nscreen=1\n\r\n\r\ncountsec=3\r\n[DIR1]\r\nCatalog=cat\r\n"
      "Output=out\\rep1.txt\r\n[DIR2]\nCatalog=..\\outside\r\nOutput=rep2.txt\r\nMaska=*.TXT\r\n"
      "[DIR3]\r\nCatalog=cat\r\nOutput=rep3.txt\r\nMaska=LongFileName.data";
  // Written out by hand rather than derived from the text above, so it is an independent
  // expectation. The last line has no line end in the original but gets a CR LF here.
  fixture.normal_form = NormalForm(
      {"; two catalogs", "[common]", "screen=1", "countsec=3", "[DIR1]", "Catalog=cat",
       "Output=out\\rep1.txt", "[DIR2]", "Catalog=..\\outside", "Output=rep2.txt", "Maska=*.TXT",
       "[DIR3]", "Catalog=cat", "Output=rep3.txt", "Maska=LongFileName.data"});
  fixture.files["work/cat/a.txt"] = "alpha\r\n";
  fixture.files["work/cat/LongFileName.data"] = std::string(300, 'x');
  fixture.files["work/cat/.hidden"] = "h";
  // The closing slash makes RunFixture create an empty folder instead of a file; the first
  // section's report goes into it.
  fixture.files["work/out/"] = "";
  fixture.files["outside/x.txt"] = "x";
  fixture.files["outside/y.TXT"] = "yy";
  fixture.files["outside/z.bin"] = "zzz";
  return fixture;
}

// Ends with run-time error 5 at its second section (the report file is read-only), so the
// exit hook saves the configuration over an older backup.
Fixture SavingRun() {
  std::vector<std::string> lines = {
      "[common]",          "screen=1",        "countsec=3",  "[DIR1]",
      "Catalog=cat",       "Output=rep1.txt", "[DIR2]",      "Catalog=..\\outside",
      "Output=locked.txt", "[DIR3]",          "Catalog=cat", "Output=rep3.txt"};
  // Adds 300 lines that hold no catalog, so the text to save is much longer than the settings
  // alone. The values vary with both counters, up to "key8=value 240" in the last section, which
  // makes a lost or displaced part show in the comparison.
  for (int section = 1; section <= 30; ++section) {
    lines.emplace_back("[notes " + std::to_string(section) + "]");
    lines.emplace_back("; kept as written");
    for (int key = 1; key <= 8; ++key) {
      lines.push_back("key" + std::to_string(key) + "=value " + std::to_string(section * key));
    }
  }
  std::string original;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i % 13 == 5) line.insert(line.size() / 2, "\r");  // a CR inside a line is dropped
    original += line + (i % 7 == 3 ? "\n" : "\r\n");
    if (i % 11 == 2) original += "\r\n";  // empty lines are dropped
  }
  Fixture fixture;
  fixture.label = "SavingRun";
  fixture.files[kConfig] = original;
  fixture.normal_form = NormalForm(lines);
  fixture.files[kBackup] = "; an older backup\r\n";
  fixture.files["work/locked.txt"] = "locked\r\n";
  // The name must also be among the files, since RunFixture takes the write permission from a file
  // it has already created.
  fixture.read_only = {"work/locked.txt"};
  fixture.files["work/cat/a.txt"] = "alpha\r\n";
  fixture.files["work/cat/b.txt"] = "beta\r\n";
  fixture.files["outside/x.txt"] = "x";
  return fixture;
}

// One shared report: the first catalog is empty, so under emptycat "0" and erase "1" the
// report is made and deleted again, and the next section makes it anew and appends to it.
Fixture OneFile() {
  Fixture fixture;
  fixture.label = "OneFile";
  // The CR sits inside a comment line here, so the save has to drop it there as well as from
  // settings. No folder is made for the third catalog, "missing".
  fixture.files[kConfig] =
      "[common]\r\nscreen=0\r\nonefile=1\r\nfile=all.txt\r\nemptycat=0\r\ncountsec=4\r\n"
      "; a CR\r here\r\n\r\n[DIR1]\r\nCatalog=empty\r\n[DIR2]\r\nCatalog=cat\r\n[DIR3]\r\n"
      "Catalog=missing\r\n[DIR4]\r\nCatalog=..\\outside\r\nMaska=*.txt\r\n";
  fixture.normal_form =
      NormalForm({"[common]", "screen=0", "onefile=1", "file=all.txt", "emptycat=0", "countsec=4",
                  "; a CR here", "[DIR1]", "Catalog=empty", "[DIR2]", "Catalog=cat", "[DIR3]",
                  "Catalog=missing", "[DIR4]", "Catalog=..\\outside", "Maska=*.txt"});
  fixture.files["work/empty/"] = "";
  fixture.files["work/cat/a.txt"] = "alpha\r\n";
  fixture.files["work/cat/B.TXT"] = "beta";
  fixture.files["outside/x.txt"] = "x";
  fixture.files["outside/y.txt"] = "yy";
  return fixture;
}

// An exact comparison of whole relative paths, so the names have to come through TreeName first.
// CheckWork skips what this accepts and leaves it to CheckConfiguration.
bool IsConfigFile(const std::string& name) {
  return name == kConfig || name == kBackup || name == kTemp;
}

// The configuration's files under their names in lower case, whatever spelling the save
// gave them; a second spelling of one of them keeps its own name.
std::string TreeName(const std::string& name, const Tree& tree) {
  std::string lower = name;
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return IsConfigFile(lower) && !tree.contains(lower) ? lower : name;
}

// A folder is entered with a slash and no bytes, so it cannot be mistaken for an empty file and
// its creation or loss shows in a comparison. Errors while walking the tree throw.
Tree ReadTree(const fs::path& folder) {
  Tree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = TreeName(fs::relative(entry.path(), folder).generic_string(), tree);
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = dos::testing::ReadBytes(entry.path());
    }
  }
  return tree;
}

// Null means absent, which the checks keep apart from a file that is there but empty. The pointer
// leads into the tree and must not outlive it.
const std::string* Find(const Tree& tree, const std::string& name) {
  const auto it = tree.find(name);
  return it == tree.end() ? nullptr : &it->second;
}

// A report as its pieces: a catalog block, from its heading to its closing empty line, or
// one other line.
std::vector<std::vector<std::string>> Pieces(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // The mark keeps a report cut off just before its last CR LF from comparing equal to the
  // complete one.
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  std::vector<std::vector<std::string>> pieces;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t end = i + 1;
    if (lines[i].starts_with(">Catalog of ")) {
      // The line after this mark is stepped over unread, so an empty line there does not close the
      // block; the block then runs on to the next empty line. Without this, the rest of an empty
      // catalog's block would fall into separate pieces.
      if (end < lines.size() && lines[end] == "_Catalog is empty_") end += 2;
      while (end < lines.size() && !lines[end].empty()) ++end;
      // Takes in the closing empty line. The limit serves a text that stops inside a block, where
      // end may already lie past the last line after the step of two.
      end = std::min(end + 1, lines.size());
    }
    pieces.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return pieces;
}

// The undisturbed report, except that a catalog whose search failed has a block without
// entries: the heading and the closing empty line, in place of its block, or where the
// undisturbed run wrote none (an empty catalog under emptycat "0").
bool SameReport(const std::string& got, const std::string& normal) {
  const auto got_pieces = Pieces(got);
  const auto normal_pieces = Pieces(normal);
  // Exactly a heading and an empty line. A block that also lost its closing line is one line long
  // and does not pass as a failed search.
  const auto failed_search = [](const std::vector<std::string>& piece) {
    return piece.size() == 2 && piece[0].starts_with(">Catalog of ") && piece[1].empty();
  };
  // n is the next undisturbed piece still to be matched. If the normal report has blocks A and B,
  // then A's heading alone followed by the whole of B brings n to 2 and passes; A alone leaves n
  // at 1 and fails. A failed-search block with a heading other than the expected one is passed
  // over without moving n.
  std::size_t n = 0;
  for (const auto& piece : got_pieces) {
    if (n < normal_pieces.size() &&
        (piece == normal_pieces[n] || (failed_search(piece) && piece[0] == normal_pieces[n][0]))) {
      ++n;
    } else if (!failed_search(piece)) {
      return false;
    }
  }
  return n == normal_pieces.size();
}

// Only for the failure text: it names the known content a file holds, or its size, so that the
// message does not carry a whole configuration. The original is looked up with at(), so the tree
// from before the run must contain it.
std::string Describe(const std::string* bytes, const Fixture& fixture, const Tree& before) {
  if (bytes == nullptr) return "absent";
  if (*bytes == fixture.normal_form) return "the normal form";
  if (*bytes == before.at(kConfig)) return "the original";
  if (const std::string* backup = Find(before, kBackup); backup != nullptr && *bytes == *backup) {
    return "the older backup";
  }
  return std::to_string(bytes->size()) + " other bytes";
}

std::string CheckConfiguration(const Fixture& fixture, const Tree& before, const Tree& after,
                               const std::string& err) {
  const std::string& original = before.at(kConfig);
  const std::string* old_backup = Find(before, kBackup);
  const std::string* config = Find(after, kConfig);
  const std::string* backup = Find(after, kBackup);
  const std::string* temp = Find(after, kTemp);
  const auto is = [](const std::string* bytes, const std::string& text) {
    return bytes != nullptr && *bytes == text;
  };
  // Untouched, perhaps with a temporary file left and the older backup deleted.
  const bool untouched =
      is(config, original) && (backup == nullptr || (old_backup && *backup == *old_backup));
  // A finished save leaves no temporary file. Together with the states on either side, this
  // follows the save's steps: new text in the temporary file, older backup deleted, configuration
  // renamed to the backup, temporary file renamed to the configuration. Any other mixture, such as
  // a new configuration without the original as its backup, is reported.
  const bool saved = is(config, fixture.normal_form) && is(backup, original) && temp == nullptr;
  const bool last_rename_failed =
      config == nullptr && is(backup, original) && is(temp, fixture.normal_form);
  const auto said = [&](const std::string& text) { return err.find(text) != std::string::npos; };
  if (untouched || saved || last_rename_failed) {
    // A configuration that is missing is never left unsaid: the user is told what to
    // rename; and no temporary file is left unnamed.
    if (config == nullptr && !said(" to fx.ini")) {
      return "fx.ini is missing and the standard error names nothing to rename to it: " + err;
    }
    if (temp != nullptr && !said("fx.tmp")) {
      return "fx.tmp is left and the standard error does not name it: " + err;
    }
    return {};
  }
  return "configuration left as: fx.ini " + Describe(config, fixture, before) + ", fx.bak " +
         Describe(backup, fixture, before) + ", fx.tmp " + Describe(temp, fixture, before);
}

// Gives the output that two runs can have in common. Exit codes 0 and 100 bring no run-time error
// line, so their output stays whole; SavingRun's undisturbed run ends with 5 and has the line
// taken off.
std::string WithoutRunError(const RunResult& result) {
  std::string before = result.out;
  if (result.exit_code != 0 && result.exit_code != 100) {
    (void)EndsWithRunError(result.out, result.exit_code, &before);
  }
  return before;
}

std::string CheckOutput(const Outcome& normal, const RunResult& got, const Allowance& allowance) {
  const int code = got.exit_code;
  std::string before = got.out;
  if (code != 0 && code != 100) {
    // Where the write of the line itself failed, the output stops short without it.
    const auto ends = EndsWithRunError(got.out, code, &before);
    if (!ends &&
        !(allowance.report_line_lost && got.out.find("Runtime error") == std::string::npos)) {
      return std::string("standard output: ") + ends.message();
    }
    if (got.err.find("look_cat: run-time error " + std::to_string(code) + " ") ==
        std::string::npos) {
      return "no line on the standard error names run-time error " + std::to_string(code);
    }
  } else if (got.out.find("Runtime error") != std::string::npos) {
    return "a run-time error line with exit code " + std::to_string(code);
  }
  if (allowance.on_defaults) return {};
  const std::string normal_before = WithoutRunError(normal.result);
  // Without its configuration the run gets no further than naming it: the expected text is the
  // undisturbed output through the CR LF of its "Config file:" line, then the error line.
  if (code == 100) {
    const std::size_t config_line = normal_before.find("Config file:  ");
    const std::string expected =
        normal_before.substr(0, normal_before.find("\r\n", config_line) + 2) +
        "ERROR_100: Config file not found!\r\n";
    if (got.out != expected) return "standard output after exit 100:\n" + got.out;
  } else if (code == 0 ? before != normal_before : !normal_before.starts_with(before)) {
    return "standard output is not " +
           std::string(code == 0 ? "the undisturbed run's" : "a part of the undisturbed run's") +
           ":\n" + got.out;
  }
  return {};
}

// The files of the current folder other than the configuration's.
std::string CheckWork(const Outcome& normal, const Outcome& got, const Allowance& allowance) {
  // A run that failed, or went on with default settings, may leave reports short, different or
  // missing. Even then, files that the undisturbed run leaves alone must keep their bytes, and no
  // unexpected file may appear.
  const bool exact_reports = got.result.exit_code == 0 && !allowance.on_defaults;
  for (const auto& [name, bytes] : got.after) {
    if (!name.starts_with("work/") || IsConfigFile(name)) continue;
    const std::string* made = Find(normal.after, name);
    const std::string* was = Find(got.before, name);
    if (made == nullptr) {
      if (was == nullptr && !(allowance.on_defaults && name == "work/dir.txt")) {
        return name + " was made, which the undisturbed run does not make";
      }
      continue;
    }
    // Equal bytes before and after the undisturbed run mark an input, so any difference here is
    // damage. What gets past this test is a report, new or rewritten.
    if (was != nullptr && *was == *made) {
      if (bytes != *was) return name + " was changed";
      continue;
    }
    if (exact_reports && made != nullptr && !SameReport(bytes, *made)) {
      std::string problem = "report " + name;
      problem += " differs from the undisturbed run's:\n";
      problem += bytes;
      return problem;
    }
  }
  // A removed file is in no entry of the tree after the run, so the loop above cannot see it. One
  // that the undisturbed run deletes too is accepted.
  for (const auto& [name, bytes] : got.before) {
    if (!name.starts_with("work/") || IsConfigFile(name)) continue;
    if (!got.after.contains(name) && normal.after.contains(name)) return name + " was removed";
  }
  if (exact_reports) {
    for (const auto& [name, bytes] : normal.after) {
      if (name.starts_with("work/") && !IsConfigFile(name) && !got.after.contains(name)) {
        return "report " + name + " is missing after exit 0";
      }
    }
  }
  return {};
}

std::string Lower(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// A run that took some other folder for its current one (the root, say) makes the files
// of its current folder there.
std::string CheckElsewhere(const Outcome& normal, const Outcome& got) {
  // Collects the plain files directly in the work folder, with its five-character prefix cut off:
  // "work/rep1.txt" is looked for as "rep1.txt" and "REP1.TXT". Names with a further slash, nested
  // files and folders, are passed over.
  std::set<std::string> names = {"dir.txt"};
  for (const auto& [name, bytes] : normal.after) {
    if (!name.starts_with("work/") || name.size() == 5 || name.find('/', 5) != std::string::npos)
      continue;
    names.insert(Lower(name.substr(5)));
    names.insert(Upper(name.substr(5)));
  }
  std::string found;
  // Looks at the disk itself at the time of the call, as the recorded trees end at the run's
  // folder. Presence alone counts, so files of these names must not lie in either place
  // beforehand.
  for (const fs::path& place : {fs::path("/"), got.folder.parent_path()}) {
    for (const std::string& name : names) {
      std::error_code ignored;
      if (fs::exists(fs::symlink_status(place / name, ignored)))
        found += " " + (place / name).string();
    }
  }
  return found.empty() ? found : "made outside the run's folder:" + found;
}

// Compares the run with its own start, not with the undisturbed run: whatever lies beside the work
// folder may not change at all. The set merges both trees' names, so created, deleted and altered
// entries are each named once.
std::string CheckOutside(const Outcome& got) {
  Tree before;
  Tree after;
  for (const auto& [name, bytes] : got.before) {
    if (!name.starts_with("work/")) before[name] = bytes;
  }
  for (const auto& [name, bytes] : got.after) {
    if (!name.starts_with("work/")) after[name] = bytes;
  }
  if (before == after) return {};
  std::string changed = "changed outside the current folder:";
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : after) names.insert(name);
  for (const std::string& name : names) {
    const std::string* old_bytes = Find(before, name);
    const std::string* new_bytes = Find(after, name);
    if (old_bytes == nullptr || new_bytes == nullptr || *old_bytes != *new_bytes) {
      changed += " " + name;
    }
  }
  return changed;
}

// Check asks this before it looks at the allowance, so a code that a test allows but that is not
// listed here still fails.
bool Documented(int code) {
  static const std::set<int> kCodes = {0,   2,   3,   4,   5,   100, 101, 103, 104,
                                       105, 150, 151, 152, 153, 154, 155, 156, 157,
                                       158, 159, 160, 161, 162, 203, 213, 214};
  return kCodes.contains(code);
}

}  // namespace

// GoogleTest finds this by the argument's namespace and prints the label for a parameter, in place
// of the object's raw bytes.
void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.label; }

std::vector<Fixture> Fixtures() { return {TwoSections(), SavingRun(), OneFile()}; }

void RemoveFolder(const fs::path& folder) {
  std::error_code ignored;
  if (!fs::exists(folder, ignored)) return;
  // Permissions come back before the removal, since a read-only file or folder can stop it on some
  // hosts. A folder gets its own before the increment descends into it. Errors are ignored, so
  // this removes what it can and does not report the rest.
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(folder, ignored);
}

Outcome RunFixture(const fs::path& binary, const Fixture& fixture, const fs::path& folder,
                   const ChildSetup& setup) {
  RemoveFolder(folder);
  fs::create_directories(folder / "work");
  fs::create_directories(folder / "outside");
  for (const auto& [name, bytes] : fixture.files) {
    const fs::path path = folder / name;
    if (name.ends_with('/')) {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Done after all files are written, as a write to a read-only file would fail.
  for (const std::string& name : fixture.read_only) {
    fs::permissions(folder / name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  Outcome outcome;
  outcome.folder = folder;
  // Read after the setup is complete, so a difference from the later tree is the run's doing. The
  // second reading waits for Finish, when the child has ended.
  outcome.before = ReadTree(folder);
  Child child = Start(binary, folder / "work", {"fx.ini"}, StdoutMode::kCapture, setup);
  outcome.result = Finish(child);
  outcome.after = ReadTree(folder);
  return outcome;
}

std::string Check(const Fixture& fixture, const Outcome& normal, const Outcome& got,
                  const Allowance& allowance) {
  const RunResult& result = got.result;
  if (result.signal != 0) return "ended by signal " + std::to_string(result.signal);
  const int code = result.exit_code;
  if (!Documented(code)) return "exit code " + std::to_string(code) + " is not one the tool gives";
  // The undisturbed run's own code needs no allowance: SavingRun may end with 5 in any test.
  if (code != normal.result.exit_code &&
      std::find(allowance.codes.begin(), allowance.codes.end(), code) == allowance.codes.end()) {
    return "exit code " + std::to_string(code) +
           " (undisturbed: " + std::to_string(normal.result.exit_code) + ")";
  }
  // All five checks run while the list is built, and the first problem in list order is the one
  // returned. Output and configuration come first, the reports last.
  for (const std::string& problem :
       {CheckOutput(normal, result, allowance),
        CheckConfiguration(fixture, got.before, got.after, result.err), CheckOutside(got),
        CheckElsewhere(normal, got), CheckWork(normal, got, allowance)}) {
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace e2e::faults

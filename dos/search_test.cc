/*
 * Runs directory searches in a scratch folder and compares what comes back, names in order or a
 * failure code, with written-out expectations. Most tests go through Names, which drives FindFirst
 * and FindNext to the end and folds the outcome into one string, so a listing and a failure are
 * checked by the same comparison. Where real files would not do, a test replaces an entry of
 * host::Host(). Those replacements capture nothing, so data that changes between runs reaches them
 * through static variables that must be set before the search starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_names.h"
#include "testing/test_support.h"

namespace dos {
namespace {

using testing::WriteBytes;

class SearchTest : public testing::ScratchDirTest {
 protected:
  // Every name the search returns, in order, or the failure code.
  std::string Names(std::string_view pattern, std::uint8_t attr) {
    SearchRec rec;
    int code = FindFirst(pattern, attr, rec);
    if (code != 0) return "#" + std::to_string(code);
    std::string names;
    // A successful FindFirst has already filled rec with an entry, as an empty snapshot is
    // reported as kNoMoreFiles, so the name is taken before FindNext is asked.
    while (code == 0) {
      if (!names.empty()) names += ' ';
      names += rec.name;
      code = FindNext(rec);
    }
    // The loop stops at whatever code is not 0; this tells the end of the listing from a failure
    // halfway.
    EXPECT_EQ(code, kNoMoreFiles);
    return names;
  }
};

TEST_F(SearchTest, MasksAttributesAndOrder) {
  WriteBytes("zeta.txt", "");
  WriteBytes("Alpha.txt", "");
  WriteBytes("longfilename.txt", "");
  WriteBytes("README", "");
  WriteBytes(".hidden", "");
  std::filesystem::create_directory("subdir");
  std::filesystem::create_directory("SUB.DIR");
  // Attributes add kinds and never take ordinary files away: kAttrDirectory lists SUB.DIR and
  // SUBDIR among the files, with SUB.DIR first because '.' sorts below 'D'. A search that finds
  // nothing gives 18, as do the device nul and an empty mask; a folder that cannot be entered, or
  // a mask that makes no template such as *.a.b, gives 3.
  const struct {
    const char* pattern;
    std::uint8_t attr;
    const char* expected;
  } cases[] = {
      {"*.*", kAttrAnyFile, "ALPHA.TXT HIDDEN~1 LONGFI~1.TXT README ZETA.TXT"},
      {"*.*", kAttrArchive, "ALPHA.TXT LONGFI~1.TXT README ZETA.TXT"},
      {"*", kAttrAnyFile, "HIDDEN~1 README"},
      {"*.", kAttrArchive, "README"},
      {"*.txt", kAttrArchive, "ALPHA.TXT LONGFI~1.TXT ZETA.TXT"},
      {"?ETA.TXT", kAttrArchive, "ZETA.TXT"},
      {"*.*", kAttrDirectory, "ALPHA.TXT LONGFI~1.TXT README SUB.DIR SUBDIR ZETA.TXT"},
      {"longfilename.txt", kAttrArchive, "LONGFI~1.TXT"},
      {"LONGFI~1.TXT", kAttrArchive, "LONGFI~1.TXT"},
      {".hidden", kAttrArchive, "#18"},
      {".hidden", kAttrAnyFile, "HIDDEN~1"},
      {"subdir", kAttrAnyFile, "#18"},
      {"*.*", kAttrVolumeId, "#18"},
      {"nul", kAttrAnyFile, "#18"},
      {"", kAttrAnyFile, "#18"},
      {"*.a.b", kAttrAnyFile, "#3"},
      {"missing\\*.*", kAttrAnyFile, "#3"},
      {"zeta.txt\\*.*", kAttrAnyFile, "#3"},
      {"subdir\\*.*", kAttrAnyFile, "#18"},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.pattern, c.attr), c.expected) << c.pattern;
}

TEST_F(SearchTest, SnapshotIgnoresLaterChangesAndGivesFullSizes) {
  WriteBytes("a.txt", "12345");
  WriteBytes("b.txt", "");
  SearchRec rec;
  ASSERT_EQ(FindFirst(CurrentDir() + "\\*.*", kAttrAnyFile, rec), 0);
  EXPECT_EQ(rec.name, "A.TXT");
  EXPECT_EQ(rec.size, 5u);
  WriteBytes("c.txt", "new");
  std::filesystem::remove("b.txt");
  ASSERT_EQ(FindNext(rec), 0);
  EXPECT_EQ(rec.name, "B.TXT");
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
  // Reaching the end clears the snapshot and sets the position to 0, so asking again must still
  // report the end.
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
}

// One name the lookup finds, one entry listed: other spellings of it in the same folder
// are other entries.
TEST_F(SearchTest, MaskWithoutWildcardsListsTheOneEntryFound) {
  WriteBytes("A.TXT", "1");
  WriteBytes("a.txt", "22");
  if (std::filesystem::equivalent("A.TXT", "a.txt")) GTEST_SKIP() << "host folds letter case";
  const struct {
    const char* mask;
    const char* expected;
  } cases[] = {
      {"A.TXT", "A.TXT"},
      {"a.txt", "A~1.TXT"},
      {"A~1.TXT", "A~1.TXT"},
      {"a.TXT", "A.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.mask, kAttrArchive), c.expected) << c.mask;
}

// A host that gives the stats with the names (Windows) says itself what is hidden: a
// leading dot hides nothing there.
TEST_F(SearchTest, StatsGivenWithTheNamesDecideWhatIsHidden) {
  WriteBytes(".profile", "");
  WriteBytes("secret.txt", "");
  host::Host().list_names = [](const std::string& path, host::HostNames* out) {
    const int code = host::DefaultHostCalls().list_names(path, out);
    // A filled stat list sends the search through FindMatching without stat threads, and
    // KindAttributes then takes the hidden bit from here instead of from the leading dot.
    out->stat.assign(out->size(), host::HostStat());
    for (std::size_t i = 0; i < out->size(); ++i) {
      out->stat[i].is_regular = true;
      out->stat[i].hidden = out->name(i) == "secret.txt";
    }
    return code;
  };
  EXPECT_EQ(Names("*.*", kAttrArchive), "PROFIL~1");
  EXPECT_EQ(Names("*.*", kAttrAnyFile), "PROFIL~1 SECRET.TXT");
}

// Folders of every size the sort takes in a different way, of names that differ in any of
// their twelve bytes (short names of any length, aliases among them), come in DOS-name
// order. The host gives the stats with the names, so no file is made.
TEST_F(SearchTest, LargeFoldersComeInDosNameOrder) {
  static std::vector<std::string> hosts;
  host::Host().list_names = [](const std::string& path, host::HostNames* out) {
    const int code = host::DefaultHostCalls().list_names(path, out);
    out->clear();
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      out->add(hosts[i], host::HostEntryKind::kRegular);
      // The size carries the entry's position, so the listing shows whether each name kept its own
      // data through the sort.
      out->stat.push_back(host::HostStat{.is_regular = true, .size = i});
    }
    return code;
  };
  std::uint32_t random = 12345;
  const auto next = [&random](std::uint32_t below) {
    // The seed is fixed and unsigned arithmetic wraps, so each run draws the same names.
    random = random * 1103515245u + 12345u;
    return (random >> 16) % below;
  };
  constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_~";
  for (const std::size_t count : {600u, 5000u, 70000u}) {
    std::set<std::string> unique;
    while (unique.size() < count) {
      std::string name;
      for (std::uint32_t n = 1 + next(8); n > 0; --n) name += kChars[next(kChars.size())];
      if (next(4) != 0) name += '.';
      for (std::uint32_t n = name.back() == '.' ? 1 + next(3) : 0; n > 0; --n)
        name += kChars[next(kChars.size())];
      // About one name in fifty becomes too long for a DOS name and needs an alias.
      if (next(50) == 0) name.insert(0, "long shared name ");
      unique.insert(name);
    }
    hosts.assign(unique.begin(), unique.end());
    // The set hands its names over sorted; unshuffled, the sort would have little to do.
    std::shuffle(hosts.begin(), hosts.end(), std::minstd_rand(7));
    const std::vector<std::string> dos = MakeDosNames({hosts.begin(), hosts.end()});
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) expected.push_back(dos[i] + " " + std::to_string(i));
    // The space before the number sorts below every character of these names, so a name comes
    // before longer ones that begin with it, as in DOS-name order.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed;
    SearchRec rec;
    for (int code = FindFirst("*.*", kAttrAnyFile, rec); code == 0; code = FindNext(rec)) {
      listed.push_back(rec.name + " " + std::to_string(rec.size));
    }
    EXPECT_EQ(listed, expected) << count;
  }
}

TEST_F(SearchTest, AFolderThatCannotBeReadFailsTheSearch) {
  WriteBytes("a.txt", "");
  static int list_code;
  host::Host().list_names = [](const std::string&, host::HostNames*) { return list_code; };
  for (const int code : {5, 30, kHeapOverflow}) {
    list_code = code;
    EXPECT_EQ(Names("*.*", kAttrAnyFile), "#" + std::to_string(code));
    EXPECT_EQ(Names("a.txt", kAttrAnyFile), "#" + std::to_string(code));
  }
  static int stat_code;
  // Listing must work again here, so that the failure comes from stat alone.
  host::Host() = host::DefaultHostCalls();
  host::Host().stat = [](const std::string&, host::HostStat*) { return stat_code; };
  // kFileNotFound would not come back unchanged: for the folder's own stat, Find turns it into
  // kPathNotFound.
  for (const int code : {5, kHeapOverflow}) {
    stat_code = code;
    EXPECT_EQ(Names("*.*", kAttrAnyFile), "#" + std::to_string(code));
  }
}

}  // namespace
}  // namespace dos

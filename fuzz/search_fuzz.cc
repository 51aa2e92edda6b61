// The directory search over a folder of arbitrary host names, through the in-memory host.
//
// Input: one byte of attribute mask, then a mask, LF, and the host names of the current
// folder separated by LF (names a POSIX folder cannot hold are dropped: empty, ".", "..",
// with '/' or NUL). Properties:
//  - any pattern: the search ends; what it returns is a valid 8.3 name each time, in
//    strictly rising byte order, admitted by the attribute mask; a mask without wildcards
//    returns at most one entry;
//  - a mask with wildcards and no folder part (79 characters at most) returns exactly the entries
//  whose DOS names
//    match its template and whose attributes the mask admits;
//  - each host name that can be written as a mask (no wildcard, separator, control
//    character or device name; 79 characters at most) finds exactly one entry, its own
//    DOS name, and so does that DOS name: of "A.TXT" and "a.txt", "a.txt" and "A~1.TXT"
//    both find "a.txt" alone.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_names.h"
#include "dos/path_lookup.h"
#include "dos/wildcard.h"
#include "fuzz/fuzz_check.h"
#include "testing/memory_host.h"

namespace {

struct Entry {
  std::string name;
  std::uint64_t size = 0;
  std::uint8_t attr = 0;
};

struct Found {
  int code = 0;
  std::vector<Entry> entries;
};

Found Search(std::string_view pattern, std::uint8_t attr) {
  Found found;
  dos::SearchRec rec;
  found.code = dos::FindFirst(pattern, attr, rec);
  if (found.code != 0) return found;
  do {
    FUZZ_CHECK(found.entries.size() <= rec.snapshot.size());
    found.entries.push_back({rec.name, rec.size, rec.attr});
  } while (dos::FindNext(rec) == 0);
  return found;
}

bool Admitted(std::uint8_t entry_attr, std::uint8_t mask) {
  constexpr std::uint8_t kRestricting = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  return (entry_attr & kRestricting & ~mask) == 0;
}

void CheckAnyResult(const Found& found, std::string_view mask, std::uint8_t attr) {
  for (std::size_t i = 0; i < found.entries.size(); ++i) {
    FUZZ_CHECK(dos::IsValidShortName(found.entries[i].name));
    FUZZ_CHECK(Admitted(found.entries[i].attr, attr));
    if (i > 0) FUZZ_CHECK(found.entries[i - 1].name < found.entries[i].name);
  }
  if (!dos::HasWildcards(mask)) FUZZ_CHECK(found.entries.size() <= 1);
}

bool UsableAsMask(std::string_view name) {
  if (name.size() > dos::kMaxFileName || dos::HasWildcards(name)) return false;
  if (dos::DeviceOf(name) != dos::Device::kNone) return false;
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto attr = static_cast<std::uint8_t>(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t lf = rest.find('\n');
  const std::string_view mask = rest.substr(0, lf);

  std::set<std::string> names;
  for (std::size_t start = lf == std::string_view::npos ? rest.size() : lf + 1;
       start < rest.size();) {
    std::size_t end = rest.find('\n', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view name = rest.substr(start, end - start);
    if (!name.empty() && name != "." && name != ".." &&
        name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos) {
      names.emplace(name);
    }
    start = end + 1;
  }

  static dos::testing::MemoryHost host;
  dos::testing::InstallMemoryHost(&host);
  for (const std::string& name : names) host.PutFile(name, std::string(name.size() % 7, 'x'));
  dos::IOResult();

  const Found found = Search(mask, attr);
  CheckAnyResult(found, mask, attr);

  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::vector<std::string> dos_names = dos::MakeDosNames(views);
  dos::NameTemplate pattern;
  const bool folder_part = mask.find_first_of("\\/:") != std::string_view::npos;
  if (dos::HasWildcards(mask) && !folder_part && mask.size() <= dos::kMaxFileName &&
      dos::MakeTemplate(mask, &pattern)) {
    std::set<std::string> expected;
    std::size_t i = 0;
    for (const std::string& name : names) {
      const std::uint8_t entry_attr =
          dos::kAttrArchive | (name.front() == '.' ? dos::kAttrHidden : 0);
      if (Admitted(entry_attr, attr) &&
          dos::MatchesTemplate(pattern, dos::PadDosName(dos_names[i]))) {
        expected.insert(dos_names[i]);
      }
      ++i;
    }
    // A volume-label search finds nothing.
    if (attr == dos::kAttrVolumeId) expected.clear();
    std::set<std::string> got;
    for (const Entry& entry : found.entries) got.insert(entry.name);
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK((found.code == 0) == !expected.empty());
  }

  std::size_t i = 0;
  for (const std::string& name : names) {
    const std::string& dos_name = dos_names[i++];
    if (!UsableAsMask(name)) continue;
    for (const std::string& as_mask : {name, dos_name}) {
      const Found one = Search(as_mask, dos::kAttrAnyFile);
      FUZZ_CHECK(one.code == 0 && one.entries.size() == 1 && one.entries.front().name == dos_name);
    }
  }
  FUZZ_CHECK(host.misuse == 0 && host.OpenHandles() == 0);
  return 0;
}

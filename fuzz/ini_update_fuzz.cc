// The store's updates and reads on an arbitrary configuration, through the in-memory host.
//
// Input, taken apart by FuzzedDataProvider: the configuration (FUZZ.INI), then requests of
// WriteIniString and ReadIniString with short sections, keys and values (LF, CR and Ctrl-Z
// left out, so that every line the store holds reads back as itself). A list of lines
// kept here follows the update rules as they are written:
//  - section, key and value all "NILL" in any case: a save; key and value exactly "NILL":
//    the first section of that name goes, its header and its lines up to the next header;
//    value exactly "NILL": the section's first line with that key goes; else that line
//    becomes key=value, or the line goes after the section's last line, or the header
//    and the line are appended; a header line is never replaced or deleted by a key;
//  - a read gives the value of the section's first line with that key, or the default;
// and after every request the store holds exactly those lines. At the end the saved file
// is their normal form, and loading it gives the same lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "inistore/ini_store_internal.h"
#include "inistore/line_list.h"
#include "testing/memory_host.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kCut = 255;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Cut(std::string text) {
  if (text.size() > kCut) text.resize(kCut);
  return text;
}

bool IsHeader(const std::string& line) { return !line.empty() && line.front() == '['; }

// The position of the first header named [section], or lines.size().
std::size_t SectionAt(const Lines& lines, const std::string& section) {
  const std::string target = Upper(Cut("[" + section + "]"));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsHeader(lines[i])) continue;
    const std::size_t close = lines[i].find(']');
    if (close == std::string::npos) continue;
    if (Upper(lines[i].substr(0, close + 1)) == target) return i;
  }
  return lines.size();
}

// Just after the section's last line: the next header, or the end of the list.
std::size_t SectionEnd(const Lines& lines, std::size_t header) {
  std::size_t end = header + 1;
  while (end < lines.size() && !IsHeader(lines[end])) ++end;
  return end;
}

// The key of a line: ";" for a comment, else the text before its first "=".
std::string KeyOf(const std::string& line) {
  if (line.front() == ';') return ";";
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// The first line from the header through the next header (both included) whose key
// equals `key` ignoring case; -1 without one, -2 without the section.
long KeyAt(const Lines& lines, const std::string& section, const std::string& key) {
  const std::size_t header = SectionAt(lines, section);
  if (header == lines.size()) return -2;
  const std::size_t last = std::min(SectionEnd(lines, header), lines.size() - 1);
  for (std::size_t i = header; i <= last; ++i) {
    if (Upper(KeyOf(lines[i])) == Upper(key)) return static_cast<long>(i);
  }
  return -1;
}

void Update(Lines& lines, const std::string& section, const std::string& key,
            const std::string& value) {
  if (key == "NILL" && value == "NILL") {
    const std::size_t header = SectionAt(lines, section);
    if (header == lines.size()) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(lines, header)));
    return;
  }
  const long at = KeyAt(lines, section, key);
  if (value == "NILL") {
    if (at >= 0 && !IsHeader(lines[static_cast<std::size_t>(at)])) {
      lines.erase(lines.begin() + at);
    }
    return;
  }
  const std::string key_line = Cut(key + "=" + value);
  if (at >= 0) {
    if (!IsHeader(lines[static_cast<std::size_t>(at)]))
      lines[static_cast<std::size_t>(at)] = key_line;
  } else if (at == -1) {
    const std::size_t end = SectionEnd(lines, SectionAt(lines, section));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), key_line);
  } else {
    lines.push_back(Cut("[" + section + "]"));
    lines.push_back(key_line);
  }
}

std::string ValueOf(const Lines& lines, const std::string& section, const std::string& key,
                    const std::string& default_value) {
  const long at = KeyAt(lines, section, key);
  if (at < 0) return default_value;
  const std::string& line = lines[static_cast<std::size_t>(at)];
  if (line.front() == ';') return default_value;  // a comment line leaves the value alone
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(eq + 1);
}

Lines Held() {
  Lines lines;
  if (!inistore::Store.IniLines) return lines;
  for (std::size_t i = 0; i < inistore::Store.IniLines->Count(); ++i) {
    lines.emplace_back(inistore::Store.IniLines->Line(i));
  }
  return lines;
}

std::string Saved(const Lines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && IsHeader(lines[i])) out += "\r\n";
    out += lines[i] + "\r\n";
  }
  return out;
}

// A short text for a request: now and then one of the words that matter to the rules.
std::string Word(FuzzedDataProvider& input) {
  static constexpr const char* kWords[] = {"NILL", "nill", "", ";", "common", "DIR1", "x"};
  if (input.ConsumeBool()) {
    return kWords[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
  }
  std::string text = input.ConsumeRandomLengthString(300);
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r' || c == 0x1A; });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static dos::testing::MemoryHost host;
  dos::testing::InstallMemoryHost(&host);
  const std::string config = input.ConsumeRandomLengthString(4096);
  host.PutFile("FUZZ.INI", config);
  dos::SetExitHook(nullptr);
  inistore::Store = inistore::IniStoreState{};
  dos::IOResult();

  try {
    std::string value;
    inistore::ReadIniString("FUZZ", "common", "screen", value, "");
    Lines model = Held();
    for (int request = 0; request < 32 && input.remaining_bytes() > 0; ++request) {
      const bool read = input.ConsumeBool();
      const std::string section = Word(input);
      const std::string key = Word(input);
      const std::string text = Word(input);
      if (read) {
        const std::int16_t length = inistore::ReadIniString("fuzz", section, key, value, text);
        const std::string expected = ValueOf(model, Cut(section), Cut(key), Cut(text));
        FUZZ_CHECK(value == expected && static_cast<std::size_t>(length) == expected.size());
        continue;
      }
      const std::int16_t result = inistore::WriteIniString("Fuzz.ini", section, key, text);
      if (Upper(section) == "NILL" && Upper(key) == "NILL" && Upper(text) == "NILL") {
        FUZZ_CHECK(result == 0 && *host.File("FUZZ.INI") == Saved(model));
      } else {
        FUZZ_CHECK(result == -1);
        Update(model, Cut(section), Cut(key), Cut(text));
      }
      FUZZ_CHECK(Held() == model);
    }
    FUZZ_CHECK(inistore::WriteIniString("FUZZ", "NILL", "NILL", "NILL") == 0);
    FUZZ_CHECK(*host.File("FUZZ.INI") == Saved(model));
    inistore::FreeIniFile();
    inistore::ReadIniString("FUZZ", "common", "screen", value, "");
    FUZZ_CHECK(Held() == model);
  } catch (const dos::testing::ProcessExit& exit) {
    // Only the line limit can end these runs: an update of a list of 16380 lines.
    FUZZ_CHECK(exit.status == 214);
  }
  FUZZ_CHECK(host.misuse == 0 && host.OpenHandles() == 0);
  inistore::FreeIniFile();
  return 0;
}

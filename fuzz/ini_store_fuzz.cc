// The store's load and save on arbitrary bytes, through the in-memory host.
//
// The input is the whole of FUZZ.INI. The run loads it (a read, as the listing run's first
// one), saves it (the sentinel update), then loads what it saved and saves once more:
//  - the first save writes the normal form of the input, worked out here on its own from
//    the file format (text up to the first Ctrl-Z, lines at LF, CR dropped, lines cut to
//    255 characters, empty lines dropped, CR LF after each line and an empty line before
//    every header but the first); the backup holds the input byte for byte; no temporary
//    file is left and no handle stays open;
//  - the second save writes the same bytes again, and the backup holds the first save;
//  - an input of more than 16380 lines ends the load with run-time error 214: the exit
//    hook then refuses to save the part it holds and FUZZ.INI is left as it was.
// A run-time error ends a run through exit_process, which the in-memory host turns into a
// ProcessExit thrown back to here (see memory_host.h); no other way out is expected.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "inistore/ini_store_internal.h"
#include "inistore/line_list.h"
#include "testing/memory_host.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kLineLimit = 255;

std::string NormalForm(std::string_view input, std::size_t* lines) {
  input = input.substr(0, input.find(kCtrlZ));
  std::string out;
  std::string line;
  *lines = 0;
  auto end_line = [&] {
    if (line.empty()) return;
    if (*lines > 0 && line.front() == '[') out += "\r\n";
    out += line;
    out += "\r\n";
    ++*lines;
    line.clear();
  };
  for (char c : input) {
    if (c == '\n') {
      end_line();
    } else if (c != '\r' && line.size() < kLineLimit) {
      line.push_back(c);
    }
  }
  end_line();
  return out;
}

void FreshStore() {
  dos::SetExitHook(nullptr);
  inistore::Store = inistore::IniStoreState{};
  dos::IOResult();
  inistore::InitIniStore();
}

// Loads FUZZ.INI by a read and saves it; the exit status when the run ended on the way.
int LoadAndSave(std::int16_t* save_result) {
  try {
    std::string value;
    inistore::ReadIniString("FUZZ", "common", "screen", value, "1");
    *save_result = inistore::WriteIniString("FUZZ", "NILL", "NILL", "NILL");
    return -1;
  } catch (const dos::testing::ProcessExit& exit) {
    return exit.status;
  }
}

void CheckSavedOnce(const dos::testing::MemoryHost& host, const std::string& ini,
                    const std::string& bak) {
  FUZZ_CHECK(host.File("FUZZ.INI") != nullptr && *host.File("FUZZ.INI") == ini);
  FUZZ_CHECK(host.File("FUZZ.BAK") != nullptr && *host.File("FUZZ.BAK") == bak);
  FUZZ_CHECK(host.File("FUZZ.TMP") == nullptr);
  FUZZ_CHECK(host.Names().size() == 2);
  FUZZ_CHECK(host.OpenHandles() == 0);
  FUZZ_CHECK(host.console.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static dos::testing::MemoryHost host;
  dos::testing::InstallMemoryHost(&host);
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 0;
  const std::string normal = NormalForm(input, &lines);
  host.PutFile("FUZZ.INI", input);
  FreshStore();

  std::int16_t result = 1;
  const int status = LoadAndSave(&result);
  if (lines > inistore::kMaxIniLines) {
    FUZZ_CHECK(status == 214);
    FUZZ_CHECK(host.Names().size() == 1 && *host.File("FUZZ.INI") == input);
    FUZZ_CHECK(!inistore::Store.IniLines.has_value());
    FUZZ_CHECK(host.console.ends_with("\r\n") && host.console.starts_with("Runtime error 214 at "));
  } else {
    FUZZ_CHECK(status == -1 && result == 0);
    CheckSavedOnce(host, normal, input);

    inistore::FreeIniFile();
    const int again = LoadAndSave(&result);
    FUZZ_CHECK(again == -1 && result == 0);
    CheckSavedOnce(host, normal, normal);
    FUZZ_CHECK(inistore::Store.IniLines.has_value() && inistore::Store.IniLines->Count() == lines);
  }
  FUZZ_CHECK(host.misuse == 0);
  inistore::FreeIniFile();
  return 0;
}

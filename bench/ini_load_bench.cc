// Loads a configuration of 16,380 lines (the most the store holds) several times and prints
// the median time of a load, of a key lookup at the far end of the list, and of filling the
// line list alone next to a std::vector baseline (which shows whether growing the slot
// array by one slot at a time copies it over and over). Run by hand:
//   cmake -S . -B build/bench -DLOOK_CAT_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target ini_load_bench && build/bench/bench/ini_load_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "inistore/ini_store_internal.h"
#include "inistore/line_list.h"

namespace {

constexpr int kRuns = 15;
constexpr int kSections = 2340;  // a header and six lines each: 16,380 lines

// The median of kRuns timings of `work`, in microseconds.
double MedianMicros(const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string ConfigText() {
  std::string text;
  for (int n = 1; n <= kSections; ++n) {
    const std::string no = std::to_string(n);
    text += "[DIR" + no + "] ; catalog " + no + "\r\n";
    text += "; scanned every night\r\n";
    text += "Catalog=C:\\DATA\\ARCHIVE\\PART" + no + "\r\n";
    text += "Output=C:\\REPORTS\\PART" + no + ".TXT\r\n";
    text += "Maska=*.*\r\n";
    text += "Comment=" + std::string(40, 'x') + "\r\n";
    text += "Owner=nobody\r\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  dos::StartUp(argc, argv);
  std::random_device seed;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("look_cat_bench_" + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  {
    std::ofstream out("BENCH.INI", std::ios::binary);
    out << ConfigText();
  }

  inistore::SetIniFileNames("BENCH");
  const double load = MedianMicros([] { inistore::LoadIniFile(); });
  const std::size_t lines = inistore::Store.IniLines ? inistore::Store.IniLines->Count() : 0;

  std::string value;
  const std::string last_section = "dir" + std::to_string(kSections);
  const double lookup = MedianMicros([&] {
                          for (int i = 0; i < 100; ++i) {
                            inistore::ReadIniString("BENCH", last_section, "owner", value, "");
                          }
                        }) /
                        100;

  std::vector<std::string> texts;
  for (std::size_t i = 0; i < inistore::kMaxIniLines; ++i) {
    texts.push_back("Key" + std::to_string(i) + "=C:\\SOME\\VALUE");
  }
  const double fill = MedianMicros([&] {
    inistore::LineList list;
    for (const std::string& text : texts) list.Append(text);
  });
  const double baseline = MedianMicros([&] {
    std::vector<std::string> copy;
    for (const std::string& text : texts) copy.push_back(text);
  });

  inistore::FreeIniFile();
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);

  std::printf("load of %zu lines: median %.0f us over %d runs\n", lines, load, kRuns);
  std::printf("lookup of the last key of the last section: median %.1f us\n", lookup);
  std::printf("line list, %zu appends: median %.0f us (std::vector<std::string>: %.0f us)\n",
              inistore::kMaxIniLines, fill, baseline);
  return value == "nobody" && lines == inistore::kMaxIniLines ? 0 : 1;
}

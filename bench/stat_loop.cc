// The floor of the listing benchmark: the host calls that look_cat and find make for one
// folder, and nothing else. Reads the folder with getdents64, calls fstatat on each entry
// and writes "NAME SIZE" for each regular file, as find -printf '%f %s\n' does, through
// one buffer. Linux only; built by bench/listing_bench.sh (or -DLOOK_CAT_BENCH=ON).
//
//   stat_loop FOLDER > FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

bool WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stat_loop FOLDER\n");
    return 2;
  }
  const int dir = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(argv[1]);
    return 1;
  }
  alignas(LinuxDirent64) static char buffer[1 << 16];
  std::string out;
  char size_text[32];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (got < 0) {
      std::perror("getdents64");
      return 1;
    }
    if (got == 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      struct stat st;
      if (::fstatat(dir, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      out.append(name);
      const int n = std::snprintf(size_text, sizeof size_text, " %lld\n",
                                  static_cast<long long>(st.st_size));
      out.append(size_text, static_cast<std::size_t>(n));
      if (out.size() >= sizeof buffer) {
        if (!WriteAll(out)) return 1;
        out.clear();
      }
    }
  }
  ::close(dir);
  return WriteAll(out) ? 0 : 1;
}

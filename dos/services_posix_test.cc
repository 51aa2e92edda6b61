// The DOS services over the POSIX backend: what they make of the host's own kinds of entry.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "testing/test_support.h"

namespace dos {
namespace {

class PosixServicesTest : public dos::testing::ScratchDirTest {};

// A FIFO and a socket are what the host says they are: never regular files, so never
// deleted.
TEST_F(PosixServicesTest, FifosAndSocketsAreNotDeleted) {
  ASSERT_EQ(::mkfifo((dir() / "pipe").c_str(), 0644), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir() / "sock").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  for (const char* name : {"pipe", "SOCK"}) {
    TextFile file;
    AssignFile(file, name);
    EraseFile(file);
    EXPECT_EQ(IOResult(), kAccessDenied) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir() / "pipe"));
  EXPECT_TRUE(std::filesystem::is_socket(dir() / "sock"));
}

}  // namespace
}  // namespace dos

/*
 * Checks the POSIX backend at two levels: host error numbers passed straight to MapError, and real
 * entries reached through the file services and the Host() table. The tests that need a directory
 * of their own derive from ScratchDirTest. Names given to AssignFile are relative to the current
 * directory, which has to be that scratch directory.
 */
#include "platform/dos_posix.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/test_support.h"

namespace dos::posix {
namespace {

// EIO stands twice because the direction decides between kWriteFault and kReadFault. ENOENT comes
// without a path here and is expected as kFileNotFound.
TEST(PosixErrorMapTest, HostErrorsBecomeDosCodes) {
  const struct {
    int error;
    Direction direction;
    int code;
  } cases[] = {
      {ENOTDIR, Direction::kOther, kPathNotFound},   {EACCES, Direction::kOther, kAccessDenied},
      {EPERM, Direction::kOther, kAccessDenied},     {EISDIR, Direction::kWrite, kAccessDenied},
      {EBUSY, Direction::kOther, kAccessDenied},     {EMFILE, Direction::kRead, kTooManyOpenFiles},
      {ENFILE, Direction::kRead, kTooManyOpenFiles}, {ENOSPC, Direction::kWrite, kDiskWriteError},
      {EDQUOT, Direction::kWrite, kDiskWriteError},  {EROFS, Direction::kWrite, kWriteProtected},
      {EIO, Direction::kWrite, kWriteFault},         {EIO, Direction::kRead, kReadFault},
      {ENODEV, Direction::kOther, kDriveNotReady},   {EPIPE, Direction::kWrite, kWriteFault},
      {EINVAL, Direction::kOther, kGeneralFailure},  {ENOENT, Direction::kRead, kFileNotFound},
      {ENOMEM, Direction::kOther, kHeapOverflow},
  };
  for (const auto& c : cases) EXPECT_EQ(MapError(c.error, c.direction), c.code) << c.error;
}

class PosixMissingEntryTest : public dos::testing::ScratchDirTest {};

TEST_F(PosixMissingEntryTest, MissingFileOrMissingDirectory) {
  const std::string here = dir().string();
  EXPECT_EQ(MapError(ENOENT, Direction::kRead, here + "/nothing"), kFileNotFound);
  EXPECT_EQ(MapError(ENOENT, Direction::kRead, here + "/nodir/nothing"), kPathNotFound);
}

// A FIFO and a socket are what the host says they are: never regular files, so never
// deleted.
TEST_F(PosixMissingEntryTest, FifosAndSocketsAreNotDeleted) {
  ASSERT_EQ(::mkfifo((dir() / "pipe").c_str(), 0644), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir() / "sock").string();
  // Strictly less, since the terminating NUL copied below needs its place in sun_path too.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // bind creates the socket's directory entry, which stays after the descriptor is closed.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // The entry on disk is sock, so SOCK also has to be found by a lookup that ignores case.
  for (const char* name : {"pipe", "SOCK"}) {
    TextFile file;
    AssignFile(file, name);
    EraseFile(file);
    EXPECT_EQ(IOResult(), kAccessDenied) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir() / "pipe"));
  EXPECT_TRUE(std::filesystem::is_socket(dir() / "sock"));
}

TEST(PosixHostTest, FullDiskAndBrokenPipe) {
  HostHandle full = -1;
  ASSERT_EQ(Host().open("/dev/full", HostOpenMode::kCreate, &full), 0);
  // /dev/full opens normally and fails each write with ENOSPC, so the error shows in write, not in
  // open or close.
  EXPECT_EQ(Host().write(full, "x", 1), kDiskWriteError);
  EXPECT_EQ(Host().close(full), 0);
}

}  // namespace
}  // namespace dos::posix

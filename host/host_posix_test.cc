/*
 * Checks the POSIX error mapping from three sides: fixed errno values against their DOS codes,
 * ENOENT against folders that do or do not exist in a scratch directory, and a real failed write
 * through the host table. The first two call the mapping directly with chosen errno values, so no
 * system call has to fail for them.
 */
#include "host/host_posix.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "testing/test_support.h"

namespace host::posix {
namespace {

TEST(PosixErrorMapTest, HostErrorsBecomeDosCodes) {
  const struct {
    int error;
    // Only EIO appears under two directions: the same errno is a write fault for a write and a
    // read fault for a read.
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
  // An entry of a listing that is gone, or a link to nowhere, is none; other failures stay.
  EXPECT_EQ(MapListedError(ENOENT), kFileNotFound);
  // A link that loops leads nowhere, so it counts as gone, just like ENOENT.
  EXPECT_EQ(MapListedError(ELOOP), kFileNotFound);
  EXPECT_EQ(MapListedError(EACCES), kAccessDenied);
  // No direction is passed here, yet EIO comes back as the read fault: a listing's stat counts as
  // a read.
  EXPECT_EQ(MapListedError(EIO), kReadFault);
}

class PosixMissingEntryTest : public dos::testing::ScratchDirTest {};

TEST_F(PosixMissingEntryTest, MissingFileOrMissingDirectory) {
  const std::string here = dir().string();
  // The scratch folder exists, so only the file is missing; in the next call "nodir" is missing
  // too, which turns 2 into 3.
  EXPECT_EQ(MapError(ENOENT, Direction::kRead, here + "/nothing"), kFileNotFound);
  EXPECT_EQ(MapError(ENOENT, Direction::kRead, here + "/nodir/nothing"), kPathNotFound);
  // A folder the call needs (the current one, removed) is 3 wherever it was.
  EXPECT_EQ(MapError(ENOENT, Direction::kOther, {}, Sought::kFolder), kPathNotFound);
}

TEST(PosixHostTest, FullDeviceIsDiskWriteError) {
  HostHandle full = -1;
  // On Linux this device opens normally and refuses writes with ENOSPC, so no disk has to be
  // filled. The assertion stops the test before a handle of -1 could be used.
  ASSERT_EQ(Host().open("/dev/full", HostOpenMode::kCreate, &full), 0);
  EXPECT_EQ(Host().write(full, "x", 1), kDiskWriteError);
  EXPECT_EQ(Host().close(full), 0);
}

}  // namespace
}  // namespace host::posix

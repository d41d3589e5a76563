#include <gtest/gtest.h>

#include <cerrno>

#include "smb/protocol/smb_error.h"

namespace pelk::smb {
namespace {

TEST(SmbErrorTest, StatusDisplayAndDebugOfEveryCase) {
  struct Case {
    SmbError error;
    uint32_t status;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {SmbError::NotFound, 0xC000000F, "not found", "NotFound"},
      {SmbError::PathNotFound, 0xC000003A, "path not found", "PathNotFound"},
      {SmbError::AccessDenied, 0xC0000022, "access denied", "AccessDenied"},
      {SmbError::Exists, 0xC0000035, "exists", "Exists"},
      {SmbError::NotEmpty, 0xC0000101, "not empty", "NotEmpty"},
      {SmbError::IsDirectory, 0xC00000BA, "is a directory", "IsDirectory"},
      {SmbError::NotADirectory, 0xC0000103, "not a directory", "NotADirectory"},
      {SmbError::NameInvalid, 0xC0000033, "name too long / invalid", "NameInvalid"},
      {SmbError::Sharing, 0xC0000043, "sharing violation", "Sharing"},
      {SmbError::NotSupported, 0xC00000BB, "not supported", "NotSupported"},
      {SmbError::Offline, 0xC000023D, "offline", "Offline"},
      {SmbError::DiskFull, 0xC000007F, "disk full", "DiskFull"},
      {SmbError::io(SmbError::IoKind::TimedOut, "daemon: timed out"), 0xC000009C, "io: daemon: timed out",
       "Io(\"daemon: timed out\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_nt_status(), c.status) << c.debug;
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(SmbErrorTest, AnOperatingSystemFailureKeepsItsKindAndText) {
  struct Case {
    int code;
    SmbError::IoKind kind;
  };
  const Case cases[] = {{ENOENT, SmbError::IoKind::NotFound},
                        {ECONNREFUSED, SmbError::IoKind::ConnectionRefused},
                        {ETIMEDOUT, SmbError::IoKind::TimedOut},
                        {EIO, SmbError::IoKind::Other}};
  for (const Case& c : cases) {
    const SmbError e = SmbError::io(IoError::from_errno("connect /run/d.sock", c.code));
    EXPECT_EQ(e.kind(), SmbError::Io);
    EXPECT_EQ(e.io_kind(), c.kind) << c.code;
    EXPECT_EQ(e.display(), "io: " + IoError::from_errno("connect /run/d.sock", c.code).text);
  }
}

}  // namespace
}  // namespace pelk::smb

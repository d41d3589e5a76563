#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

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

// Two detail types, as a layer above would declare its own.
struct Gone final : IoDetail {
  explicit Gone(std::string w) : why(std::move(w)) {}
  std::string why;
  std::string text() const override { return why; }
  bool same_as(const IoDetail& o) const override {
    auto* g = dynamic_cast<const Gone*>(&o);
    return g && g->why == why;
  }
};
struct Late final : IoDetail {
  std::string text() const override { return "late"; }
  bool same_as(const IoDetail& o) const override { return dynamic_cast<const Late*>(&o) != nullptr; }
};

TEST(SmbErrorTest, ACarriedDetailIsFoundByItsTypeAndDisplaysAsItsText) {
  const SmbError e = SmbError::io(SmbError::IoKind::Other, std::make_shared<Gone>("no item 9"));
  ASSERT_NE(e.io_detail<Gone>(), nullptr);
  EXPECT_EQ(e.io_detail<Gone>()->why, "no item 9");
  EXPECT_EQ(e.io_detail<Late>(), nullptr);
  EXPECT_EQ(e.io_text(), "no item 9");
  EXPECT_EQ(e.display(), "io: no item 9");
  EXPECT_EQ(e.to_nt_status(), 0xC000009Cu);

  const SmbError copy = e;
  EXPECT_NE(copy.io_detail<Gone>(), nullptr) << "copies keep the detail";
  EXPECT_EQ(copy, SmbError::io(SmbError::IoKind::Other, std::make_shared<Gone>("no item 9")));
  EXPECT_NE(e, SmbError::io(SmbError::IoKind::Other, "no item 9")) << "the same words without the detail differ";
  EXPECT_NE(e, SmbError::io(SmbError::IoKind::Other, std::make_shared<Gone>("no item 8")));
  EXPECT_EQ(SmbError::io(SmbError::IoKind::Other, "x").io_detail<Gone>(), nullptr);
  EXPECT_EQ(SmbError(SmbError::NotFound).io_detail<Gone>(), nullptr);
}

TEST(SmbErrorTest, TheKindsOfAFailedExchangeKeepTheIoStatus) {
  for (auto kind : {SmbError::IoKind::InvalidData, SmbError::IoKind::UnexpectedEof, SmbError::IoKind::WriteZero}) {
    const SmbError e = SmbError::io(kind, "invalid daemon reply");
    EXPECT_EQ(e.io_kind(), kind);
    EXPECT_EQ(e.to_nt_status(), 0xC000009Cu);
    EXPECT_EQ(e.debug(), "Io(\"invalid daemon reply\")");
  }
}

}  // namespace
}  // namespace pelk::smb

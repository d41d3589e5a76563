// The link's reading of a daemon refusal: a read whose bytes the daemon could not fetch because the
// store refused this device's credential is refused access, which the desktop's SMB client reports
// as "permission denied"; every other refusal keeps its own kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smb/adapter/link/refusal.h"

namespace pelk::smb::adapter {
namespace {

TEST(MapRefusal, AReadTheStoreRefusedThisDevicesCredentialForIsRefusedAccess) {
  const std::string denied =
      "Day 2.mov: the backend refused these credentials (12s ago): this Mac's access to drive d1 was REVOKED: "
      "HTTP 401: {\"reason\":\"revoked\"} [op 0123456789ab, class auth]";
  struct Case {
    const char* what;
    uint8_t op;
    uint8_t status;
    std::string reason;
    SmbError::Kind kind;
  };
  const std::vector<Case> cases = {
      {"a read of a range", 4, 0xFF, denied, SmbError::AccessDenied},
      {"a read of the whole file", 1, 0xFF, denied, SmbError::AccessDenied},
      {"a read the store failed otherwise", 4, 0xFF, "Day 2.mov: short block [op 0123456789ab, class object-store]",
       SmbError::Io},
      {"the same words answering a listing", 3, 0xFF, denied, SmbError::Io},
      {"a read while the store cannot be reached", 4, 0xFA, "Day 2.mov: cannot fetch (Unreachable for 40s): x",
       SmbError::Offline},
      {"a read of a file another computer still uploads", 4, 0xF6, "still uploading", SmbError::Sharing},
  };
  for (const Case& c : cases) {
    const Refusal r = map_refusal(c.op, c.status, c.reason);
    EXPECT_EQ(r.error.kind(), c.kind) << c.what;
    EXPECT_FALSE(r.not_done) << c.what;
  }
}

}  // namespace
}  // namespace pelk::smb::adapter

// What a save's refused writes leave standing: a refusal stands until a later write covers its bytes
// again or a truncation cuts below them; the first refusal still standing is the one answered
// again; what the copy misses is said range by range.
#include "smb/adapter/scratch/refused_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelk::smb::adapter {
namespace {

TEST(RefusedBytes, ARefusalStandsUntilItsBytesArriveOrAreCutAway) {
  struct Case {
    std::string what;
    std::function<void(RefusedBytes&)> then;
    bool stands;
    std::string missing;
  };
  const Case cases[] = {
      {"nothing after it", [](RefusedBytes&) {}, true, "bytes 100 to 200 never arrived"},
      {"the same bytes written again", [](RefusedBytes& r) { r.arrived(100, 100); }, false, ""},
      {"a wider write over them", [](RefusedBytes& r) { r.arrived(0, 4096); }, false, ""},
      {"only their head written again", [](RefusedBytes& r) { r.arrived(100, 50); }, true,
       "bytes 150 to 200 never arrived"},
      {"their middle written again", [](RefusedBytes& r) { r.arrived(120, 10); }, true,
       "bytes 100 to 120, bytes 130 to 200 never arrived"},
      {"a truncation below them", [](RefusedBytes& r) { r.cut(50); }, false, ""},
      {"a truncation inside them", [](RefusedBytes& r) { r.cut(150); }, true, "bytes 100 to 150 never arrived"},
      {"a later refusal beside them", [](RefusedBytes& r) { r.refused(200, 56, SmbError(SmbError::Io), "io"); },
       true, "bytes 100 to 256 never arrived"},
      {"writes elsewhere", [](RefusedBytes& r) {
         r.arrived(0, 100);
         r.arrived(200, 10);
       }, true,
       "bytes 100 to 200 never arrived"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefusedBytes refused;
    EXPECT_FALSE(refused.any());
    refused.refused(100, 100, SmbError(SmbError::DiskFull), "disk full");
    c.then(refused);
    EXPECT_EQ(refused.any(), c.stands);
    EXPECT_EQ(refused.error().has_value(), c.stands);
    if (!c.stands) continue;
    EXPECT_EQ(refused.error()->kind(), SmbError::DiskFull) << "the first refusal is the one answered again";
    EXPECT_EQ(refused.why(), "disk full");
    EXPECT_EQ(refused.missing_text(), c.missing);
  }
}

TEST(RefusedBytes, ARefusalOfNoBytesStandsUntilATruncation) {
  RefusedBytes refused;
  refused.refused(10, 0, SmbError(SmbError::Io), "a truncate failed");
  refused.arrived(0, 1 << 20);
  EXPECT_TRUE(refused.any());
  EXPECT_EQ(refused.missing_text(), "what was written last never arrived");
  refused.cut(10);
  EXPECT_FALSE(refused.any());
}

}  // namespace
}  // namespace pelk::smb::adapter

/*
 * Builds a fleet whose middle slot is refused by the opener, reports open-file entries into the
 * two serving drives' registries, and decodes the reply into pairs to compare content and order.
 * Times are offsets from the fixed instant t0, which is also passed as `now`.
 */
#include "daemon/service/serve/status/saving.h"

#include <gtest/gtest.h>

#include <map>

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service::status {
namespace {

using opens::Clock;
using std::chrono::seconds;

constexpr uint8_t kWrite = opens::kOpenForWriting;
constexpr uint8_t kSave = opens::kSaveUnderWay;

// Drives "alpha" and "gamma" serving on either side of a pending "waiting".
class SavingTest : public ::testing::Test {
 protected:
  SavingTest()
      : fleet({{"", "alpha", dir.path(), {}}, {"", "waiting", dir.path(), {}}, {"", "gamma", dir.path(), {}}}, 64, 4,
              [this](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
                if (r.name == "waiting") return Err(std::string("its key has not been handed over"));
                auto d = std::make_shared<Daemon>();
                d->name = r.name;
                d->label = r.name;
                d->opens.value = opens::Opens(1'765'000'000'000, t0);
                drives[r.name] = d;
                return d;
              }) {
    configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }});
    testing::StderrCapture quiet;
    fleet.mount_pending();
  }

  // Reports one session's entries as of `at`. ASSERT_TRUE needs a function returning void and
  // leaves only this helper, so the calling test carries on after a failure here.
  void hold(const std::string& drive, uint64_t session, std::vector<opens::FileHold> entries, Clock::time_point at) {
    auto& registry = drives.at(drive)->opens;
    std::lock_guard lock(registry.lock);
    ASSERT_TRUE(registry.value.report(session, 1, entries, at).ok());
  }

  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1000);
  testing::TempDir dir;
  std::map<std::string, std::shared_ptr<Daemon>> drives;
  // Must stay the last member: members are built in declaration order, the constructor's list
  // reads dir, and the opener uses t0 and drives. Destruction runs in reverse, so the fleet goes
  // before them.
  Fleet fleet;
};

std::vector<std::pair<uint64_t, uint64_t>> pairs(const wire::OpResult& r) {
  EXPECT_TRUE(r.ok());
  if (!r.ok()) return {};
  wire::Body b(*r);
  std::vector<std::pair<uint64_t, uint64_t>> out;
  const uint32_t n = b.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    // Read into a named value first, because both reads move the same cursor and the order in
    // which function arguments are evaluated is not fixed.
    const uint64_t file = b.u64().value();
    out.emplace_back(file, b.u64().value());
  }
  EXPECT_EQ(b.left(), 0u);
  return out;
}

TEST_F(SavingTest, SavesUnderWayAreListedDriveByDriveAtOneInstant) {
  EXPECT_EQ(pairs(saving(fleet, t0)), (std::vector<std::pair<uint64_t, uint64_t>>{}));

  // Gamma is reported before alpha, yet alpha is expected first. File 41 is open for writing
  // without the save bit, so it must not appear.
  hold("gamma", 0x1, {{40, {900, kWrite | kSave}}, {41, {100, kWrite}}}, t0);
  hold("alpha", 0x1, {{12, {500, kSave}}, {11, {500, kWrite | kSave}}}, t0);
  hold("alpha", 0x2, {{12, {300, kSave}}, {10, {800, kWrite | kSave}}}, t0);
  // A session that went silent before the request began no longer counts.
  hold("gamma", 0x3, {{42, {50, kSave}}}, t0 - seconds(30));

  // Alpha's saves by since and then file id, the earliest saving since of each file; then gamma's.
  EXPECT_EQ(pairs(saving(fleet, t0)),
            (std::vector<std::pair<uint64_t, uint64_t>>{{12, 300}, {11, 500}, {10, 800}, {40, 900}}));
}

}  // namespace
}  // namespace pelk::service::status

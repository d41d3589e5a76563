// What one report body says: the modes and since stamps of the registry's files, which files an
// incremental report carries, and the share's activity.
#include "smb/adapter/opens/opens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/server/testing/manual_timer_clock.h"

namespace pelk::smb::adapter {
namespace {

using std::chrono::milliseconds;

struct Record {
  uint64_t file = 0;
  uint8_t mode = 0;
  uint64_t since = 0;
  bool operator==(const Record&) const = default;
};

struct Report {
  uint64_t session = 0;
  std::vector<Record> records;
  uint32_t requests = 0;
  uint64_t idle_ms = 0;
};

Report decode(const std::vector<uint8_t>& bytes) {
  wire::Body body(bytes);
  Report r;
  r.session = body.u64().value();
  const uint32_t n = body.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    Record rec;
    rec.file = body.u64().value();
    rec.mode = body.u8().value();
    rec.since = body.u64().value();
    r.records.push_back(rec);
  }
  r.requests = body.u32().value();
  r.idle_ms = body.u64().value();
  EXPECT_EQ(body.left(), 0u);
  return r;
}

class OpensBody : public ::testing::Test {
 protected:
  std::shared_ptr<testing::ManualTimerClock> clock = testing::ManualTimerClock::make();
  std::shared_ptr<std::atomic<uint64_t>> wall = std::make_shared<std::atomic<uint64_t>>(1000);
  std::shared_ptr<Opens> opens =
      Opens::make("/nowhere.sock", std::nullopt, OpensClocks{clock, [w = wall] { return w->load(); }});

  std::vector<Record> changes() { return decode(opens->body(false)).records; }
};

TEST_F(OpensBody, EachChangeCarriesTheModeAndTheSinceOfItsHighestBit) {
  struct Step {
    uint64_t wall;
    uint8_t bits;
    bool on;
    Record reported;
  };
  // Read, then write, then a save owed, then the save landed and the handles closed. Bit 8 stamps
  // its own time even though the file was open before; once it goes, the write bit's time is back.
  const Step steps[] = {
      {100, kOpenRead, true, {7, 1, 100}},     {200, kOpenWrite, true, {7, 3, 200}},
      {300, kOpenSaving, true, {7, 11, 300}},  {400, kOpenSaving, false, {7, 3, 200}},
      {500, kOpenWrite, false, {7, 1, 100}},   {600, kOpenRead, false, {7, 0, 0}},
  };
  for (const Step& s : steps) {
    wall->store(s.wall);
    opens->change(7, s.bits, s.on);
    EXPECT_EQ(changes(), std::vector<Record>{s.reported}) << "at " << s.wall;
  }
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(decode(opens->body(true)).records.empty());
}

TEST_F(OpensBody, MarksAreCountedSoABitStaysUntilItsLastHolderEnds) {
  wall->store(100);
  OpenMark first(opens, 5, kOpenRead);
  wall->store(200);
  OpenMark second(opens, 5, kOpenRead | kOpenDeleteOnClose);
  EXPECT_EQ(changes(), (std::vector<Record>{{5, 5, 200}}));
  first.end();
  first.end();
  // Bit 1 is still held by the second mark: nothing changed.
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(decode(opens->body(true)).records, (std::vector<Record>{{5, 5, 200}}));
  // An end without a mark never takes a count below 0.
  opens->change(5, kOpenWrite, false);
  EXPECT_TRUE(changes().empty());
  second.end();
  EXPECT_EQ(changes(), (std::vector<Record>{{5, 0, 0}}));
}

TEST_F(OpensBody, AFullReportListsEveryFileInAscendingOrderAndIncrementalOnlyTheChanged) {
  OpenMark a(opens, 9, kOpenRead), b(opens, 3, kOpenWrite), c(opens, 5, kOpenRead);
  EXPECT_EQ(changes(), (std::vector<Record>{{3, 2, 1000}, {5, 1, 1000}, {9, 1, 1000}}));
  opens->change(9, kOpenWrite, true);
  const Report full = decode(opens->body(true));
  EXPECT_EQ(full.session, opens->session_id());
  EXPECT_EQ(full.records, (std::vector<Record>{{3, 2, 1000}, {5, 1, 1000}, {9, 3, 1000}}));
  // The full body emptied the changed set too.
  EXPECT_TRUE(changes().empty());
}

TEST_F(OpensBody, ActivitySaysBusyThenHowLongTheShareHasBeenIdle) {
  EXPECT_FALSE(opens->told_busy());
  clock->advance(milliseconds(3));
  Report r = decode(opens->body(false));
  EXPECT_EQ(r.requests, 0u);
  EXPECT_EQ(r.idle_ms, 3u);  // idle since the reporter was made

  opens->request_began();
  opens->request_began();
  EXPECT_TRUE(opens->told_busy());
  EXPECT_FALSE(opens->idle_owed());
  r = decode(opens->body(false));
  EXPECT_EQ(r.requests, 2u);
  EXPECT_EQ(r.idle_ms, 0u);

  opens->request_ended();
  clock->advance(milliseconds(40));
  EXPECT_FALSE(opens->idle_owed());
  opens->request_ended();
  EXPECT_TRUE(opens->idle_owed());
  clock->advance(milliseconds(7));
  r = decode(opens->body(false));
  EXPECT_EQ(r.requests, 0u);
  EXPECT_EQ(r.idle_ms, 7u);  // from the last request's end, not the first's
  EXPECT_FALSE(opens->told_busy());
  EXPECT_FALSE(opens->idle_owed());

  // An end with nothing in progress stays at 0 and restarts the idle time.
  opens->request_ended();
  r = decode(opens->body(false));
  EXPECT_EQ(r.requests, 0u);
  EXPECT_EQ(r.idle_ms, 0u);
}

}  // namespace
}  // namespace pelk::smb::adapter

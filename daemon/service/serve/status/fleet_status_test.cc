/*
 * Checks the status replies byte by byte or field by field against a fleet whose drives are plain
 * records made by the fixture's opener. The tests reach into those records through the drives map,
 * set an index, a silence, a fault or a counter by hand, then decode the reply in the order the
 * sections are written. Times are fixed points passed in as now, so ages come out exact without
 * waiting. Because the format carries no field names, a reader must consume the earlier sections
 * before it can check a later one, and several tests end by requiring that no bytes are left.
 */
#include "daemon/service/serve/status/fleet_status.h"

#include <gtest/gtest.h>

#include <map>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service::status {
namespace {

using std::chrono::seconds;

wire::Request request(uint8_t op, std::vector<uint8_t> body = {}) {
  // Static because the request keeps only its address, which must stay valid after this helper
  // returns.
  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  wire::Request r;
  r.op = op;
  r.body = std::move(body);
  r.progress = &progress;
  return r;
}

// A refused operation fails the test but does not stop it; the caller then goes on with an empty
// reply.
std::vector<uint8_t> answer(const wire::OpResult& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : wire::text_of(r.error()));
  return r.ok() ? *r : std::vector<uint8_t>{};
}

// Drives "alpha", "beta" (index being built) and "gamma" serving, "waiting" pending; each record
// gets its own reachability, made on the test's clock.
class FleetStatusTest : public ::testing::Test {
 protected:
  // The opener refuses "waiting" before it reaches the map, so drives holds three entries while
  // the fleet has four slots. With that slot second, replies must step from "alpha" straight to
  // "beta".
  FleetStatusTest()
      : fleet({{"", "alpha", dir.path(), {}}, {"", "waiting", dir.path(), {}}, {"", "beta", dir.path(), {}},
               {"", "gamma", dir.path(), {}}},
              64, 4, [this](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
                if (r.name == "waiting") return Err(std::string("its key has not been handed over"));
                auto d = std::make_shared<Daemon>();
                d->root = r.root;
                d->name = r.name;
                d->label = r.name;
                d->id = r.name + "-id";
                d->reach = reach::Reach::configured(t0);
                // Marks "beta" as still building its index: the drive list omits it, while the
                // other operations include it.
                d->converging = r.name == "beta";
                drives[r.name] = d;
                return d;
              }) {
    configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }});
    testing::StderrCapture quiet;
    // Opens the slots through the lambda above, which fills drives; the test bodies rely on the
    // entries being there.
    fleet.mount_pending();
  }

  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1000);
  testing::TempDir dir;
  // Declared before fleet, as are t0 and dir, because members are built in this order and the
  // opener uses t0 and drives. The map shares each record with the fleet, so a change made through
  // it shows in the next reply.
  std::map<std::string, std::shared_ptr<Daemon>> drives;
  Fleet fleet;
};

TEST(FleetStatusEmpty, NoServingDriveAnswersZeroCountsAndNoClear) {
  testing::TempDir dir;
  Fleet fleet({}, 64, 4);
  Dispatcher d(fleet);
  const std::vector<uint8_t> zero_count = {0, 0, 0, 0};
  for (uint8_t op : {8, 9, 36}) EXPECT_EQ(answer(d.handle(request(op))), zero_count) << int(op);
  // One byte for not running and eight for a freed total of 0 make nine zero bytes; this reply has
  // no leading drive count.
  EXPECT_EQ(answer(d.handle(request(58))), std::vector<uint8_t>(9, 0));
}

TEST_F(FleetStatusTest, ADriveBeingBuiltIsLeftOutOfTheDriveListOnly) {
  Dispatcher d(fleet);
  drives["alpha"]->rebuilt = "rebuilt from the snapshot of 3 May";
  std::vector<uint8_t> list = answer(d.handle(request(8)));
  wire::Body b(list);
  ASSERT_EQ(b.u32().value(), 2u);
  for (std::string name : {"alpha", "gamma"}) {
    EXPECT_EQ(b.str().value(), name + "-id");
    EXPECT_EQ(b.str().value(), name);
    EXPECT_EQ(b.str().value(), name == "alpha" ? "rebuilt from the snapshot of 3 May" : "");
  }
  // Drives without an index or cache answer the zeros of a drive with nothing to tell.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(b.u64().value() + b.u64().value(), 0u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(b.u64().value(), 0u);
    EXPECT_EQ(b.str().value(), "");
    EXPECT_EQ(b.str().value(), "");
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(b.u8().value(), 0);
    EXPECT_EQ(b.str().value(), "");
  }
  EXPECT_EQ(b.left(), 0u);

  // The same fleet now counts three drives, since the tally and reachability do not filter on
  // converging. No open was refused, so the age is the all-ones marker and not 0.
  std::vector<uint8_t> tally = answer(refusals(fleet, t0));
  wire::Body t(tally);
  ASSERT_EQ(t.u32().value(), 3u);
  for (std::string name : {"alpha", "beta", "gamma"}) {
    EXPECT_EQ(t.str().value(), name);
    EXPECT_EQ(t.u64().value(), 0u);
    EXPECT_EQ(t.u32().value(), 0u);
    EXPECT_EQ(t.u64().value(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(t.str().value(), "");
  }
  EXPECT_EQ(t.left(), 0u);
  EXPECT_EQ(wire::Body(answer(reach(fleet, request(9), t0))).u32().value(), 3u);
}

TEST_F(FleetStatusTest, TheDriveListCarriesTheIndexJournalAnchorAndConflictTally) {
  auto opened = index::Index::open(dir.join("gamma.sqlite"));
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  drives["gamma"]->index = std::make_shared<index::Index>(std::move(*opened));
  auto anchor = drives["gamma"]->index->journal_anchor();
  ASSERT_TRUE(anchor.ok());
  std::vector<uint8_t> list = answer(status::drives(fleet));
  wire::Body b(list);
  ASSERT_EQ(b.u32().value(), 2u);
  // Skips the first section: two drives with id, label and rebuilt text each make six strings. The
  // journal pairs follow, first alpha's zeros, as it has no index, then gamma's anchor.
  for (int i = 0; i < 6; ++i) b.str().value();
  EXPECT_EQ(b.u64().value(), 0u);
  EXPECT_EQ(b.u64().value(), 0u);
  EXPECT_EQ(b.u64().value(), anchor->first);
  EXPECT_EQ(b.u64().value(), anchor->second);

  // An index that cannot say where its journal stands is logged and answered as zeros.
  ASSERT_TRUE(drives["gamma"]->index->conn().exec("DELETE FROM ns_epoch").ok());
  // Capturing starts after the first reply, so the count of 1 below covers the second call alone.
  testing::StderrCapture err;
  std::vector<uint8_t> again = answer(status::drives(fleet));
  wire::Body c(again);
  ASSERT_EQ(c.u32().value(), 2u);
  for (int i = 0; i < 6; ++i) c.str().value();
  // Both pairs are zero now, alpha's for want of an index and gamma's because the anchor read
  // failed; the reply itself still succeeds.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.u64().value(), 0u);
  EXPECT_EQ(err.count("pelkos-daemon: gamma: cannot read the change journal, so the app cannot tell the File Provider "
                      "anything moved: "),
            1u);
}

// A drive renamed while the daemon serves it: the drive list, the reachability and the refusal
// tally all name it as it is called now, so the app finds its records under the new name.
TEST_F(FleetStatusTest, ARenamedDriveIsNamedByItsCurrentLabelInEveryFleetRecord) {
  testing::TempDir own;
  own.write("label", "Gamma");
  // Points the record at a directory with its own label file. After the second write the file says
  // "Studio" while the label field stays "Gamma", so a reply built from the field would fail the
  // checks below.
  drives["gamma"]->root = own.path();
  drives["gamma"]->label = "Gamma";
  own.write("label", "Studio");

  // Reads only the first section of a reply and returns its names. The second argument picks the
  // record layout: 0 for the drive list, 1 for reachability, anything else for the refusal tally.
  auto names = [](const std::vector<uint8_t>& reply, size_t skip_after) {
    wire::Body b(reply);
    std::vector<std::string> out;
    const uint32_t n = b.u32().value();
    for (uint32_t i = 0; i < n; ++i) {
      if (skip_after == 0) {  // op 8: id, label, rebuilt
        b.str().value();
        out.emplace_back(b.str().value());
        b.str().value();
      } else if (skip_after == 1) {  // op 9 section A: name, state, seconds, reason
        out.emplace_back(b.str().value());
        b.u8().value();
        b.u64().value();
        b.str().value();
      } else {  // op 36: name, total, distinct, since, last name
        out.emplace_back(b.str().value());
        b.u64().value();
        b.u32().value();
        b.u64().value();
        b.str().value();
      }
    }
    return out;
  };
  EXPECT_EQ(names(answer(status::drives(fleet)), 0), (std::vector<std::string>{"alpha", "Studio"}));
  EXPECT_EQ(names(answer(reach(fleet, request(9), t0)), 1), (std::vector<std::string>{"alpha", "beta", "Studio"}));
  EXPECT_EQ(names(answer(refusals(fleet, t0)), 2), (std::vector<std::string>{"alpha", "beta", "Studio"}));
  // The drive's own log lines keep the name it was opened with.
  EXPECT_EQ(drives["gamma"]->label, "Gamma");
}

// The flag test is body[0] & 0x01: an empty body is not indexed, 0x02 gives 0, 0x03 gives 1, and
// the second byte of the last case is ignored.
TEST_F(FleetStatusTest, OnlyBitZeroOfTheReachFlagsAsksEveryDriveToRecheck) {
  struct Case {
    std::vector<uint8_t> body;
    bool raised;
  } cases[] = {{{}, false}, {{0x02}, false}, {{0x03}, true}, {{0x01, 0x00}, true}};
  for (const Case& c : cases) {
    // Cleared before each case because reach only raises the flag; a true left from one case would
    // carry into the next.
    for (auto& [name, drive] : drives) drive->recheck_asked = false;
    answer(reach(fleet, request(9, c.body), t0));
    for (auto& [name, drive] : drives) EXPECT_EQ(drive->recheck_asked.load(), c.raised) << name << " " << c.body.size();
  }
}

// The reach record dates from t0 and now is t0 + 100 s. At 59 s of silence the drive keeps its own
// state 2 and age 100; at exactly 60 s the limit is met, so state 3 comes with the age of the
// silence, 60. An unknown drive is overridden the same way, giving 90.
TEST_F(FleetStatusTest, ASilentAuthorityMakesAnAnsweringDriveUnreachableAfterSixtySeconds) {
  const std::string sentence =
      "the publication authority is not answering, so saves are not reaching other Macs: gateway timed out";
  struct Case {
    const char* what;
    bool online;
    seconds silent;
    uint8_t state;
    uint64_t secs;
    std::string reason;
  } cases[] = {
      {"online, 59 s silent", true, seconds(59), 2, 100, ""},
      {"online, 60 s silent", true, seconds(60), 3, 60, sentence},
      {"unknown, 90 s silent", false, seconds(90), 3, 90, sentence},
  };
  for (const Case& c : cases) {
    auto& alpha = drives["alpha"];
    alpha->reach = reach::Reach::configured(t0);
    if (c.online) alpha->reach->ok(t0);
    const Clock::time_point now = t0 + seconds(100);
    alpha->publish_deferral.value = Daemon::Silence{now - c.silent, "gateway timed out"};
    // Set in every case to show that the stale section reports its 7 s whether or not the state
    // was overridden.
    alpha->authority_stale.value = Daemon::Silence{now - seconds(7), "the authority is behind"};
    std::vector<uint8_t> out = answer(reach(fleet, request(9), now));
    wire::Body b(out);
    ASSERT_EQ(b.u32().value(), 3u);
    EXPECT_EQ(b.str().value(), "alpha");
    EXPECT_EQ(b.u8().value(), c.state) << c.what;
    EXPECT_EQ(b.u64().value(), c.secs) << c.what;
    EXPECT_EQ(b.str().value(), c.reason) << c.what;
    for (int i = 0; i < 2; ++i) {  // beta, gamma: unknown for 100 s, no reason
      b.str().value();
      EXPECT_EQ(b.u8().value(), 1);
      EXPECT_EQ(b.u64().value(), 100u);
      EXPECT_EQ(b.str().value(), "");
    }
    EXPECT_EQ(b.u64().value(), 7u);
    EXPECT_EQ(b.str().value(), "the authority is behind");
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(b.u64().value(), 0u);
      EXPECT_EQ(b.str().value(), "");
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.u8().value(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.u64().value(), 0u) << "no index: no saves counted";
    EXPECT_EQ(b.left(), 0u);
  }
}

// Gamma's authority has been silent for 120 s, twice the limit, yet its own fault already makes it
// unreachable, so its reason must not become the authority sentence. Beta has no fault and stays
// unknown, which gives the states 4, 1, 3.
TEST_F(FleetStatusTest, ADeniedDriveAnswersItsRefusalCodeAndAnUnreachableOneIsNotOverridden) {
  auto& alpha = drives["alpha"];
  alpha->reach->fail(reach::Fault::Denied, 2, "the credential was revoked", t0);
  auto& gamma = drives["gamma"];
  gamma->reach->fail(reach::Fault::Unreachable, 0, "no route", t0);
  gamma->publish_deferral.value = Daemon::Silence{t0, "silent"};
  std::vector<uint8_t> out = answer(reach(fleet, request(9), t0 + seconds(120)));
  wire::Body b(out);
  ASSERT_EQ(b.u32().value(), 3u);
  std::vector<uint8_t> states;
  std::vector<std::string> reasons;
  for (int i = 0; i < 3; ++i) {
    b.str().value();
    states.push_back(b.u8().value());
    b.u64().value();
    reasons.push_back(std::string(b.str().value()));
  }
  // Steps over the stale section, an age and a text per drive, to reach the refusal bytes. Only
  // alpha is denied, so its code 2 is followed by two zeros.
  for (int i = 0; i < 3; ++i) b.u64().value(), b.str().value();
  EXPECT_EQ(states, (std::vector<uint8_t>{4, 1, 3}));
  EXPECT_EQ(reasons[2].find("publication authority"), std::string::npos);
  EXPECT_EQ(b.u8().value(), 2);
  EXPECT_EQ(b.u8().value(), 0);
  EXPECT_EQ(b.u8().value(), 0);
}

// The finished totals add up to 1000 + 24 = 1024, or 0x0400, sent high byte first. Once clears
// run, only their counters count: 0x100 + 0x011 = 0x111, with the leading byte now 1 and the 1024
// left out.
TEST_F(FleetStatusTest, ClearProgressSumsRunningClearsAndOtherwiseTheLastFinished) {
  drives["alpha"]->runs.value.last_freed = 1000;
  drives["gamma"]->runs.value.last_freed = 24;
  EXPECT_EQ(answer(clear_progress(fleet)), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x04, 0x00}));
  auto a = std::make_shared<std::atomic<uint64_t>>(0x100);
  auto g = std::make_shared<std::atomic<uint64_t>>(0x011);
  drives["alpha"]->runs.value.running.push_back(a);
  drives["gamma"]->runs.value.running.push_back(g);
  EXPECT_EQ(answer(clear_progress(fleet)), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0x01, 0x11}));
}

}  // namespace
}  // namespace pelk::service::status

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/state.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/workers/presence/presence_ops.h"
#include "daemon/service/workers/presence/presence_worker.h"
#include "daemon/service/workers/presence/project_file.h"
#include "daemon/service/workers/presence/report.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/files.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::service::presence {
namespace {

using std::chrono::seconds;
using testing::ServedDrive;
using testing::u64s;

// The refused names each miss in a different way: "cut.prproj.bak" has the extension but not last,
// "aep" has no dot, "cut." has nothing after it, "cut.prprojx" only begins with a known one, and
// "x.aep" is a folder.
TEST(ProjectFiles, OnlyTheLastExtensionOfAFileCountsWhateverItsCase) {
  struct Case {
    const char* name;
    bool folder;
    bool project;
  };
  for (const Case& c : std::vector<Case>{{"cut.PRPROJ", false, true},
                                         {"mix.Ptx", false, true},
                                         {"grade.drp", false, true},
                                         {"title.aep", false, true},
                                         {"rough.avp", false, true},
                                         {"notes.aep.txt", false, false},
                                         {"x.aep", true, false},
                                         {"cut.prproj.bak", false, false},
                                         {"aep", false, false},
                                         {"cut.", false, false},
                                         {"cut.prprojx", false, false}}) {
    EXPECT_EQ(is_project_file(c.name, c.folder), c.project) << c.name << (c.folder ? " (folder)" : "");
  }
}

// Leaves person, device_name and mine at their defaults; a test that needs them sets them on the
// result.
gateway::RemoteHold hold(std::string file, std::string device, uint64_t since, bool live) {
  gateway::RemoteHold h;
  h.file = std::move(file);
  h.device = std::move(device);
  h.since = since;
  h.live = live;
  return h;
}

// Decodes a reply that should be one presence record and nothing more. A failed reply yields a
// default record after the expectation fails, so the error is never dereferenced and the test goes
// on.
wire::Presence pres(const wire::OpResult& reply) {
  EXPECT_TRUE(reply.ok()) << ServedDrive::error_of(reply);
  if (!reply.ok()) return {};
  wire::Body body(*reply);
  auto got = wire::read_presence(body);
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(body.left(), 0u);
  return got.ok() ? *got : wire::Presence{};
}

// Takes the index lock itself, so a caller must not already hold it. The item must have a public
// id.
std::string public_id_of(ServedDrive& served, int64_t id) {
  std::lock_guard<std::mutex> hold(*served.drive().index_lock);
  return served.ix().public_id(id).value().value();
}

class PresenceOfAFile : public ::testing::Test {
 protected:
  // Replaces the whole record as the worker would leave it, with t0 as the time of the answer;
  // both holds and an error may be given, as after a failure that follows a success.
  void answered(std::optional<std::vector<gateway::RemoteHold>> holds, std::optional<std::string> error = {}) {
    std::lock_guard<std::mutex> hold(served.drive().presence.lock);
    served.drive().presence.value = Presence{std::move(error), t0, std::move(holds), false};
  }
  // Asks as if `after` had passed since the answer, which makes the age exactly that long.
  wire::Presence ask(int64_t item, Clock::duration after) {
    wire::Request request;
    request.op = 42;
    const auto body = u64s({static_cast<uint64_t>(item)});
    request.body = body;
    return pres(presence_of(served.drive(), request, t0 + after));
  }

  ServedDrive served;
  Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1000);
  // Declaration order matters in these members: the file is made in the served drive, and its
  // public id is then read from the file's item.
  int64_t project = served.file(0, "cut.prproj");
  std::string key = public_id_of(served, project);
};

// The served drive starts out without a control plane, so no record has to be set up here. The
// second body has 7 bytes where a u64 item id needs 8.
TEST_F(PresenceOfAFile, ADriveWithoutAControlPlaneSaysPresenceIsOffAndAShortBodyIsRefused) {
  EXPECT_EQ(pres(served.ask(42, u64s({static_cast<uint64_t>(project)}))),
            (wire::Presence{0, 0, "presence is off: this drive has no control plane"}));
  EXPECT_EQ(ServedDrive::error_of(served.ask(42, wire::Bytes{0, 0, 0, 0, 0, 0, 0})), "short body");
}

// Each case changes what the record holds or how old it is, and the order of the checks shows in
// the replies: an error or an old answer hides holds that would otherwise be named.
TEST_F(PresenceOfAFile, TheEarliestLiveHoldOfAFreshAnswerWins) {
  const std::string other = public_id_of(served, served.file(0, "other.aep"));
  struct Case {
    const char* what;
    std::optional<std::vector<gateway::RemoteHold>> holds;
    std::optional<std::string> error;
    seconds age;
    wire::Presence want;
  };
  // Of the four holds, the one since 1 is on another file and the one since 10 is stale. That
  // leaves 2000 and 1000, so early-mac wins although it is listed after late-mac.
  const std::vector<gateway::RemoteHold> two_live = {hold(key, "late-mac", 2000, true), hold(key, "stale-mac", 10, false),
                                                     hold(key, "early-mac", 1000, true), hold(other, "x", 1, true)};
  // The first two cases differ by one second and sit on either side of kFresh, which counts
  // exactly 10 s as too old.
  const std::vector<Case> cases = {
      {"9 s old is still used", two_live, {}, seconds(9), {2, 1000, "early-mac"}},
      {"10 s old is not", two_live, {}, seconds(10), {0, 0, "the last answer is 10s old"}},
      {"a stale hold only, however old",
       std::vector{hold(key, "gone-mac", 1, false)},
       {},
       seconds(3),
       {0, 0, "a Mac that had it open has not been heard from for 24 s"}},
      {"holds of other files only",
       std::vector{hold(other, "x", 1, true)},
       {},
       seconds(0),
       {0, 0, "no other Mac reports a write handle on it, but the app can have a project open without one"}},
      {"no answer yet", std::nullopt, {}, seconds(0), {0, 0, "the control plane has not answered yet"}},
      {"a failed report", two_live, "this Mac has not signed in", seconds(1), {0, 0, "this Mac has not signed in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answered(c.holds, c.error);
    EXPECT_EQ(ask(project, c.age), c.want);
  }
}

// The record is fresh and has a live hold, so these refusals come from the item itself. The
// folder's name ends like a project's, the text file has the extension in the middle, and the last
// id has no entry in the index.
TEST_F(PresenceOfAFile, OnlyALiveProjectFileIsAnswered) {
  answered(std::vector{hold(key, "mac", 1, true)});
  const int64_t folder = served.folder("x.aep");
  const int64_t text = served.file(0, "notes.aep.txt");
  EXPECT_EQ(ask(folder, seconds(0)), (wire::Presence{0, 0, "presence covers project files only"}));
  EXPECT_EQ(ask(text, seconds(0)), (wire::Presence{0, 0, "presence covers project files only"}));
  EXPECT_EQ(ask(987654, seconds(0)), (wire::Presence{0, 0, "no such file"}));
}

// The fleet reply taken apart, with its rows comparable as whole values. The stale byte is the
// reverse of a hold's live flag.
struct Listed {
  uint8_t complete = 0;
  std::string note;
  struct Row {
    std::string label;
    uint64_t item = 0;
    uint8_t stale = 0, mine = 0;
    uint64_t since = 0;
    std::string person, device, path;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
};

// Reads the fields in the order open_elsewhere writes them; a field added or moved there must
// change here too. Bytes left after the last row fail the test.
Listed listed(const wire::OpResult& reply) {
  Listed out;
  EXPECT_TRUE(reply.ok()) << ServedDrive::error_of(reply);
  if (!reply.ok()) return out;
  wire::Body b(*reply);
  out.complete = b.u8().value();
  out.note = std::string(b.str().value());
  const uint32_t n = b.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    Listed::Row r;
    r.label = std::string(b.str().value());
    r.item = b.u64().value();
    r.stale = b.u8().value();
    r.mine = b.u8().value();
    r.since = b.u64().value();
    r.person = std::string(b.str().value());
    r.device = std::string(b.str().value());
    r.path = std::string(b.str().value());
    out.rows.push_back(std::move(r));
  }
  EXPECT_EQ(b.left(), 0u);
  return out;
}

TEST_F(PresenceOfAFile, EveryHeldFileOfAFreshDriveIsListedAndAnOldAnswerIsTheNote) {
  // Switched off, the drive is passed over: nothing is missing.
  Listed off = listed(served.ask(66));
  EXPECT_EQ(off.complete, 1);
  EXPECT_EQ(off.note, "");
  EXPECT_TRUE(off.rows.empty());

  // The machine's own hold is listed as well, marked by its mine byte, since the operation does
  // not filter it out. It is also the one hold with a person and a device name, so the other row
  // shows that missing ones arrive as empty text.
  gateway::RemoteHold own = hold(key, "this-mac", 70, true);
  own.mine = true;
  own.person = "Ana";
  own.device_name = "Ana's laptop";
  // Three holds go in and two rows come out: the last public id belongs to no item of this drive.
  // Rows keep the order of the holds, with the stale one first.
  answered(std::vector{hold(key, "gone-mac", 50, false), own, hold("ffffffffffffffffffffffffffffffff", "x", 1, true)});
  Listed fresh = listed(open_elsewhere(served.fleet(), t0 + seconds(9)));
  EXPECT_EQ(fresh.complete, 1);
  EXPECT_EQ(fresh.note, "");
  const auto item = static_cast<uint64_t>(project);
  EXPECT_EQ(fresh.rows, (std::vector<Listed::Row>{{"Studio", item, 1, 0, 50, "", "", "/cut.prproj"},
                                                  {"Studio", item, 0, 1, 70, "Ana", "Ana's laptop", "/cut.prproj"}}));

  // The same holds, now 12 s old: the rows go and the note says why, under the drive's label.
  Listed old = listed(open_elsewhere(served.fleet(), t0 + seconds(12)));
  EXPECT_EQ(old.complete, 0);
  EXPECT_EQ(old.note, "Studio: the last answer is 12s old");
  EXPECT_TRUE(old.rows.empty());
}

// The gateway stand-in, with a second device that holds files open.
class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Options options;
    options.db_path = dir.join("gateway.db");
    options.tokens = {"this-mac", "other-mac"};
    std::string why;
    gw = standin::Standin::start(options, &why);
    ASSERT_TRUE(gw) << why;
  }
  testing::TempDir dir;
  std::unique_ptr<standin::Standin> gw;
};

TEST_F(Reports, EachKindOfFailureSaysWhyPresenceIsUnknown) {
  // The first report makes other-mac the holder of one file since 77. The second, from this-mac
  // with nothing open, has to get that hold back with its device and time unchanged.
  ASSERT_TRUE(report(gw->base(), "other-mac", "d1", {{"0123456789abcdef0123456789abcdef", 77}}, {}).ok());
  auto answer = report(gw->base(), "this-mac", "d1", {}, {});
  ASSERT_TRUE(answer.ok()) << answer.error().sentence;
  ASSERT_EQ(answer->holds.size(), 1u);
  EXPECT_EQ(answer->holds[0].file, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(answer->holds[0].device, "other-mac");
  EXPECT_EQ(answer->holds[0].since, 77u);
  EXPECT_TRUE(answer->holds[0].live);

  struct Case {
    int status;
    const char* kind;
    const char* opening;
  };
  // Statuses 408 and 503 count as no answer, the same kind as a server that cannot be reached,
  // while 404, 429 and 401 each have a kind of their own. The status must also appear in the
  // sentence, so the person can see which one it was.
  for (const Case& c : std::vector<Case>{
           {408, "unreachable", "the control plane did not answer: "},
           {503, "unreachable", "the control plane did not answer: "},
           {404, "refused", "the control plane refused the report: "},
           {429, "throttled", "the control plane asked this Mac to report less often, so this poll has no answer: "},
           {401, "denied",
            "the control plane refused this Mac's session, so presence is unknown until the app signs in again: "}}) {
    SCOPED_TRACE(c.status);
    gw->set_fault("presence", standin::Fault{standin::Fault::Kind::Status, 1, "", "{}", c.status});
    auto failed = report(gw->base(), "this-mac", "d1", {}, {});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, c.kind);
    EXPECT_TRUE(failed.error().sentence.starts_with(c.opening)) << failed.error().sentence;
    EXPECT_NE(failed.error().sentence.find(std::to_string(c.status)), std::string::npos) << failed.error().sentence;
  }
  gw.reset();
  auto silent = report("http://127.0.0.1:1", "this-mac", "d1", {}, {});
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error().kind, "unreachable");
}

class Worker : public Reports {
 protected:
  void SetUp() override {
    Reports::SetUp();
    served.drive().gateway_url = gw->base();
    session().hand("org", "this-mac");
  }
  // A second opening of the served drive's index file, so the worker reads through its own
  // connection and sees the files a test adds through the served drive.
  index::Index own_index() { return index::Index::open(platform::join(served.root(), "index.sqlite")).value(); }
  size_t reports() { return gw->requests("presence").size(); }

  ServedDrive served;
};

TEST_F(Worker, AnIdleDriveReportsOnlyWhatChangedAndAFailureLeavesTheReasonAndTheCondition) {
  const int64_t project = served.file(0, "cut.prproj");
  served.file(0, "notes.txt");
  PresenceWorker worker(served.shared(), own_index());
  const Clock::time_point t0 = Clock::now();
  ASSERT_TRUE(worker.run(t0));
  EXPECT_EQ(reports(), 1u) << "nothing was reported before";
  {
    std::lock_guard<std::mutex> hold(served.drive().presence.lock);
    EXPECT_EQ(served.drive().presence.value.error, std::nullopt);
    EXPECT_EQ(served.drive().presence.value.answered_at, t0);
    EXPECT_TRUE(served.drive().presence.value.holds.has_value());
  }
  // No request time was set, so the drive counts as idle, and its empty file list equals the one
  // sent at t0: the run returns before sending.
  ASSERT_TRUE(worker.run(t0 + seconds(2)));
  EXPECT_EQ(reports(), 1u) << "no mount used the drive and nothing changed";

  served.opens->hold(project, opens::kOpenForWriting);
  ASSERT_TRUE(worker.run(t0 + seconds(3)));
  ASSERT_EQ(reports(), 2u);
  EXPECT_NE(gw->requests("presence").back().body.find(public_id_of(served, project)), std::string::npos)
      << gw->requests("presence").back().body;

  // The new hold is needed for the fault to be met at all: an idle drive with nothing changed
  // would send no report.
  served.opens->hold(served.file(0, "second.aep"), opens::kOpenForWriting);
  gw->set_fault("presence", standin::Fault{standin::Fault::Kind::Status, 1, "", "{}", 429});
  ASSERT_TRUE(worker.run(t0 + seconds(4)));
  ASSERT_NE(worker.conditions().find("presence"), nullptr);
  EXPECT_EQ(worker.conditions().find("presence")->state, "throttled");
  {
    std::lock_guard<std::mutex> hold(served.drive().presence.lock);
    ASSERT_TRUE(served.drive().presence.value.error.has_value());
    EXPECT_TRUE(served.drive().presence.value.error->starts_with("the control plane asked this Mac to report less often"));
  }
  // The failed report was the third request. It did not become the base for comparison, so
  // second.aep still counts as a change and a fourth goes out. That success removes the condition
  // and logs the recovery once.
  ASSERT_TRUE(worker.run(t0 + seconds(5)));
  EXPECT_EQ(reports(), 4u) << "a failed report is sent again";
  EXPECT_EQ(worker.conditions().find("presence"), nullptr);
  EXPECT_EQ(served.log.count("presence answers again"), 1u);
}

// Walks one kick through time: the run at t0 sets the base, a step at 400 ms is too early, and the
// step at 500 ms serves it.
TEST_F(Worker, AKickIsServedHalfASecondAfterTheLastRunAndNotBefore) {
  PresenceWorker worker(served.shared(), own_index());
  std::atomic<bool>& kick = served.drive().presence_nudge;
  const Clock::time_point t0 = Clock::now();
  using std::chrono::milliseconds;
  EXPECT_EQ(worker.next_step(t0), t0) << "the first step is due at once";
  ASSERT_TRUE(worker.step(t0));
  ASSERT_EQ(reports(), 1u);
  EXPECT_EQ(worker.next_step(t0 + milliseconds(100)), t0 + std::chrono::seconds(1))
      << "with no kick the thread sleeps until the next run, not the next 100 ms";
  served.opens->hold(served.file(0, "cut.prproj"), opens::kOpenForWriting);
  kick.store(true);
  // The step takes the kick and must put it back, or the drive would wait for the full second.
  ASSERT_TRUE(worker.step(t0 + milliseconds(400)));
  EXPECT_EQ(reports(), 1u);
  EXPECT_TRUE(kick.load()) << "a kick that came too early waits for its turn";
  EXPECT_EQ(worker.next_step(t0 + milliseconds(400)), t0 + milliseconds(500));
  // The due time, 500 ms, has already passed, so next_step gives the present time and not one in
  // the past.
  EXPECT_EQ(worker.next_step(t0 + milliseconds(700)), t0 + milliseconds(700)) << "a late wake runs at once";
  ASSERT_TRUE(worker.step(t0 + milliseconds(500)));
  EXPECT_EQ(reports(), 2u);
  EXPECT_FALSE(kick.load());
}

TEST_F(Worker, AFeedPositionAheadOfTheCursorWakesTheFeedWorker) {
  PresenceWorker worker(served.shared(), own_index());
  std::atomic<bool>& feed = served.drive().feed_kick;
  const Clock::time_point t0 = Clock::now();
  // Marks the drive as used by a mount at the given time. For the next 60 s each run then reports
  // even when nothing changed, which this test needs because the feed position arrives in the
  // reply.
  auto in_use = [&](Clock::time_point at) {
    std::lock_guard<std::mutex> hold(served.drive().last_request.lock);
    served.drive().last_request.value = at;
  };
  in_use(t0);
  ASSERT_TRUE(worker.run(t0));
  EXPECT_FALSE(feed.load()) << "a drive that never followed its feed has nothing to catch up";
  {
    std::lock_guard<std::mutex> hold(*served.drive().index_lock);
    // Gives the drive a position in its feed; without a cursor a reply's feed position is ignored,
    // as the first run showed.
    ASSERT_TRUE(adopt::set_cursor(served.ix().conn(), 1, 0).ok());
  }
  ASSERT_TRUE(worker.run(t0 + seconds(1)));
  EXPECT_EQ(reports(), 2u) << "a drive a mount uses reports every run";
  EXPECT_FALSE(feed.load()) << "the cursor is where the feed is";
  // Only the incarnation moves, which is enough to put the cursor behind.
  gw->set_incarnation(served.drive().id, 2);
  const uint64_t rings = served.drive().bell.rings();
  ASSERT_TRUE(worker.run(t0 + seconds(2)));
  EXPECT_TRUE(feed.load());
  EXPECT_GT(served.drive().bell.rings(), rings) << "the feed worker waits on the bell for its kick";
}

// The address set by the fixture is taken away again. With no earlier report to compare against,
// the run cannot stop as unchanged and gets as far as the address check, where false tells the
// thread loop to end.
TEST_F(Worker, WithoutAGatewayAddressTheWorkerEnds) {
  served.drive().gateway_url.reset();
  PresenceWorker worker(served.shared(), own_index());
  EXPECT_FALSE(worker.run(Clock::now()));
  EXPECT_EQ(served.log.count("Studio: PRESENCE OFF: PELK_GATEWAY_URL is unset, so other Macs' open projects show as "
                             "unknown"),
            1u);
  std::lock_guard<std::mutex> hold(served.drive().presence.lock);
  EXPECT_EQ(served.drive().presence.value.error, "presence is off: this Mac has no control plane");
}

}  // namespace
}  // namespace pelk::service::presence

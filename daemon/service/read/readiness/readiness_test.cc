// Operation 45 on a real drive, and the weighing of what is kept offline against the disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/read/readiness/readiness_op.h"
#include "daemon/service/read/readiness/stop_reasons.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/readiness/weighing.h"
#include "daemon/service/read/readiness/worker.h"
#include "daemon/service/testing/cold_blocks.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::readiness {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

constexpr uint8_t kReadiness = 45;
constexpr uint64_t GiB = uint64_t{1} << 30;

struct Reply {
  uint64_t files, ready, not_kept, incomplete, damaged, missing;
  uint8_t flags;
  uint64_t passes, since_pass, to_download, room, automatic;
  uint8_t weighing;
  uint16_t count;
  struct Entry {
    uint64_t id, bytes;
    std::string path;
  };
  std::vector<Entry> entries;
};

// Follows the wire order of the reply, so the pointer lists may not be reordered. The head read
// before the entries is 6 * 8 + 1 + 5 * 8 + 1 + 2 = 92 bytes, the value of kReadinessHead.
Reply read_reply(const wire::Bytes& body) {
  wire::Body in(body);
  Reply r{};
  for (uint64_t* v : {&r.files, &r.ready, &r.not_kept, &r.incomplete, &r.damaged, &r.missing}) *v = in.u64().value();
  r.flags = in.u8().value();
  for (uint64_t* v : {&r.passes, &r.since_pass, &r.to_download, &r.room, &r.automatic}) *v = in.u64().value();
  r.weighing = in.u8().value();
  r.count = in.u16().value();
  for (uint16_t i = 0; i < r.count; ++i) {
    Reply::Entry e;
    e.id = in.u64().value();
    e.bytes = in.u64().value();
    auto path = in.str();
    // A string that cannot be read becomes a marker instead of ending the test, so a path cut
    // inside a character shows up as a plain mismatch.
    e.path = path.ok() ? std::string(*path) : "(not utf-8)";
    r.entries.push_back(std::move(e));
  }
  // Bytes left after the counted entries mean the reply and this reader disagree about the fields,
  // which would otherwise go unnoticed.
  EXPECT_EQ(in.left(), 0u);
  return r;
}

TEST(Readiness, AnItemsFilesAreCountedAndOnlyAFolderWithFilesAllReadyIsComplete) {
  ServedDrive d;
  int64_t empty = d.folder(0, "Empty");
  int64_t kept = d.folder(0, "Kept");
  int64_t ready = d.file(kept, "ready.mov");
  int64_t loose = d.folder(0, "Loose");
  d.file(loose, "online.mov");
  // Loose and its file stay unpinned, which is what puts online.mov under not_kept instead of
  // ready.
  for (int64_t id : {kept, ready}) ASSERT_TRUE(d.ix().set_pinned(id, true).ok());

  struct Case {
    const char* what;
    int64_t id;
    uint64_t files, ready, not_kept;
    bool complete;
  };
  // An empty folder has 0 of 0 files ready and still must not carry kComplete: the flag needs at
  // least one file.
  for (const Case& c : {Case{"an empty folder", empty, 0, 0, 0, false},
                        Case{"a folder kept whole", kept, 1, 1, 0, true},
                        Case{"a folder not kept offline", loose, 1, 0, 1, false}}) {
    SCOPED_TRACE(c.what);
    auto r = d.ask(kReadiness, BodyOf().u64(static_cast<uint64_t>(c.id)));
    ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
    // With no shortfall entries the reply is the head alone.
    EXPECT_EQ(r->size(), kReadinessHead);
    Reply got = read_reply(*r);
    EXPECT_EQ(got.files, c.files);
    EXPECT_EQ(got.ready, c.ready);
    EXPECT_EQ(got.not_kept, c.not_kept);
    EXPECT_EQ((got.flags & kComplete) != 0, c.complete);
    EXPECT_EQ(got.since_pass, ~uint64_t{0});
    EXPECT_EQ(got.weighing, 0);
  }
  // The id is a u64, so the 4-byte body of the second ask is refused before an item is looked for.
  EXPECT_EQ(ServedDrive::error_of(d.ask(kReadiness, BodyOf().u64(424242))), "no item 424242");
  EXPECT_EQ(ServedDrive::error_of(d.ask(kReadiness, BodyOf().u32(1))), "short body");
}

TEST(Readiness, APinThatDoesNotFitIsListedWithItsPathOnceThePinsMoved) {
  ServedDrive d;
  int64_t shoot = d.folder(0, "Shoot");
  int64_t clip = d.file(shoot, "clip.mov");
  // The clip now owes 16,384 blocks of kColdBlockLen bytes. The test relies on that being more
  // than the room of the disk it runs on.
  testing::give_cold_blocks(d, clip, 16384);
  for (int64_t id : {shoot, clip}) ASSERT_TRUE(d.ix().set_pinned(id, true).ok());
  // Marks the weighing as owed, so the whole-drive ask below weighs first instead of reporting
  // what was stored before the pins were set.
  pins_moved(d.drive());

  auto r = d.ask(kReadiness, BodyOf().u64(kWholeDrive));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  Reply got = read_reply(*r);
  // The drive does hold a file: a whole-drive reply leaves the file counts at 0.
  EXPECT_EQ(got.files, 0u);
  EXPECT_EQ(got.to_download, 16384 * uint64_t{testing::kColdBlockLen});
  ASSERT_EQ(got.count, 1);
  // The clip is pinned too but gets no entry of its own, because it lies under Shoot and its bytes
  // are in that root's figure.
  EXPECT_EQ(got.entries[0].id, static_cast<uint64_t>(shoot));
  EXPECT_EQ(got.entries[0].bytes, got.to_download);
  EXPECT_EQ(got.entries[0].path, "/Shoot");
  // pins_check says this line when the stored shortfall was empty and the new one is not.
  EXPECT_NE(d.log.text().find("MB kept offline is still to download and this Mac's disk has"), std::string::npos);
}

TEST(Readiness, ALongPathIsCutWhereACharacterEnds) {
  ServedDrive d;
  // 65,534 bytes and then a two-byte character that would straddle the 65,535-byte limit.
  const std::string path = "/" + std::string(65533, 'a') + "\xC3\xA9";
  {
    // The braces release the lock before the ask, since operation 45 takes the same non-recursive
    // mutex.
    Sweep& sweep = sweep_of(d.drive());
    std::lock_guard<std::mutex> held(sweep.lock);
    // Planted straight into the record. pins_moved is left alone, so no weighing is owed that
    // would replace the entry before it is reported.
    sweep.shortfall = {{7, 100, path}};
  }
  auto r = d.ask(kReadiness, BodyOf().u64(kWholeDrive));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  Reply got = read_reply(*r);
  ASSERT_EQ(got.count, 1);
  // The whole path is 65,536 bytes. A cut at 65,535 would keep half of the last character, so it
  // falls back to 65,534.
  EXPECT_EQ(got.entries[0].path, path.substr(0, 65534));
}

// Neighbouring rows differ by a byte around the limit, which fixes the comparison as strict: equal
// amounts fit, with the margin taken off or not.
TEST(Weighing, ADriveThatWasShortMustFitWithAMarginBeforeItFitsAgain) {
  struct Case {
    uint64_t available, to_download;
    bool was_short, short_now;
  };
  for (const Case& c : {
           Case{100 * GiB, 100 * GiB, false, false},  // exactly fitting fits
           Case{100 * GiB, 100 * GiB + 1, false, true},
           Case{100 * GiB, 98 * GiB + 1, true, true},  // the margin is available / 50 = 2 GiB
           Case{100 * GiB, 98 * GiB, true, false},
           Case{10 * GiB, 9 * GiB + 1, true, true},  // below 50 GiB the margin is 1 GiB
           Case{10 * GiB, 9 * GiB, true, false},
           Case{GiB / 2, 1, true, true},  // the margin floors the available bytes at 0
       }) {
    EXPECT_EQ(falls_short(c.available, c.to_download, c.was_short), c.short_now)
        << c.available << " available, " << c.to_download << " to download, was short " << c.was_short;
  }
}

TEST(ReadinessWorker, ItemsThatLandedUnderAPinnedFolderArePinnedOnce) {
  ServedDrive d;
  int64_t shoot = d.folder(0, "Shoot");
  int64_t day = d.folder(shoot, "Day 1");
  int64_t inner = d.folder(day, "Cam A");
  ASSERT_TRUE(d.ix().set_pinned(shoot, true).ok());
  ASSERT_TRUE(d.ix().set_pinned(inner, true).ok());  // covered by the outer pin: walked once
  // Both files are made after the pins were set, so they start unpinned and are left for the
  // worker to find.
  int64_t clip = d.file(inner, "clip.mov");
  int64_t note = d.file(day, "notes.txt");

  extend_weigh_and_warm(d.drive().shared_from_this());
  // Day 1, clip.mov and notes.txt are the 3 items in the log line; Shoot and Cam A were pinned
  // already and are not counted.
  for (int64_t id : {day, clip, note}) {
    auto entry = d.ix().entry(id);
    ASSERT_TRUE(entry.ok() && *entry);
    EXPECT_TRUE((*entry)->pinned) << id;
  }
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: readiness: 3 item(s) landed under a pinned folder and are now pinned"),
            1u)
      << d.log.text();
  // The second run finds nothing unpinned, so extend returns 0 and the line is not said again.
  extend_weigh_and_warm(d.drive().shared_from_this());
  EXPECT_EQ(d.log.count("landed under a pinned folder"), 1u);
}

// What a connection is asked, but where it stands, while it is watched.
class Asked {
 public:
  // The trace is given the address of texts_, so the object must stay where it was made while it
  // watches, and the connection must outlive it. A connection has one trace at a time: this
  // replaces an earlier one.
  explicit Asked(index::Index& ix) : db_(ix.conn().raw()) {
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* texts, void* stmt, void*) {
          // Copied, because the text belongs to the statement and goes when the statement is
          // finalized.
          const std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
          if (!text.starts_with("PRAGMA")) static_cast<std::vector<std::string>*>(texts)->push_back(text);
          return 0;
        },
        &texts_);
  }
  // An empty mask and a null callback switch the trace off before texts_ is destroyed.
  ~Asked() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  sqlite3* db_;
  std::vector<std::string> texts_;
};

// A drive at rest: once a round has weighed what is kept offline, the weighings of the rounds after
// it ask the connection they count on only where it stands, and a file pinned then (a commit of
// another connection) is counted at the next round.
TEST(ReadinessWorker, RoundsAtRestWeighWithoutCountingUntilTheIndexMoves) {
  ServedDrive d;
  const int64_t clip = d.commit("clip.mov", std::string(1000, 'x'));
  ASSERT_NE(d.drive().keeps.index, nullptr);
  index::Index& counted_on = *d.drive().keeps.index;
  Clock::time_point at = Clock::now();
  // Reads `at` by reference, so the test moves time by hand and no round has to wait.
  const verify::Now now = [&] { return at; };
  Rounds rounds;
  rounds.probe.due = at;
  (void)round(d.shared(), rounds, now);
  auto pinned = [&] {
    std::lock_guard<std::mutex> held(d.drive().cache->mu);
    return d.drive().cache->pinned;
  };
  ASSERT_EQ(pinned(), 0u);

  std::vector<std::string> asked;
  {
    Asked watch(counted_on);  // the rounds are the connection's only user here
    for (int i = 0; i < 3; ++i) {
      // 30 seconds is the extension interval of round(). With a smaller step the weighing would be
      // skipped and an empty list would prove nothing.
      at += std::chrono::seconds(30);
      (void)round(d.shared(), rounds, now);
    }
    asked = watch.texts();
  }
  // The message is evaluated only on failure, when the list has a first element.
  EXPECT_TRUE(asked.empty()) << "a weighing at rest asked: " << asked.front();

  // pins_moved is not called, so the moved change stamp alone has to make the next weighing count
  // again.
  ASSERT_TRUE(d.ix().set_pinned(clip, true).ok());
  at += std::chrono::seconds(30);
  (void)round(d.shared(), rounds, now);
  EXPECT_EQ(pinned(), 1000u) << "the pin made at rest is counted at the next round";
}

TEST(RetryOwed, AStoreTurnedOnlineOwesStoppedPinsARetry) {
  ServedDrive d;
  // The room moves with the test disk's free space: a room last seen as all ones cannot have grown.
  const uint64_t most = ~uint64_t{0};
  using reach::ReachState;
  struct Case {
    const char* what;
    ReachState state;
    std::optional<ReachState> last_state;
    std::optional<uint64_t> last_room;
    bool owed;
  };
  for (const Case& c : {
           // An unset last_state compares unequal to Online, so the first look at an online store
           // already owes a retry.
           Case{"online, never looked", ReachState::Online, std::nullopt, std::nullopt, true},
           Case{"online, last seen unreachable", ReachState::Online, ReachState::Unreachable, most, true},
           Case{"online, last seen online, room no larger", ReachState::Online, ReachState::Online, most, false},
           Case{"unreachable, room no larger", ReachState::Unreachable, ReachState::Online, most, false},
       }) {
    SCOPED_TRACE(c.what);
    {
      // Released before the call below, as retry_owed takes the sweep lock itself.
      Sweep& sweep = sweep_of(d.drive());
      std::lock_guard<std::mutex> held(sweep.lock);
      sweep.last_state = c.last_state;
      sweep.last_room = c.last_room;
    }
    EXPECT_EQ(retry_owed(d.drive(), c.state).value(), c.owed);
    Sweep& sweep = sweep_of(d.drive());
    std::lock_guard<std::mutex> held(sweep.lock);
    EXPECT_EQ(sweep.last_state, c.last_state);  // asking changes nothing
  }
}

TEST(StopReasons, AStoppedPinsWayOutFollowsItsReasonTheRoomAndTheStore) {
  ServedDrive d;
  int64_t big = d.file(0, "big.mov");
  testing::give_cold_blocks(d, big, 16384);
  // Has no cold blocks, so a failure for lack of room no longer holds for it, while big.mov still
  // does not fit.
  int64_t small = d.file(0, "small.mov");
  using reach::ReachState;
  struct Case {
    const char* what;
    int64_t id;
    std::string reason;
    ReachState state;
    uint8_t stop;
  };
  // The text picks the branch: of() asks about space only for a reason that lacked_room
  // recognises, and the last two cases go by the store's state.
  const std::string room_failure = "no room: needs 1 bytes more than this Mac's disk has after its safety margin";
  for (const Case& c : {
           Case{"room still short", big, room_failure, ReachState::Online, 3},
           Case{"room fits again, store unknown", small, room_failure, ReachState::Unknown, 1},
           Case{"room fits again, no credential", small, room_failure, ReachState::Unconfigured, 2},
           Case{"store refused", small, "access denied", ReachState::Denied, 2},
           Case{"store unreachable", small, "connection refused", ReachState::Unreachable, 1},
       }) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, because it keeps the first room and retry answers for its whole
    // life.
    StopReasons stops(d.drive(), c.state);
    EXPECT_EQ(stops.of(c.id, c.reason).value(), c.stop);
  }
}

}  // namespace
}  // namespace pelk::readiness

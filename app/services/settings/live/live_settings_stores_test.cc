// The live stores over scripted daemon replies byte by byte: the daemon's words as a person reads
// them, the names in sentences, a drive's store status with its time estimate on the test's clock,
// the one-second watch on waits the test moves, the actions' sentences and log lines, and work
// that answers nothing once the stores have gone.
#include "app/services/settings/live/live_settings_stores.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "app/models/testing/manual_waits.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::views {
namespace {

using namespace std::chrono_literals;
using models::MoveState;
namespace Move = models::Move;
using Time = std::chrono::system_clock::time_point;
// Decimal gigabytes, so 8 * GB shows up as 8000000000 in the log line that the check test matches.
constexpr uint64_t GB = 1'000'000'000;

// The tests that wait for an answer call this first, because replies reach the stores through Qt's
// event loop.
QCoreApplication& app() { return account::testing::guiApp(); }

// Turns the event loop while it waits. Blocking the test thread instead would keep a reply from
// ever being delivered, since it comes back on this same thread.
bool until(const std::function<bool()>& done) { return account::testing::spinUntil(done); }

// Replies the test lines up, one per request in order, each sent request kept; a held reply waits
// until the test lets it go.
class Scripted final : public DaemonRequesting {
 public:
  // What went out, copied from the payload view so that it outlasts the request that carried it.
  struct Sent {
    DaemonOp op;
    Bytes body;
  };
  // Runs on a worker thread while the test thread lines up replies and reads what was sent, so all
  // of it happens under the lock. The request is recorded before the hold is looked at, which lets
  // waitSent see a request that is still held.
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    std::unique_lock<std::mutex> g(lock_);
    sent_.push_back({op, Bytes(payload.begin(), payload.end())});
    changed_.notify_all();
    // The wait gives up the lock, so the test can still add replies, read the sent list and lift
    // the hold while a request sits here.
    changed_.wait(g, [&] { return !held_; });
    // With nothing lined up the request fails at once rather than hanging, and the stores treat it
    // as a daemon that did not answer.
    if (replies_.empty()) return Err(DaemonError{DaemonError::shortRead});
    auto reply = replies_.front();
    replies_.pop_front();
    return reply;
  }
  // Wakes nobody, because a request does not wait for a reply to be added: line the reply up
  // before the action that asks for it, or while requests are held.
  void reply(Result<Bytes, DaemonError> r) {
    std::lock_guard<std::mutex> g(lock_);
    replies_.push_back(std::move(r));
  }
  // Must be lifted before the stores are destroyed with a request out: their destructor waits for
  // that request.
  void hold(bool held) {
    std::lock_guard<std::mutex> g(lock_);
    held_ = held;
    changed_.notify_all();
  }
  // Blocks without turning the event loop, so no reply is delivered to the stores in the meantime.
  // It has no time limit: a count that is never reached hangs the test.
  void waitSent(size_t count) const {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [&] { return sent_.size() >= count; });
  }
  // A copy taken under the lock, so a caller can walk it while a worker thread appends.
  std::vector<Sent> sent() const {
    std::lock_guard<std::mutex> g(lock_);
    return sent_;
  }

 private:
  // Mutable because request() is const in the interface, yet has to record what was sent and use
  // up a reply.
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  mutable std::deque<Result<Bytes, DaemonError>> replies_;
  mutable std::vector<Sent> sent_;
  bool held_ = false;
};

void text(Bytes& out, const std::string& t) { appendWireString(t, out); }
// Most significant byte first: 258 becomes six zero bytes, then 1, then 2.
void u64(Bytes& out, uint64_t v) {
  for (int i = 7; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A store status reply with one member for each field the tests vary. As it stands it tells of a
// move running to Back with 0 of 10 GB over and a source with neither name nor path; a test
// changes what it needs and calls bytes().
struct StatusBytes {
  uint8_t place = 1, flags = 0;
  std::string disk = "Back";
  uint8_t moving = 1, pause = 0;
  uint64_t figure = 0;
  std::string from = "", fromPath = "", toPath = "/mnt/Back";
  uint64_t moved = 0, toMove = 10 * GB;
  // The order of the appends is the wire order, so a field moved here shifts all that follow it.
  // The fields no test varies are written as zeros and empty strings. With the defaults the reply
  // is 72 bytes long: 31 before the moving byte and 41 from it to the end.
  Bytes bytes() const {
    Bytes b{place, flags, 0};
    text(b, disk);
    text(b, "");
    text(b, "");
    text(b, "");
    u64(b, 0);
    u64(b, 0);
    b.push_back(moving);
    b.push_back(pause);
    u64(b, figure);
    text(b, from);
    text(b, fromPath);
    text(b, toPath);
    u64(b, moved);
    u64(b, toMove);
    return b;
  }
};

// The answer to a move request. A first byte of 0 is the go-ahead, after which the stores show the
// move or the cancel as under way; 1 is a refusal, with the reason and what to do about it in the
// two strings.
Bytes movedBytes(uint8_t started, const std::string& why = "", const std::string& action = "") {
  Bytes b{started};
  text(b, why);
  text(b, action);
  return b;
}

// The surroundings of one LiveStores, all under the test's control. The pieces point back into the
// rig, so it has to outlive the stores built from it; the tests declare it first for that reason.
// One scripted daemon stands behind every socket, so its sent list holds the requests of all
// drives in order.
struct Rig {
  std::shared_ptr<Scripted> daemon = std::make_shared<Scripted>();
  models::testing::ManualWaits waits;
  // Moves when a test adds to it and not otherwise: advancing the waits fires the watch but leaves
  // this clock where it was.
  Time now = Time(std::chrono::seconds(1'800'000'000));
  std::vector<StoreDrive> drives{{"d-photos", "Photos", "/run/pelk/drive-a.sock"}};
  LocalDisks::Listing disks{{DiskChoice{"Home", 50 * GB, true, true, 100 * GB, "/"},
                             DiskChoice{"Back", 40 * GB, false, true, 80 * GB, "/mnt/Back"}},
                            DiskChoice{"Home", 50 * GB, true, true, 100 * GB, "/"},
                            false};
  // None stands for a cache model that has not been read yet.
  std::optional<std::map<std::string, models::DriveSpace>> perDrive;
  std::optional<uint64_t> free;
  int cacheRefreshes = 0, deviceRefreshes = 0;
  std::vector<std::string> sockets;

  // The callbacks read the rig's members at the time of the call, so a test can change the drives,
  // the disks or the clock after the stores were built. The free space is the same whatever path
  // is asked about.
  LiveStorePieces pieces() {
    LiveStorePieces p;
    p.drives = [this] { return drives; };
    p.client = [this](const std::string& socket) {
      sockets.push_back(socket);
      return daemon;
    };
    p.disks = [this] { return disks; };
    p.perDrive = [this] { return perDrive; };
    p.freeBytes = [this](const std::string&) { return free; };
    p.homeVolume = [] { return std::string("Start-up disk"); };
    p.refreshCache = [this] { ++cacheRefreshes; };
    p.refreshDeviceState = [this] { ++deviceRefreshes; };
    p.now = [this] { return now; };
    p.waits = waits.factory();
    return p;
  }
};

// Collects the outcomes of an action. The callback keeps a pointer to this object, so it must stay
// alive until the answer has come, which is why the tests wait on it before it leaves scope.
struct Answers {
  std::vector<SettingsOutcome> got;
  LiveStores::Answer answer() {
    return [this](const SettingsOutcome& o) { got.push_back(o); };
  }
  bool waitFor(size_t n) {
    return until([&] { return got.size() >= n; });
  }
};

// Just a daemonError carries words meant for a person; the other kinds give the fixed sentence,
// even the stale one that has a text. Rewording goes by whole words and exact case: "Mac" becomes
// "device" while "Macs" and "MacBooks" stay, and "PELK Drive" changes while "Pelk Drive" does not.
// The bracketed tail with the op and its class is cut off.
TEST(LiveStores, DaemonTextRewordsTheDaemonsRefusalsOnly) {
  const struct {
    DaemonError error;
    const char* shown;
  } cases[] = {
      {{DaemonError::daemonError, "this Mac's disk is full"}, "this device\u2019s disk is full"},
      {{DaemonError::daemonError, "another Mac's saves wait on PELK Drive"},
       "another device\u2019s saves wait on PELK DRIVE"},
      {{DaemonError::daemonError, "Macs and MacBooks stay; Pelk Drive too"}, "Macs and MacBooks stay; Pelk Drive too"},
      {{DaemonError::daemonError, "no drive [op 0123456789ab, class busy]"}, "no drive"},
      {{DaemonError::notConnected}, "PELK DRIVE didn\u2019t answer."},
      {{DaemonError::shortRead}, "PELK DRIVE didn\u2019t answer."},
      {{DaemonError::replyTooLarge, "", false, 1u << 30}, "PELK DRIVE didn\u2019t answer."},
      {{DaemonError::stale, "this Mac"}, "PELK DRIVE didn\u2019t answer."},
  };
  for (const auto& c : cases) EXPECT_EQ(LiveStores::daemonText(c.error), c.shown) << c.error.description();
}

// Checks which name wins when several sources have one: the listing before the home volume's name,
// and the listing's label before the name the daemon gives.
TEST(LiveStores, NamesInSentences) {
  app();
  Rig rig;
  LiveStores stores(rig.pieces());
  EXPECT_EQ(stores.driveName("d-photos"), "Photos");
  EXPECT_EQ(stores.driveName("d-gone"), "this drive");
  EXPECT_EQ(stores.homeDiskName(), "Home");
  // No status has been read at this point, so the store is taken to be on this device's own disk.
  EXPECT_EQ(stores.storeDiskName("d-photos"), "Home");
  // The listing is asked for again on the next call, so the name falls back to the home volume's
  // without a refresh.
  rig.disks.current.reset();
  EXPECT_EQ(stores.homeDiskName(), "Start-up disk");
  // The store's own disk is the away record's unless it is on this device.
  const struct {
    uint8_t place;
    const char* disk;
  } places[] = {{0, "Start-up disk"}, {1, "Back"}, {2, "Back"}, {3, "Back"}, {4, "Back"}};
  // The reply says "Back" in every round; place 0 alone makes the stores ignore it and name this
  // device's own disk.
  for (const auto& c : places) {
    StatusBytes s;
    s.place = c.place;
    s.moving = 0;
    rig.daemon->reply(s.bytes());
    bool done = false;
    stores.refreshStore("d-photos", [&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(stores.storeDiskName("d-photos"), c.disk) << int(c.place);
  }
  // The daemon names a disk by its mount point; a labelled one keeps its label in the sentences.
  rig.disks.eligible.push_back(DiskChoice{"Field Notes", 90 * GB, false, true, 100 * GB, "/mnt/notes"});
  StatusBytes labelled;
  // The match goes by the mount point: "notes" is the last part of /mnt/notes, and the listing
  // calls that disk Field Notes.
  labelled.disk = "notes";
  rig.daemon->reply(labelled.bytes());
  bool done = false;
  stores.refreshStore("d-photos", [&] { done = true; });
  ASSERT_TRUE(until([&] { return done; }));
  EXPECT_EQ(stores.storeDiskName("d-photos"), "Field Notes");
  EXPECT_EQ(rig.sockets.front(), "/run/pelk/drive-a.sock");
}

// The time left is the bytes still to come, times the time since the first sighting, divided by
// the bytes that came over since then, rounded up to whole minutes. The function is static and is
// handed its clock, so this test needs neither a rig nor the event loop.
TEST(LiveStores, TheEstimate) {
  const Time t0 = Time(std::chrono::seconds(1'800'000'000));
  // Fills in just what tells the estimate how far the move is.
  auto status = [](uint64_t moved, uint64_t toMove) {
    StoreWire::Status s;
    s.moving = true;
    s.moved = moved;
    s.toMove = toMove;
    return s;
  };
  // Rounding up, traced: 9 GB in 600 s leaves 1 GB, which takes about 67 s and so counts as 2
  // minutes. The longest estimate is still given: 60 bytes in 60 s with 525600 * 60 bytes left is
  // exactly 525600 minutes, and one minute more gives none. The first four rows would otherwise
  // have no base, divide by zero or show a move with nothing left as unfinished.
  const struct {
    const char* name;
    std::optional<LiveStores::Seen> first;
    StoreWire::Status status;
    Time now;
    std::optional<int> minutes;
  } cases[] = {
      {"no base", std::nullopt, status(5 * GB, 10 * GB), t0 + 60s, std::nullopt},
      {"nothing moved since", LiveStores::Seen{t0, 5 * GB}, status(5 * GB, 10 * GB), t0 + 60s, std::nullopt},
      {"all moved", LiveStores::Seen{t0, 1 * GB}, status(10 * GB, 10 * GB), t0 + 60s, std::nullopt},
      {"past the total", LiveStores::Seen{t0, 1 * GB}, status(11 * GB, 10 * GB), t0 + 60s, std::nullopt},
      // 1 GB a minute with 5 GB to go.
      {"steady", LiveStores::Seen{t0, 4 * GB}, status(5 * GB, 10 * GB), t0 + 60s, 5},
      {"a part of a minute is a minute", LiveStores::Seen{t0, 0}, status(9 * GB, 10 * GB), t0 + 600s, 2},
      {"quick is at least one", LiveStores::Seen{t0, 0}, status(9 * GB, 10 * GB), t0 + 1s, 1},
      // Under 1 ms counts as 1 ms: 1 byte a ms leaves 1e6 s for 1 GB, 16,667 minutes.
      {"no time passed", LiveStores::Seen{t0, 0}, status(1, 1 * GB + 1), t0, 16667},
      {"backwards clock", LiveStores::Seen{t0, 0}, status(1, 1 * GB + 1), t0 - 5s, 16667},
      // A byte a second over 10 TB is millions of years: no estimate rather than an undefined one.
      {"a crawl", LiveStores::Seen{t0, 0}, status(1000, 10'000 * GB), t0 + 1000s, std::nullopt},
      {"just within a year", LiveStores::Seen{t0, 0}, status(60, 60 + 525600 * 60), t0 + 60s, 525600},
      {"just past a year", LiveStores::Seen{t0, 0}, status(60, 60 + 525601 * 60), t0 + 60s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LiveStores::minutesLeft(c.first, c.status, c.now), c.minutes) << c.name;
}

// Follows one move from first sighting to end. The rig's clock feeds the estimate and the manual
// waits drive the watch, so the two are moved separately.
TEST(LiveStores, AStatusWithItsEstimateOnTheTestClock) {
  app();
  Rig rig;
  LiveStores stores(rig.pieces());
  StatusBytes s;
  s.moved = 1 * GB;
  rig.daemon->reply(s.bytes());
  bool done = false;
  stores.refreshStore("d-photos", [&] { done = true; });
  ASSERT_TRUE(until([&] { return done; }));
  EXPECT_EQ(stores.servesMoves(), std::optional<bool>(true));
  ASSERT_TRUE(stores.stores().contains("d-photos"));
  // The base is what had already come over when the move was first seen, not zero. Counting from
  // zero would credit that 1 GB to a time nobody measured.
  EXPECT_EQ(stores.firstSeen().at("d-photos").moved, 1 * GB);
  // First sighting: no estimate yet.
  EXPECT_EQ(stores.moves().at("d-photos"), MoveState(Move::Moving{"Back", 1 * GB, 10 * GB, std::nullopt, std::nullopt, std::nullopt}));
  // The test never called watch: a status that reports a running move starts the watch by itself.
  EXPECT_TRUE(stores.watching("d-photos"));
  // A minute later 1 GB more came over: 8 GB left at 1 GB a minute.
  rig.now += 60s;
  // 1 GB came over in the 60 s since the base, and 8 of the 10 GB are left, hence the 8 minutes
  // expected below.
  s.moved = 2 * GB;
  rig.daemon->reply(s.bytes());
  // Fires the watch's one-second wait, which sends a single request although the clock above
  // jumped a whole minute.
  rig.waits.advance(1s);
  // Both halves are needed: the request counts as sent while the worker still has it, and the move
  // changes later, once the reply has been applied on this thread.
  ASSERT_TRUE(until([&] { return rig.daemon->sent().size() == 2 && std::get<Move::Moving>(stores.moves().at("d-photos")).done == 2 * GB; }));
  EXPECT_EQ(std::get<Move::Moving>(stores.moves().at("d-photos")).minutesLeft, 8);
  // The base stays at the first sighting, so the speed is an average over the whole time watched
  // and not over the last second.
  EXPECT_EQ(stores.firstSeen().at("d-photos").moved, 1 * GB);
  // The move ends: done, the base gone, the watch over with the cache and the device read again.
  s.moving = 0;
  s.moved = 10 * GB;
  rig.daemon->reply(s.bytes());
  rig.waits.advance(1s);
  ASSERT_TRUE(until([&] { return !stores.watching("d-photos"); }));
  EXPECT_EQ(stores.moves().at("d-photos"), MoveState(Move::Done{"Back"}));
  EXPECT_FALSE(stores.firstSeen().contains("d-photos"));
  // Still 1 after several status reads: these run when the watch ends, not on each of its steps.
  EXPECT_EQ(rig.cacheRefreshes, 1);
  EXPECT_EQ(rig.deviceRefreshes, 1);
  for (const auto& sent : rig.daemon->sent()) {
    EXPECT_EQ(sent.op, DaemonOp::storeStatus);
    EXPECT_EQ(sent.body, wireString("d-photos"));
  }
}

// A reply that cannot be read says nothing about whether the daemon knows the request, so
// servesMoves stays none rather than turning false. The caller's callback runs all the same.
TEST(LiveStores, RepliesThatDoNotDecodeChangeNothingButTheLog) {
  app();
  StatusBytes good;
  good.moving = 0;
  Bytes moving3 = good.bytes(), pause8 = good.bytes(), cut = good.bytes();
  // Counted back from the end: moving, pause, figure, the two-byte lengths of two empty strings,
  // the length and nine letters of /mnt/Back, then the two totals. That is 41 bytes, so the moving
  // byte is at 72 - 41 = 31. Changing the default strings or the layout in StatusBytes means
  // changing this sum.
  const size_t movingAt = moving3.size() - (1 + 1 + 8 + 2 + 2 + 2 + 9 + 8 + 8);
  // One past the highest value the decoder takes; 2 is still accepted, as the end of this test
  // shows.
  moving3[movingAt] = 3;
  pause8[movingAt + 1] = 8;
  // Leaves the last total with five of its eight bytes.
  cut.resize(cut.size() - 3);
  const struct {
    const char* name;
    Bytes reply;
  } cases[] = {{"moving 3", moving3}, {"pause 8", pause8}, {"cut", cut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig and new stores per case, so the empty maps below cannot be hidden by what an
    // earlier case left.
    Rig rig;
    LiveStores stores(rig.pieces());
    desktop::testing::LogCapture log;
    rig.daemon->reply(c.reply);
    bool done = false;
    stores.refreshStore("d-photos", [&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_FALSE(stores.servesMoves().has_value());
    EXPECT_TRUE(stores.stores().empty());
    EXPECT_TRUE(stores.moves().empty());
    EXPECT_EQ(log.matching("where Photos keeps its files could not be read: a reply of " +
                           std::to_string(c.reply.size()) + " bytes that does not parse")
                  .size(),
              1u);
    EXPECT_EQ(log.lines().size(), 1u);
  }
  // The good one decodes, with its moving byte 2 read as a move running.
  Rig rig;
  LiveStores stores(rig.pieces());
  Bytes two = good.bytes();
  two[movingAt] = 2;
  rig.daemon->reply(two);
  bool done = false;
  stores.refreshStore("d-photos", [&] { done = true; });
  ASSERT_TRUE(until([&] { return done; }));
  EXPECT_TRUE(stores.stores().at("d-photos").moving);
}

// The refusal of an unknown opcode is the one failure that turns servesMoves to false. It is
// logged the first time and not again, since a daemon is asked over and over until it updates.
TEST(LiveStores, ADaemonThatPredatesTheStatusIsToldOnce) {
  app();
  Rig rig;
  LiveStores stores(rig.pieces());
  desktop::testing::LogCapture log;
  for (int i = 0; i < 2; ++i) {
    rig.daemon->reply(Err(DaemonError{DaemonError::daemonError, "unknown opcode 0x33"}));
    bool done = false;
    stores.refreshStore("d-photos", [&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(stores.servesMoves(), std::optional<bool>(false));
  }
  EXPECT_EQ(log.matching("the running engine predates OP_STORE_STATUS: moving a drive is drawn Coming soon until it "
                         "updates")
                .size(),
            1u);
  EXPECT_TRUE(stores.stores().empty());
  // Another failure keeps what is known and names the drive; an unlisted one is "this drive",
  // asked of no socket.
  rig.daemon->reply(Err(DaemonError{DaemonError::daemonError, "busy"}));
  int done = 0;
  stores.refreshStore("d-photos", [&] { ++done; });
  // This drive is not in the rig's list, so the request fails before any client is used.
  stores.refreshStore("d-gone", [&] { ++done; });
  ASSERT_TRUE(until([&] { return done == 2; }));
  // The "busy" answer does not set this back to none or to true: what was learned about the daemon
  // stands until a status is read.
  EXPECT_EQ(stores.servesMoves(), std::optional<bool>(false));
  EXPECT_EQ(log.matching("where Photos keeps its files could not be read: daemonError(\"busy\")").size(), 1u);
  EXPECT_EQ(log.matching("where this drive keeps its files could not be read: notConnected").size(), 1u);
  // Two from the loop and the "busy" one; the unlisted drive added none.
  EXPECT_EQ(rig.daemon->sent().size(), 3u);
}

// A second loop for the same drive would double its requests, and a loop that outlived its drive
// would log a failure each second.
TEST(LiveStores, TwoWatchesMakeOneLoopAndADriveThatLeftEndsIt) {
  app();
  Rig rig;
  LiveStores stores(rig.pieces());
  StatusBytes s;
  s.moved = 1 * GB;
  rig.daemon->reply(s.bytes());
  bool done = false;
  stores.refreshStore("d-photos", [&] { done = true; });
  ASSERT_TRUE(until([&] { return done; }));
  stores.watch("d-photos");
  stores.watch("d-photos");
  // The first status had already started the watch, so both calls find it running and add nothing.
  EXPECT_EQ(rig.waits.running().size(), 1u);
  desktop::testing::LogCapture log;
  // From here the watch's next step finds the drive unlisted, and that ends it, unlike a daemon
  // that merely fails to answer.
  rig.drives.clear();
  // The first second ends the watch; the other two would bring out a step that had been set going
  // again.
  for (int second = 0; second < 3; ++second) {
    rig.waits.advance(1s);
    QCoreApplication::processEvents();
    until([&] { return !stores.watching("d-photos"); });
  }
  EXPECT_FALSE(stores.watching("d-photos"));
  EXPECT_TRUE(rig.waits.running().empty());
  // The failed read and the end of the watch share one line. The name in it is "this drive",
  // because the list no longer has one to give.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.matching("where this drive keeps its files could not be read: notConnected; its move is watched no "
                         "more")
                .size(),
            1u);
  EXPECT_EQ(rig.daemon->sent().size(), 1u);
}

// A move to this device's own disk is judged from figures the app already has, without asking the
// daemon. So are a choice of the disk already in use and a disk that cannot be found.
TEST(LiveStores, CheckingDisksDecidedHere) {
  app();
  Rig rig;
  // The choice below says "/" while the listing has the disk at /home. Both stand for this
  // device's own disk, so the move later goes with an empty path.
  rig.disks.current->path = "/home";
  // The two figures play different parts: 10 GB is the room asked for before a move, and 7 GB is
  // what a ready check says will be moved.
  rig.perDrive = std::map<std::string, models::DriveSpace>{{"d-photos", {"d-photos", 7 * GB, 10 * GB}}};
  // The store is on the attached disk, idle.
  StatusBytes s;
  s.moving = 0;
  rig.daemon->reply(s.bytes());
  LiveStores stores(rig.pieces());
  bool done = false;
  stores.refreshStore("d-photos", [&] { done = true; });
  ASSERT_TRUE(until([&] { return done; }));
  // One byte free by its own account, so the case that falls back to this figure cannot be
  // mistaken for the others.
  const DiskChoice home{"Home", 1, true, true, 100 * GB, "/"};
  // 8 GB would hold the 7 GB to be moved but not the 10 GB asked for, so it is refused. 30 GB
  // passes.
  const struct {
    const char* name;
    std::optional<uint64_t> free;
    MoveState state;
  } cases[] = {
      {"8 GB free", 8 * GB, Move::NotEnoughSpace{"Home", 10 * GB, 8 * GB}},
      {"room", 30 * GB, Move::Ready{"Home", 7 * GB, ""}},
      // The current disk unread: the choice's own figure.
      {"unread", std::nullopt, Move::NotEnoughSpace{"Home", 10 * GB, 1}},
  };
  for (const auto& c : cases) {
    rig.free = c.free;
    Answers a;
    stores.checkMove("d-photos", home, a.answer());
    ASSERT_TRUE(a.waitFor(1));
    // The outcome is the same for a refusal and for a ready disk: what the check found is read
    // from moves().
    EXPECT_EQ(a.got[0], SettingsOutcome::started(""));
    EXPECT_EQ(stores.moves().at("d-photos"), c.state) << c.name;
  }
  // Ready on this device's own disk: the move goes with an empty path.
  rig.free = 30 * GB;
  Answers check, move;
  // Needed again, because the last case of the loop left a refusal and a move is sent on the
  // strength of a ready check.
  stores.checkMove("d-photos", home, check.answer());
  ASSERT_TRUE(check.waitFor(1));
  rig.daemon->reply(movedBytes(1, "this Mac's disk won't do", "Pick another."));
  desktop::testing::LogCapture log;
  stores.moveStore("d-photos", home, move.answer());
  ASSERT_TRUE(move.waitFor(1));
  EXPECT_EQ(rig.daemon->sent().back().op, DaemonOp::storeMove);
  EXPECT_EQ(rig.daemon->sent().back().body, StoreWire::moveRequest("d-photos", "", false));
  // The reason and the advice are joined with a space and reworded for the person. The second name
  // is the disk the files stay on.
  EXPECT_EQ(stores.moves().at("d-photos"),
            MoveState(Move::Failed{"this device\u2019s disk won\u2019t do Pick another.", "Back"}));
  // The log keeps the daemon's own words, so this line still has "Mac" in it.
  EXPECT_EQ(log.matching("moving Photos was refused: this Mac's disk won't do").size(), 1u);
  // The disk the drive is on while no move runs: nothing asked, the entry gone.
  const size_t asked = rig.daemon->sent().size();
  Answers same;
  stores.checkMove("d-photos", DiskChoice{"Back", 1, false, true, std::nullopt, "/mnt/Back"}, same.answer());
  ASSERT_TRUE(same.waitFor(1));
  // An answer of its own rather than a check: the entry the refused move left is dropped as well.
  EXPECT_EQ(same.got[0], SettingsOutcome::done("Photos already keeps its files on Back."));
  EXPECT_FALSE(stores.moves().contains("d-photos"));
  // A disk without a path and not offered: nothing changes.
  Answers lost;
  // With no path of its own and no disk of that name in the listing, there is nothing to ask the
  // daemon about.
  stores.checkMove("d-photos", DiskChoice{"Stick", 1, false, false, std::nullopt, std::nullopt}, lost.answer());
  ASSERT_TRUE(lost.waitFor(1));
  EXPECT_EQ(lost.got[0],
            SettingsOutcome::failed("Plug in the disk you want, and it shows up here to choose. Nothing moved."));
  EXPECT_EQ(rig.daemon->sent().size(), asked);
}

// Here the daemon judges the disk, and a move is sent just when the latest check found that same
// disk ready.
TEST(LiveStores, AChecksRepliesAndTheMoveThatFollows) {
  app();
  Rig rig;
  rig.disks.eligible.push_back(DiskChoice{"Spare", 90 * GB, false, true, 100 * GB, "/mnt/Spare"});
  LiveStores stores(rig.pieces());
  const DiskChoice spare{"Spare", 0, false, true, std::nullopt, std::nullopt};  // named only, as the move card asks
  // A check reply in wire order. Verdict 0 is ready and 1 a refusal; the 7 GB in the middle is
  // what will be moved, and it comes back in the Ready state and as the total of the move.
  auto check = [](uint8_t verdict, const std::string& why, uint64_t needed, uint64_t freeAbove, uint64_t floor) {
    Bytes b{verdict};
    text(b, why);
    text(b, "");
    text(b, "Fine on this Mac");
    b.push_back(0);
    u64(b, needed);
    u64(b, 7 * GB);
    u64(b, freeAbove);
    u64(b, floor);
    b.insert(b.end(), {0, 0, 0, 100});
    return b;
  };
  desktop::testing::LogCapture log;
  // The last column is the one log line the case should add, or null for none. The first case is
  // logged because the two readings of free space disagree: the daemon's 8 GB is too little for 10
  // GB, the other reading of 90 GB is plenty.
  const struct {
    const char* name;
    Result<Bytes, DaemonError> reply;
    MoveState state;
    const char* line;
  } cases[] = {
      {"refused for room", check(1, "The drive needs 10 GB", 10 * GB, 8 * GB, 1 * GB),
       Move::NotEnoughSpace{"Spare", 10 * GB, 8 * GB},
       "Spare: the engine reads 8000000000 bytes free above its floor, Finder 90000000000: purgeable space the engine "
       "does not count yet (#1685), so the move is refused"},
      {"no reply", Err(DaemonError{DaemonError::daemonError, "no such drive"}), Move::Failed{"no such drive", "Home"},
       "OP_STORE_CHECK for Photos failed: daemonError(\"no such drive\")"},
      {"cut", Bytes{0, 0}, Move::Failed{"PELK DRIVE couldn\u2019t read the check of Spare.", "Home"},
       "OP_STORE_CHECK for Photos answered 2 bytes that do not parse"},
      {"ready", check(0, "", 0, 0, 0), Move::Ready{"Spare", 7 * GB, "Fine on this device"}, nullptr},
  };
  // The same 90 GB the listing gives for Spare.
  rig.free = 90 * GB;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = log.lines().size();
    rig.daemon->reply(c.reply);
    Answers a;
    // The state is Checking before this call returns. The reply needs the event loop, which does
    // not turn until waitFor, so the next expectation cannot race the worker.
    stores.checkMove("d-photos", spare, a.answer());
    // Drawn as checking while the daemon is asked.
    EXPECT_EQ(stores.moves().at("d-photos"), MoveState(Move::Checking{"Spare"}));
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(a.got[0], SettingsOutcome::started(""));
    EXPECT_EQ(stores.moves().at("d-photos"), c.state);
    // The choice carried no path: /mnt/Spare was found by its name in the listing.
    EXPECT_EQ(rig.daemon->sent().back().body, StoreWire::storeCheckRequest("d-photos", "/mnt/Spare"));
    EXPECT_EQ(log.lines().size() - before, c.line ? 1u : 0u);
    if (c.line) {
      EXPECT_EQ(log.matching(c.line).size(), 1u);
    }
  }
  // After the ready check, the move goes to the path the check carried and is watched.
  rig.daemon->reply(movedBytes(0));
  Answers moved;
  stores.moveStore("d-photos", spare, moved.answer());
  ASSERT_TRUE(moved.waitFor(1));
  EXPECT_EQ(rig.daemon->sent().back().body, StoreWire::moveRequest("d-photos", "/mnt/Spare", false));
  // No status has been read for this move yet: the 7 GB total comes from the check, and it starts
  // at 0 without an estimate.
  EXPECT_EQ(stores.moves().at("d-photos"), MoveState(Move::Moving{"Spare", 0, 7 * GB, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(stores.watching("d-photos"));
  EXPECT_EQ(log.matching("Photos is moving its files to Spare").size(), 1u);
  // Another disk without a check first: a check only, no move.
  rig.daemon->reply(check(1, "exFAT is not for this", 0, 0, 0));
  Answers other;
  // The ready check was for Spare and does not count for Back, so this asks for a check and sends
  // no move.
  stores.moveStore("d-photos", DiskChoice{"Back", 0, false, true, std::nullopt, "/mnt/Back"}, other.answer());
  ASSERT_TRUE(other.waitFor(1));
  EXPECT_EQ(rig.daemon->sent().back().op, DaemonOp::storeCheck);
  // Refused: a move to it checks again rather than sending the move.
  rig.daemon->reply(check(1, "exFAT is not for this", 0, 0, 0));
  Answers again;
  stores.moveStore("d-photos", DiskChoice{"Back", 0, false, true, std::nullopt, "/mnt/Back"}, again.answer());
  ASSERT_TRUE(again.waitFor(1));
  EXPECT_EQ(rig.daemon->sent().back().op, DaemonOp::storeCheck);
}

// The steps build on each other: the stores keep the last status between them, so the changes to s
// below decide which actions are open at each point.
TEST(LiveStores, CancelLetGoAndAwaySentences) {
  app();
  Rig rig;
  LiveStores stores(rig.pieces());
  // Returns once the status has been applied, so the action that follows sees it.
  auto status = [&](StatusBytes s) {
    rig.daemon->reply(s.bytes());
    bool done = false;
    stores.refreshStore("d-photos", [&] { done = true; });
    EXPECT_TRUE(until([&] { return done; }));
  };
  // Waits before it returns, as the callback writes into the local Answers.
  auto ask = [&](std::function<void(LiveStores::Answer)> action) {
    Answers a;
    action(a.answer());
    EXPECT_TRUE(a.waitFor(1));
    return a.got.empty() ? SettingsOutcome() : a.got[0];
  };
  auto cancel = [&] { return ask([&](LiveStores::Answer a) { stores.cancelMove("d-photos", std::move(a)); }); };
  auto letGo = [&] { return ask([&](LiveStores::Answer a) { stores.letGoOfAwayDisk("d-photos", std::move(a)); }); };
  auto away = [&](uint8_t byte) {
    return ask([&](LiveStores::Answer a) { stores.answerAwayDisk("d-photos", byte, std::move(a)); });
  };
  desktop::testing::LogCapture log;
  // No status was read yet, so there is no move to cancel and nothing is asked.
  EXPECT_EQ(cancel(), SettingsOutcome::failed("Photos isn\u2019t moving any more."));
  EXPECT_EQ(letGo(), SettingsOutcome::failed("That disk is connected, so the move finishes by itself."));
  StatusBytes s;
  // The source has a name but no path, so there is nowhere to send the files back to: the cancel
  // is turned down here, with the disk's name in the sentence.
  s.from = "Old";
  s.moved = 3 * GB;
  status(s);
  const size_t sent = rig.daemon->sent().size();
  EXPECT_EQ(cancel(), SettingsOutcome::failed("Plug in Old to move the files back to it, or let the move finish. "
                                              "Nothing is lost either way."));
  EXPECT_EQ(letGo(), SettingsOutcome::failed("That disk is connected, so the move finishes by itself."));
  EXPECT_EQ(rig.daemon->sent().size(), sent);
  s.fromPath = "/mnt/Old";
  status(s);
  rig.daemon->reply(Err(DaemonError{DaemonError::daemonError, "PELK Drive is busy"}));
  // The daemon's words are followed by a space and this side's sentence, with no punctuation
  // added.
  EXPECT_EQ(cancel(), SettingsOutcome::failed("PELK DRIVE is busy The move goes on."));
  rig.daemon->reply(Bytes{9});
  EXPECT_EQ(cancel(), SettingsOutcome::failed("PELK DRIVE couldn\u2019t read its answer. The move goes on."));
  // With an empty reason the advice stands alone, and nothing is added about the move going on.
  rig.daemon->reply(movedBytes(1, "", "Wait for this Mac."));
  EXPECT_EQ(cancel(), SettingsOutcome::failed("Wait for this device."));
  rig.daemon->reply(movedBytes(0));
  EXPECT_EQ(cancel(), SettingsOutcome::started(""));
  // A cancel is an ordinary move request whose destination is the disk the files came from.
  EXPECT_EQ(rig.daemon->sent().back().body, StoreWire::moveRequest("d-photos", "/mnt/Old", false));
  // The 3 GB that had come over are now the total to go back, counted from 0, and the move is not
  // settled until a status says so.
  EXPECT_EQ(stores.moves().at("d-photos"), MoveState(Move::Cancelled{"Old", 0, 3 * GB, false}));
  EXPECT_EQ(log.matching("moving Photos was cancelled; what came over goes back").size(), 1u);
  // The cancel settles on the first status without a move running.
  s.moving = 0;
  rig.daemon->reply(s.bytes());
  // The watch started by the earlier status went on through the cancel, so its next step is the
  // one that reads the end.
  rig.waits.advance(1s);
  ASSERT_TRUE(until([&] { return !stores.watching("d-photos"); }));
  EXPECT_EQ(stores.moves().at("d-photos"), MoveState(Move::Cancelled{"Old", 0, 3 * GB, true}));
  stores.forgetMove("d-photos");
  EXPECT_FALSE(stores.moves().contains("d-photos"));
  // Waiting on its away source: the let-go goes with flag 2 and reads the status again first.
  s.moving = 1;
  // This pause is what opens the let-go; with pause 0 above it was turned down as a disk still
  // connected.
  s.pause = 2;
  status(s);
  stores.forgetMove("d-photos");  // a running move is kept
  EXPECT_TRUE(stores.moves().contains("d-photos"));
  // A let-go that fails leaves the pause as it was, so the next attempt below is not turned down
  // here.
  rig.daemon->reply(Err(DaemonError{DaemonError::shortRead}));
  EXPECT_EQ(letGo(), SettingsOutcome::failed("PELK DRIVE didn\u2019t answer. Nothing was let go of."));
  rig.daemon->reply(Bytes{});
  EXPECT_EQ(letGo(), SettingsOutcome::failed("PELK DRIVE couldn\u2019t read its answer. Nothing was let go of."));
  rig.daemon->reply(movedBytes(0));
  // Letting go reads the status again before it answers, so it needs a second reply lined up
  // behind the go-ahead.
  StatusBytes after = s;
  after.pause = 0;
  rig.daemon->reply(after.bytes());
  EXPECT_EQ(letGo(), SettingsOutcome::done("Let go of Old. Files kept offline download again onto Back."));
  const auto all = rig.daemon->sent();
  // Second to last, as the status request came after it. The destination is the one the move
  // already has; the last argument is what sets a let-go apart from a cancel.
  EXPECT_EQ(all[all.size() - 2].body, StoreWire::moveRequest("d-photos", "/mnt/Back", true));
  EXPECT_EQ(all.back().op, DaemonOp::storeStatus);
  EXPECT_EQ(log.matching("Photos let go of the away disk its move was emptying").size(), 1u);
  // The away answers: the byte as it is, the daemon's sentence reworded, else this side's.
  Bytes awayReply{2, 1, 0};
  // The same layout as the opening of a status reply; the third string is the sentence shown to
  // the person.
  text(awayReply, "Back");
  text(awayReply, "");
  text(awayReply, "Kept on this Mac until it's back.");
  text(awayReply, "");
  u64(awayReply, 0);
  u64(awayReply, 0);
  // A reply that came but cannot be read still counts as accepted: byte 1 then gets the sentence
  // about using this device, and the others "Saved." A failed request alone says that nothing
  // changed.
  const struct {
    uint8_t byte;
    Result<Bytes, DaemonError> reply;
    SettingsOutcome outcome;
  } aways[] = {
      {1, awayReply, SettingsOutcome::done("Kept on this device until it\u2019s back.")},
      {1, Bytes{}, SettingsOutcome::done("Using this device until it\u2019s back.")},
      {0, Bytes{7}, SettingsOutcome::done("Saved.")},
      {2, Bytes{}, SettingsOutcome::done("Saved.")},
      {2, Err(DaemonError{DaemonError::notConnected}), SettingsOutcome::failed("PELK DRIVE didn\u2019t answer. Nothing changed.")},
  };
  for (const auto& c : aways) {
    rig.daemon->reply(c.reply);
    // An accepted answer is followed by a status read, which uses up this second reply; a failed
    // one reads nothing more. The index below steps back by the same count.
    if (c.reply) rig.daemon->reply(after.bytes());
    EXPECT_EQ(away(c.byte), c.outcome) << int(c.byte);
    // The drive's id as a wire string, then the answer byte unchanged.
    Bytes body = wireString("d-photos");
    body.push_back(c.byte);
    const auto sentNow = rig.daemon->sent();
    EXPECT_EQ(sentNow[sentNow.size() - (c.reply ? 2 : 1)].body, body);
  }
}

// Made with new so that the test can destroy the stores while a request is still out and a watch
// is waiting.
TEST(LiveStores, WorkInFlightAnswersNothingOnceTheStoresWent) {
  app();
  Rig rig;
  auto* stores = new LiveStores(rig.pieces());
  StatusBytes s;
  rig.daemon->reply(s.bytes());
  bool refreshed = false;
  stores->refreshStore("d-photos", [&] { refreshed = true; });
  ASSERT_TRUE(until([&] { return refreshed; }));
  ASSERT_TRUE(stores->watching("d-photos"));
  // A check held in the daemon while the stores go.
  rig.daemon->hold(true);
  rig.daemon->reply(Bytes{0});
  int answered = 0;
  stores->checkMove("d-photos", DiskChoice{"Spare", 0, false, true, std::nullopt, "/mnt/Spare"},
                    [&](const SettingsOutcome&) { ++answered; });
  // The status request and the check. Without this the stores could go before the worker had sent
  // the check, and the case would not be tested.
  rig.daemon->waitSent(2);
  // Has to come before the delete: the destructor waits for the request that is out, and this
  // thread is the one that lifts the hold.
  rig.daemon->hold(false);
  delete stores;
  // Would fire the watch's next step if its wait had outlived the stores.
  rig.waits.advance(1s);
  // Gives an answer already posted to this thread its chance to arrive; none may.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(answered, 0);
  // Still two, so the watch sent nothing after the stores had gone.
  EXPECT_EQ(rig.daemon->sent().size(), 2u);
}

}  // namespace
}  // namespace pelk::app::views

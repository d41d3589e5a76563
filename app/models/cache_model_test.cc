// The cache model against the built daemon (its figures, the limit check, the limit written into
// `config` and read back after the daemon starts again, clearing) and over scripted replies where
// the daemon cannot be made to answer so (short replies, other engines, refused checks, a clear
// that takes its time, the disk filling up).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <filesystem>

#include "app/models/default_budget.h"
#include "app/models/storage_texts.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/models/cache_model.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using spine::Safeguard::Action;
using spine::Safeguard::Kind;

using mounting::testing::spinUntil;

// Writes the highest byte first, the order readWireU64 is expected to read: 1 becomes seven zero
// bytes and a 1.
void putU64(Bytes& b, uint64_t v) {
  for (int i = 7; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// Two length bytes, high one first, then the text, as textAt reads it; "/cache" starts with 0 and
// 6. The length holds 16 bits, so a text must stay under 65,536 bytes.
void putText(Bytes& b, const std::string& t) {
  b.push_back(uint8_t(t.size() >> 8));
  b.push_back(uint8_t(t.size()));
  b.insert(b.end(), t.begin(), t.end());
}
// An op-6 reply: the four figures, root, engine, cap and room left, and optionally a room record.
Bytes figures(const std::string& engine, uint64_t limit = 10'000'000'000, uint64_t resident = 0, uint64_t kept = 0,
              std::optional<models::DiskRoom> room = std::nullopt) {
  // The order of these writes is the wire layout, so it has to follow applyFigures. With an empty
  // engine and no room the reply has 32 + 8 + 2 + 16 = 58 bytes, and a room adds 33. No per-drive
  // split is ever written, so a reply with a room counts as one that lacks it.
  Bytes b;
  putU64(b, limit);
  putU64(b, resident);
  putU64(b, kept);
  putU64(b, 0);
  // The root is fixed because no test here looks at it; it still has to be present, as the
  // engine's path is found by stepping over it.
  putText(b, "/cache");
  putText(b, engine);
  // A cap of 500 GB and 400 GB of room left: both are well above the limits used here, so a reply
  // on its own raises no alert about offline files.
  putU64(b, 500'000'000'000);
  putU64(b, 400'000'000'000);
  if (room) {
    putU64(b, room->free);
    putU64(b, room->cacheFloor);
    putU64(b, room->saveFloor);
    putU64(b, room->shortBy);
    b.push_back(uint8_t(room->state));
  }
  return b;
}

// Timers the test fires: each `after` is kept with its delay.
struct Timers {
  // Kept in the order they were asked for. Nothing fires on its own, so a test decides when the 3
  // s, 2 s and 1 s steps happen and needs no real waiting.
  std::deque<std::pair<int, std::function<void()>>> due;
  std::function<void(int, std::function<void()>)> maker() {
    // Captures this object, so it must outlive each model that was given the function.
    return [this](int ms, std::function<void()> then) { due.emplace_back(ms, std::move(then)); };
  }
  // Fires the first timer of this delay; false when none waits.
  bool fire(int ms) {
    for (auto it = due.begin(); it != due.end(); ++it) {
      if (it->first != ms) continue;
      // Moved out and erased before the call, because the callback may ask for another timer, and
      // adding to a deque invalidates its iterators.
      auto then = std::move(it->second);
      due.erase(it);
      then();
      return true;
    }
    return false;
  }
};

// Gives each test a model whose daemon, timers, settings and notices are scripted. The model is a
// local of the test and goes before the fixture, so what the callbacks capture is still there
// while it lives.
class CacheModelTest : public ::testing::Test {
 protected:
  CacheModelTest() { mounting::testing::guiApp(); }
  ~CacheModelTest() override {
    // Work still on the pool may use the fixture's members, so it has to end before they are
    // destroyed.
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }
  // The callbacks read the fixture's fields when they are called, so a test may change freeing,
  // restart_outcome or low_on after it has built the model. heldSaves is left out, which the model
  // counts as no saves held.
  CacheServices scripted() {
    CacheServices s;
    s.client = held;
    // The clear's client is the same scripted requester as the shared one, so one hold() covers
    // both.
    s.clientFor = [this](double) { return std::static_pointer_cast<const DaemonRequesting>(held); };
    s.freeing = [this] { return freeing; };
    s.configPath = home.join("config");
    s.bundlePath = "/opt/pelkDrive";
    s.restart = [this](Action, const spine::SafeguardAnswer&) { return restart_outcome; };
    s.lowOnRoomOn = [this] { return low_on; };
    s.post = [this](int kind, const std::string& title, const std::string&) {
      // Only kind and title are recorded; the body's wording is checked through roomMessage
      // instead.
      posted.push_back(std::to_string(kind) + " " + title);
    };
    s.after = timers.maker();
    s.volume = "Data";
    return s;
  }
  // Lets every request the model started publish, so none is in flight when it goes.
  static void settle() {
    // The pool is drained first: a result is queued for this thread only when its job ends, and
    // processEvents delivers just what is queued by then.
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }
  // A failed ASSERT returns from this helper only; the calling test goes on, though it is marked
  // as failed.
  void refreshed(CacheModel& m) {
    bool done = false;
    m.refreshThen([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
  }

  pelk::testing::TempDir home{"cache"};
  std::shared_ptr<testing::HeldRequester> held = std::make_shared<testing::HeldRequester>();
  std::optional<Freeing> freeing;
  desktop::ProcessOutcome restart_outcome{0, ""};
  bool low_on = true;
  std::vector<std::string> posted;
  Timers timers;
  desktop::testing::LogCapture log;
};

// An engine that serves no drive yet sends no room and so no split: nothing is missing. One that
// sends the room without the split is told once.
TEST_F(CacheModelTest, TheSplitIsMissedOnlyBesideTheRoom) {
  CacheModel m(scripted());
  const std::string engine = "/opt/pelkDrive/bin/pelkos-daemon";
  const std::string missing = "storage: the engine sent no per-drive split; the Storage page shows the fleet's one line";
  // No room in this reply, so the missing split must not be logged.
  m.applyFigures(figures(engine));
  EXPECT_TRUE(log.matching(missing).empty());
  const models::DiskRoom room{.free = 90'000'000'000, .cacheFloor = 1'000'000'000, .saveFloor = 2'000'000'000};
  // Two identical reads: the first logs the missing split and sets the flag, the second finds it
  // set. The count of 1 at the end covers both.
  m.applyFigures(figures(engine, 10'000'000'000, 0, 0, room));
  m.applyFigures(figures(engine, 10'000'000'000, 0, 0, room));
  EXPECT_EQ(log.matching(missing).size(), 1u);
}

TEST_F(CacheModelTest, ShortRepliesAndOtherEngines) {
  CacheModel m(scripted());
  // One byte under the 34 that four figures and a text length need, so this tests the edge of the
  // length check.
  m.applyFigures(Bytes(33, 0));
  EXPECT_EQ(m.summary(), CacheModel::kUnavailable);
  EXPECT_EQ(log.matching("cache stats unavailable: reply of 33 bytes").size(), 1u);
  m.applyFigures(std::nullopt);
  EXPECT_EQ(log.matching("cache stats unavailable: no reply").size(), 1u);

  // Lies in the temporary folder but is never created, which is what makes the verdict "moved".
  const std::string gone = home.join("Old.app/Contents/MacOS/pelkos-daemon");
  const struct {
    std::string engine;
    DaemonIdentity::Engine verdict;
    std::optional<std::string> foreign;
  } cases[] = {
      {"/opt/pelkDrive/bin/pelkos-daemon", DaemonIdentity::Engine::ours, std::nullopt},
      {gone, DaemonIdentity::Engine::moved, "PELK DRIVE moved, so your drives need to reconnect from its new place."},
      {"", DaemonIdentity::Engine::unknown, std::nullopt},
  };
  // One model runs through the cases in turn, so each path differs from the one before and is
  // judged afresh.
  for (const auto& c : cases) {
    m.applyFigures(figures(c.engine));
    EXPECT_EQ(m.engine(), c.verdict) << c.engine;
    EXPECT_EQ(m.foreign(), c.foreign) << c.engine;
    EXPECT_NE(m.summary(), CacheModel::kUnavailable);
  }
  // The same path again is not judged or logged again.
  m.applyFigures(figures(gone));
  // The table judged this path once, and the empty path came after it. The first read here
  // therefore judges it again and the second doesn't, which makes two log lines.
  m.applyFigures(figures(gone));
  EXPECT_EQ(log.matching("a bundle that no longer exists").size(), 2u) << "once per change of path";
  // 1.5 GB rounds up to 2; under 1 GB the limit line says 0 GB.
  m.applyFigures(figures("", 1'500'000'000));
  // Exactly half a gigabyte rounds away from zero, so 1.5 becomes 2.
  EXPECT_EQ(m.budgetGB(), 2);
  m.applyFigures(figures("", 999'999'999));
  // The picker would round this limit up to 1, so the 0 shows that the line is chosen by the byte
  // count. Nothing is resident, hence 0 automatic, and the room left is the 400 GB that figures()
  // writes.
  EXPECT_EQ(m.limitLine(), models::limitLine(0, 0, 400'000'000'000));
}

TEST_F(CacheModelTest, TheLimitCheck) {
  // Each row is the scripted reply to the cap question, the GB picked, the GB that should be
  // handed on (none for a refusal) and a log line to look for. The noRoom row has a cap of
  // 500,000,000 bytes, which is less than one whole GB; the last row's 40,000,000,000 lowers 80 to
  // 40.
  const struct {
    const char* name;
    testing::HeldRequester::Reply reply;
    double wanted;
    std::optional<int64_t> applied;
    const char* logged;
  } cases[] = {
      {"unknown opcode lets it through", testing::HeldRequester::Reply(Err(DaemonError{DaemonError::daemonError, "unknown opcode 50"})),
       80, 80, nullptr},
      {"a failed check refuses", testing::HeldRequester::Reply(Err(DaemonError{DaemonError::shortRead, ""})), 80,
       std::nullopt, "cache limit not applied: unchecked"},
      {"no room", [] { Bytes b; putU64(b, 500'000'000); putU64(b, 0); return Result<Bytes, DaemonError>(b); }(), 80,
       std::nullopt, "cache limit not applied: noRoom"},
      {"lowered to what fits", [] { Bytes b; putU64(b, 40'000'000'000); putU64(b, 0); return Result<Bytes, DaemonError>(b); }(),
       80, 40, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model for each row, so a failed check in one can't leave its note or its checked
    // figure to the next.
    CacheModel m(scripted());
    m.applyFigures(figures("", 10'000'000'000));
    held->set(DaemonOp::largestCacheLimit, c.reply);
    m.setBudgetGB(c.wanted);
    std::optional<int64_t> got;
    bool stopped = false;
    m.checkLimit([&](int64_t gb) { got = gb; }, [&] { stopped = true; });
    // Just one of the two callbacks runs for a check, so the wait has to accept either.
    ASSERT_TRUE(spinUntil([&] { return got.has_value() || stopped; }));
    EXPECT_EQ(got, c.applied);
    if (c.logged) {
      EXPECT_GE(log.matching(c.logged).size(), 1u);
    }
    if (!c.applied) {
      // Back to the 10,000,000,000 bytes applied at the top of the loop, not to the 80 that was
      // picked.
      EXPECT_EQ(m.budgetGB(), 10) << "the picker snaps back";
    }
    // A refusal also starts a refresh; it has to publish before this turn's model is destroyed.
    settle();
  }
}

TEST_F(CacheModelTest, AConfirmedLimitKeepsEveryOtherLine) {
  // One budget line under another key, a blank line and two settings that must survive the
  // rewrite.
  ASSERT_TRUE(platform::replace_file(home.join("config"), "A=1\nPELKOS_BUDGET_AUTO_MB=9000\n\nB=2\n").ok());
  CacheModel m(scripted());
  m.applyFigures(figures("", 9000ull * 1048576));
  // An "unknown opcode" error lets the wanted figure through, so 50 is accepted without a cap.
  held->set(DaemonOp::largestCacheLimit, testing::HeldRequester::Reply(Err(DaemonError{DaemonError::daemonError, "unknown opcode"})));
  m.setBudgetGB(50);
  std::optional<int64_t> checked;
  m.checkLimit([&](int64_t gb) { checked = gb; });
  ASSERT_TRUE(spinUntil([&] { return checked.has_value(); }));
  const auto answer = spine::mintAnswer(Kind::Restart, Action::reconnectIdle);
  // Confirming another figure than the one checked writes nothing.
  m.applyLimit(Action::reconnectIdle, 20, answer);
  EXPECT_EQ(log.matching("cache limit not applied: 20 GB was confirmed but 50 GB was checked last").size(), 1u);
  settle();  // the figures it asks again come back before the confirmed limit is applied
  bool done = false;
  m.applyLimit(Action::reconnectIdle, 50, answer, [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  // The old budget line is gone, the blank line and the order of the rest are kept, and the new
  // line stands at the end. 50,000,000,000 / 1,048,576 is 47,683.7, written as 47683.
  EXPECT_EQ(*platform::read_file(home.join("config")), "A=1\n\nB=2\nPELKOS_BUDGET_MB=47683\n");
  EXPECT_EQ(m.summary(), "Offline storage: reconnecting with a " + models::gigabytesText(50) + " cache limit");
  // The MiB written times 1,048,576, so slightly less than 50,000,000,000.
  EXPECT_EQ(m.budgetBytes(), 47683ull * 1048576);
  EXPECT_TRUE(timers.fire(2000)) << "the figures are asked again 2 s later";
  settle();
}

TEST_F(CacheModelTest, AFailedRestartSaysTheLimitWaits) {
  // No figures are applied first, so the model knows no limit yet and the pick of 30 stands on its
  // own.
  CacheModel m(scripted());
  held->set(DaemonOp::largestCacheLimit, testing::HeldRequester::Reply(Err(DaemonError{DaemonError::daemonError, "unknown opcode"})));
  m.setBudgetGB(30);
  std::optional<int64_t> checked;
  m.checkLimit([&](int64_t gb) { checked = gb; });
  ASSERT_TRUE(spinUntil([&] { return checked.has_value(); }));
  // Any status other than 0 takes the failure branch. The config has been written by then, so the
  // summary has to say that the limit is saved and waits.
  restart_outcome = {3, "Unit pelkos-daemon.service failed."};
  bool done = false;
  m.applyLimit(Action::reconnectIdle, 30, spine::mintAnswer(Kind::Restart, Action::reconnectIdle), [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_EQ(m.summary(), "Offline storage: the " + models::gigabytesText(30) +
                             " cache limit is saved and applies when PELK DRIVE's helper next starts");
  EXPECT_EQ(log.matching("kickstart com.omberlux.pelkos.daemon exited 3: Unit pelkos-daemon.service failed.").size(), 1u);
  // A forged answer writes nothing.
  ASSERT_TRUE(platform::replace_file(home.join("config"), "A=1\n").ok());
  // 30 is still the figure checked last, so the empty token is the only thing that can refuse this
  // call. The refusal comes before any background work, and the file can be read at once.
  m.applyLimit(Action::reconnectIdle, 30, spine::SafeguardAnswer{Action::reconnectIdle, {}, {}});
  EXPECT_EQ(*platform::read_file(home.join("config")), "A=1\n");
}

TEST_F(CacheModelTest, AConfigThatCannotBeReadIsLeftAsItIs) {
  // A folder where the file should be: reading it fails with something other than "missing".
  ASSERT_TRUE(std::filesystem::create_directory(home.join("config")));
  CacheModel m(scripted());
  // Called directly, without a check or a token, because only the file handling is tested here.
  EXPECT_FALSE(m.writeBudget(47683));
  EXPECT_EQ(m.summary(), "Offline storage: the new limit could not be saved");
  // Matches the fixed start of the line; the reason after it depends on the system.
  EXPECT_EQ(log.matching("cache budget not written: ").size(), 1u);
  // The folder must still be there: a failed read may not end in a replacement.
  EXPECT_TRUE(std::filesystem::is_directory(home.join("config")));
  // A missing one is empty: only the budget line.
  std::filesystem::remove(home.join("config"));
  EXPECT_TRUE(m.writeBudget(47683));
  EXPECT_EQ(*platform::read_file(home.join("config")), "PELKOS_BUDGET_MB=47683\n");
}

TEST_F(CacheModelTest, ALongClearShowsItsProgress) {
  CacheModel m(scripted());
  Bytes cleared;
  // 50,000,000 bytes freed, which is under the 100,000,000 mark and so reads as 0.05 GB in the
  // final note.
  putU64(cleared, 50'000'000);
  for (int i = 0; i < 4; ++i) putU64(cleared, 0);
  cleared.push_back(0);
  cleared.push_back(1);
  putText(cleared, "Studio");
  held->set(DaemonOp::clearCache, Result<Bytes, DaemonError>(cleared));
  held->set(DaemonOp::cacheStatus, Result<Bytes, DaemonError>(figures("")));
  // Keeps the clear's reply back until release(), so the test can walk through the waiting stages.
  held->hold();
  // The progress comes from the fixture and not from the held requester, so polls get an answer
  // while the clear is still waiting.
  freeing = Freeing{true, 2'000'000'000};
  bool done = false;
  m.clear(std::nullopt, Action::clearCache, spine::mintAnswer(Kind::ClearCache, Action::clearCache), [&] { done = true; });
  // The clear is under way, but its 3 s timer hasn't fired, so nothing is said yet.
  EXPECT_EQ(m.note(), "");
  // Fires the callback on this thread: the first note is set before fire() returns, while the
  // amount freed needs a trip through the pool and has to be waited for.
  ASSERT_TRUE(timers.fire(3000));
  EXPECT_EQ(m.note(), "Still clearing the cache. A big clip takes a few minutes; what was cleared shows here when it's done.");
  ASSERT_TRUE(spinUntil([&] { return m.note().starts_with("Still clearing the cache: "); }));
  EXPECT_EQ(m.note(), "Still clearing the cache: 2.0 GB freed so far. The rest shows here when it's done.");
  held->release();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_EQ(m.note(), "Freed 0.05 GB from Studio. Nothing had to be kept.");
  // The poll's next turn finds the clear over and stops.
  while (timers.fire(1000)) QCoreApplication::processEvents();
  EXPECT_EQ(m.note(), "Freed 0.05 GB from Studio. Nothing had to be kept.");
  settle();
}

TEST_F(CacheModelTest, EachLowSpaceNoticeOnce) {
  // The values follow the member order: free, cacheFloor, saveFloor, shortBy, state. `low` has 6
  // GB free against a 5 GB save floor; `paused` has 1 GB free and is therefore 4 GB short.
  models::DiskRoom low{6'000'000'000, 2'000'000'000, 5'000'000'000, 0, models::DiskRoom::State::savesLow, {}, {}};
  models::DiskRoom paused{1'000'000'000, 2'000'000'000, 5'000'000'000, 4'000'000'000, models::DiskRoom::State::savesPaused, {}, {}};
  CacheModel m(scripted());
  // Each state is applied twice in a row, as two refreshes would do, and only the first of each
  // pair may post.
  m.applyFigures(figures("", 10'000'000'000, 0, 0, low));
  m.applyFigures(figures("", 10'000'000'000, 0, 0, low));
  m.applyFigures(figures("", 10'000'000'000, 0, 0, paused));
  m.applyFigures(figures("", 10'000'000'000, 0, 0, paused));
  EXPECT_EQ(posted, (std::vector<std::string>{"2 Almost out of space", "3 Saves are paused"}));
  // Read as a Qt property because the getter is private; this is also the way QML reads it.
  EXPECT_TRUE(m.property("savesPaused").toBool());
  EXPECT_TRUE(m.property("roomMessage").toString().endsWith("Your files weren't touched."));
  // A save this device holds because it could not land: the banner says so instead.
  CacheServices holding = scripted();
  holding.heldSaves = [] { return size_t{1}; };
  // A second model starts with its own notice state and so posts again, which is why the list is
  // emptied afterwards.
  CacheModel holds(std::move(holding));
  holds.applyFigures(figures("", 10'000'000'000, 0, 0, paused));
  const QString held = holds.property("roomMessage").toString();
  EXPECT_TRUE(held.endsWith(" to save again. 1 save is kept on this device; Transfers shows it."))
      << held.toStdString();
  EXPECT_FALSE(held.contains("weren't touched")) << held.toStdString();
  posted.clear();
  // Turned off in Settings: "almost out of space" is not posted; "saves are paused" still is.
  low_on = false;
  posted.clear();
  CacheModel quiet(scripted());
  // With the setting off this read only logs; the paused state after it is announced all the same.
  quiet.applyFigures(figures("", 10'000'000'000, 0, 0, low));
  quiet.applyFigures(figures("", 10'000'000'000, 0, 0, paused));
  EXPECT_EQ(posted, std::vector<std::string>{"3 Saves are paused"});
  EXPECT_EQ(log.matching("free space: not announced (turned off in Settings)").size(), 1u);
}

// The built daemon: its figures, its limit check, and a limit written into its `config` that it
// reports after it starts again.
TEST_F(CacheModelTest, AgainstTheBuiltDaemon) {
  smb::adapter::testing::ServedDaemon daemon(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  const std::string config = platform::Places::for_home(daemon.home()).config();
  // Starts from the scripted services and replaces those that reach the daemon. The timers stay
  // scripted, so the test still decides when the delayed steps run.
  CacheServices s = scripted();
  s.client = std::make_shared<DaemonClient>(daemon.fleet_socket(), 30);
  s.clientFor = [&](double seconds) { return std::make_shared<DaemonClient>(daemon.fleet_socket(), seconds); };
  s.freeing = [&] { return freeingStatus(daemon.fleet_socket()); };
  s.configPath = config;
  // The folder that holds the daemon's binary, so the engine's reported path is judged as this
  // application's own.
  s.bundlePath = std::filesystem::path(PELKOS_DAEMON_PATH).parent_path().string();
  // Runs on a pool thread and blocks until the daemon is back or has failed; the error text goes
  // into the outcome.
  s.restart = [&](Action, const spine::SafeguardAnswer&) {
    auto restarted = daemon.restart();
    return restarted.ok() ? desktop::ProcessOutcome{0, ""} : desktop::ProcessOutcome{1, restarted.error()};
  };
  CacheModel m(std::move(s));
  refreshed(m);
  EXPECT_NE(m.summary(), CacheModel::kUnavailable) << daemon.log();
  EXPECT_EQ(m.engine(), DaemonIdentity::Engine::ours);
  EXPECT_TRUE(m.room().has_value());
  ASSERT_TRUE(m.perDrive().has_value());
  EXPECT_TRUE(m.perDrive()->contains(daemon.drive_id()));

  m.setBudgetGB(50);
  std::optional<int64_t> checked;
  m.checkLimit([&](int64_t gb) { checked = gb; });
  ASSERT_TRUE(spinUntil([&] { return checked.has_value(); }));
  // Holds only where the daemon finds room for at least 50 GB on this machine's disk; with less, a
  // lower figure would be handed on.
  EXPECT_EQ(checked, 50);
  bool done = false;
  m.applyLimit(Action::reconnectIdle, 50, spine::mintAnswer(Kind::Restart, Action::reconnectIdle), [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_NE(platform::read_file(config)->find("PELKOS_BUDGET_MB=47683\n"), std::string::npos);
  ASSERT_TRUE(timers.fire(2000));
  // The "reconnecting" summary stays until the delayed read has published, so its disappearance
  // marks the end of that read.
  ASSERT_TRUE(spinUntil([&] { return !m.summary().starts_with("Offline storage: reconnecting"); })) << daemon.log();
  EXPECT_EQ(m.budgetBytes(), 47683ull * 1048576) << "the daemon reports the new limit";

  // Clearing: op 7 on its own client, the outcome in the note.
  done = false;
  m.clear(std::nullopt, Action::clearCache, spine::mintAnswer(Kind::ClearCache, Action::clearCache), [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  // Two decimals, as the amount freed is under 100,000,000 bytes.
  EXPECT_TRUE(m.note().starts_with("Freed 0.00 GB")) << m.note();
  EXPECT_TRUE(m.note().ends_with(". Nothing had to be kept.")) << m.note();
  // Answered before its 3 s: the still-clearing line never shows.
  timers.fire(3000);
  EXPECT_TRUE(m.note().starts_with("Freed ")) << m.note();
  settle();
}

}  // namespace
}  // namespace pelk::app::views

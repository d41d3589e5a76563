// The transfers model on the GUI thread of a test program, over scripted daemon answers and a
// clock the test moves: what it publishes, keeps and logs on each kind of answer.
#include <gtest/gtest.h>

#include <QFutureWatcher>

#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/models/testing/held_requester.h"
#include "app/models/transfers.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using models::testing::HeldRequester;

// The model's monotonic clock counts nanoseconds, so tests move `now` in multiples of this.
constexpr int64_t kSecond = 1'000'000'000;

// Lays out a count, the rows, then one zero stop byte for each row. The stop bytes form a block
// after the last row, so appending a single byte is enough to make their number disagree with the
// count.
Bytes transfersReply(const std::vector<wire::Transfer>& rows, bool reasons = true) {
  Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const wire::Transfer& r : rows) wire::put_transfer(out, r);
  if (reasons) out.insert(out.end(), rows.size(), 0);
  return out;
}

// One upload in which only `sent` varies, so replies built with 1000 and 2000 differ in a single
// field and show that the model compares whole rows.
Bytes elsewhereReply(uint64_t sent) {
  Bytes out;
  wire::put_u32(out, 1);
  wire::put_text(out, "Work");
  wire::put_u64(out, 12);
  wire::put_u64(out, 4000);
  wire::put_u64(out, sent);
  wire::put_u8(out, 0);
  wire::put_u64(out, 0);
  wire::put_text(out, "Studio");
  wire::put_text(out, "/cut.mov");
  wire::put_text(out, "Studio is uploading cut.mov");
  return out;
}

// The ids run 30, 31 and so on, which keeps the rows distinct; with zero rows the reply is still a
// valid answer, unlike a failed one.
Bytes presenceReply(uint32_t rows) {
  Bytes out;
  wire::put_u8(out, 1);
  wire::put_text(out, "");
  wire::put_u32(out, rows);
  for (uint32_t i = 0; i < rows; ++i) {
    wire::put_text(out, "Work");
    wire::put_u64(out, 30 + i);
    wire::put_u8(out, 0);
    wire::put_u8(out, 0);
    wire::put_u64(out, 1000);
    wire::put_text(out, "Ada");
    wire::put_text(out, "Studio");
    wire::put_text(out, "/song.logicx");
  }
  return out;
}

const wire::Transfer kUpload{"Work", 9, 10'000, 10'000, 6'000, 0x10, "/b.txt"};

class TransfersModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A poll posts its result to the application object, so that has to exist before any model
    // asks.
    guiApp();
    previous = desktop::setLogSink([this](std::string_view line) {
      // The sink can be called from whichever thread logs, while the test reads the lines on its
      // own; logged() takes the same lock and returns a copy.
      std::lock_guard hold(linesLock);
      lines.emplace_back(line);
    });
    daemon.set(DaemonOp::transfers, transfersReply({}));
    // Four zero bytes are a count of zero: a reply that decodes to an empty list.
    daemon.set(DaemonOp::uploads, Bytes(4, 0));
    daemon.set(DaemonOp::openElsewhere, presenceReply(0));
  }
  // The sink captures the fixture, so it has to be taken out before the fixture is destroyed.
  void TearDown() override { desktop::setLogSink(std::move(previous)); }

  Transfers::Clock clock() {
    // The lambdas read the fixture's fields at each call, so changing `now` or `wall` reaches a
    // model that is already built.
    return {[this] { return now; }, [this] { return wall; }};
  }
  // One poll, waited for on the GUI thread.
  void poll(Transfers& model) {
    QFuture<void> task = model.start();
    // Spins the event loop rather than blocking on the future: apply() runs on this same thread,
    // and a blocked thread would never get to it.
    ASSERT_TRUE(spinUntil([&] { return task.isFinished(); }));
  }
  std::vector<std::string> logged() {
    std::lock_guard hold(linesLock);
    return lines;
  }

  HeldRequester daemon;
  pelk::testing::TempDir home;
  // Nothing is written here at first, so until a test calls home.write the board reads as having
  // no lines.
  std::string board = home.join("landings");
  int64_t now = 100 * kSecond;
  int64_t wall = 1'700'000'000'000;
  desktop::LogSink previous;
  std::mutex linesLock;
  std::vector<std::string> lines;
};

TEST_F(TransfersModel, StartsConnectingThenPublishesWhatTheDaemonSays) {
  Transfers model(&daemon, board, clock());
  EXPECT_EQ(model.note(), "Connecting\u2026");
  EXPECT_FALSE(model.answered());
  std::vector<size_t> published;
  model.setOnRows([&](const std::vector<LandingLine>& lines) { published.push_back(lines.size()); });

  poll(model);
  EXPECT_TRUE(model.answered());
  EXPECT_EQ(model.note(), "Nothing uploading or downloading");
  // The callback ran once with no lines: it reports that the board was read, not that something
  // was found on it.
  EXPECT_EQ(published, std::vector<size_t>{0});

  home.write("landings", "Work share\t50\t2000\t500\tfinishing\tc.pages\t\n");
  daemon.set(DaemonOp::transfers, transfersReply({kUpload}));
  daemon.set(DaemonOp::uploads, elsewhereReply(1000));
  daemon.set(DaemonOp::openElsewhere, presenceReply(2));
  poll(model);
  ASSERT_EQ(model.rows().size(), 2u);
  EXPECT_EQ(model.rows()[0].identity(), "Work/9");
  EXPECT_EQ(model.rows()[1].identity(), "Work share/50");
  EXPECT_EQ(model.note(), "");
  // The upload owes 6000 bytes and the landing counts its full 2000, not the 500 in the next
  // field, which makes 8000.
  EXPECT_EQ(model.summaryLine(), "2 up, 8 KB owed");
  EXPECT_EQ(model.owedBytes(), 8000u);
  EXPECT_EQ(model.elsewhere().size(), 1u);
  EXPECT_EQ(model.openElsewhere().rows.size(), 2u);
  EXPECT_EQ(published, (std::vector<size_t>{0, 1})) << "the landing lines of each read of the board";
  EXPECT_TRUE(logged().empty());
}

TEST_F(TransfersModel, RatesAndTheLastRate) {
  Transfers model(&daemon, std::nullopt, clock());
  daemon.set(DaemonOp::transfers, transfersReply({kUpload}));
  poll(model);
  // A first poll gives the row one sample, and a rate needs two.
  EXPECT_FALSE(model.rows()[0].bytesPerSecond);
  now += 4 * kSecond;
  wire::Transfer less = kUpload;
  less.owed_bytes = 2'000;
  daemon.set(DaemonOp::transfers, transfersReply({less}));
  poll(model);
  // Owed bytes fell from 6000 to 2000 in 4 s, which is 1000 bytes per second.
  EXPECT_EQ(model.rows()[0].bytesPerSecond, std::optional<double>(1000.0));
  EXPECT_EQ(model.lastRate(), (Transfers::LastRate{1000.0, wall}));
  // Nothing moving any more keeps the last rate; nothing left empties the samples.
  now += 5 * kSecond;
  wall += 5000;
  poll(model);
  // The owed bytes did not move this time, yet the first sample still counts: 4000 bytes over 4 +
  // 5 = 9 s, about 444 per second. That is above zero, so the last rate gets the new wall time.
  EXPECT_EQ(model.rows()[0].bytesPerSecond, std::optional<double>(4000.0 / 9));
  EXPECT_EQ(model.lastRate()->atWallMillis, wall);
  daemon.set(DaemonOp::transfers, Bytes(4, 0));
  now += 5 * kSecond;
  poll(model);
  EXPECT_TRUE(model.samples().empty());
  EXPECT_EQ(model.lastRate()->atWallMillis, wall);
  EXPECT_EQ(model.note(), "Nothing uploading or downloading");
}

TEST_F(TransfersModel, OnePollInFlight) {
  Transfers model(&daemon, std::nullopt, clock());
  daemon.hold();
  // All three calls come before the event loop runs again, so the second and third find asking_
  // set and share the first call's future.
  QFuture<void> a = model.start(), b = model.start(), c = model.start();
  ASSERT_TRUE(spinUntil([&] { return daemon.asked(DaemonOp::transfers) == 1; }));
  EXPECT_FALSE(a.isFinished());
  daemon.release();
  ASSERT_TRUE(spinUntil([&] { return a.isFinished() && b.isFinished() && c.isFinished(); }));
  EXPECT_EQ(daemon.asked(DaemonOp::transfers), 1u);
  poll(model);
  // The finished poll has cleared the mark, so this start() asks the daemon again.
  EXPECT_EQ(daemon.asked(DaemonOp::transfers), 2u);
  EXPECT_EQ(daemon.asked(DaemonOp::uploads), 2u);
  EXPECT_EQ(daemon.asked(DaemonOp::openElsewhere), 2u);
}

TEST_F(TransfersModel, TheWatchPollsAtOnce) {
  Transfers model(&daemon, std::nullopt, clock());
  model.watch();
  ASSERT_TRUE(spinUntil([&] { return model.answered(); }));
  model.stopWatching();
  // The ticker's own first tick would come five seconds later, so the one request is the poll
  // watch() made itself.
  EXPECT_EQ(daemon.asked(DaemonOp::transfers), 1u);
}

TEST_F(TransfersModel, FailuresKeepOrReplaceTheList) {
  Transfers model(&daemon, board, clock());
  daemon.set(DaemonOp::transfers, Err(DaemonError{DaemonError::shortRead}));
  poll(model);
  // A failure other than notConnected goes through keepLastList, which publishes nothing, so even
  // the opening note survives.
  EXPECT_EQ(model.note(), "Connecting\u2026");
  daemon.set(DaemonOp::transfers, transfersReply({kUpload}));
  daemon.set(DaemonOp::uploads, elsewhereReply(1000));
  poll(model);
  // Just short of eight seconds, to show in the log below that the age is cut to 7 and not rounded
  // up.
  now += 7'900'000'000;
  Bytes twoStops = transfersReply({kUpload});
  twoStops.push_back(0);  // two stop bytes for one row
  daemon.set(DaemonOp::transfers, twoStops);
  daemon.set(DaemonOp::uploads, Bytes(5, 0));  // does not decode: the last list stays
  poll(model);
  EXPECT_FALSE(model.answered());
  EXPECT_EQ(model.rows().size(), 1u);
  EXPECT_EQ(model.elsewhere().size(), 1u);
  daemon.set(DaemonOp::transfers, Err(DaemonError{DaemonError::daemonError, "busy"}));
  daemon.set(DaemonOp::uploads, Err(DaemonError{DaemonError::shortRead}));  // fails: emptied
  poll(model);
  EXPECT_EQ(model.rows().size(), 1u);
  EXPECT_TRUE(model.elsewhere().empty());

  // The daemon out of reach: the landings alone, with the not-connected note, said once.
  home.write("landings", "Work share\t50\t2000\t500\tfull\tc.pages\t\n");
  // Unlike the failures above, this one replaces the list: the upload row goes and the landing
  // stays. The second poll brings the same note, so it adds no log line.
  daemon.set(DaemonOp::transfers, Err(DaemonError{DaemonError::notConnected}));
  poll(model);
  poll(model);
  ASSERT_EQ(model.rows().size(), 1u);
  EXPECT_TRUE(model.rows()[0].landing);
  EXPECT_EQ(model.note(), kNotConnected);

  const std::string shortBody = std::to_string(twoStops.size());
  // Compares the whole log in order, so it also proves what stayed silent: the failed uploads
  // request that emptied its list, and the repeated notConnected. The age is 7 s twice because the
  // undecodable reply did not count as hearing from the daemon.
  EXPECT_EQ(logged(),
            (std::vector<std::string>{
                "pelkDrive[host] error: transfers request failed: shortRead; keeping the last list (never answered) "
                "and asking again next poll",
                "pelkDrive[host] error: transfers reply did not decode (" + shortBody +
                    " bytes); keeping the last list (7 s old) and asking again next poll",
                "pelkDrive[host] error: uploads from other devices did not decode (5 bytes); keeping the last list",
                "pelkDrive[host] error: transfers request failed: daemonError(\"busy\"); keeping the last list (7 s "
                "old) and asking again next poll",
                "pelkDrive[host] error: transfers request failed: notConnected",
            }));
}

TEST_F(TransfersModel, WithoutAClientEveryTickSaysSoOnce) {
  Transfers model(nullptr, board, clock());
  size_t published = 0;
  model.setOnRows([&](const std::vector<LandingLine>&) { ++published; });
  // Without a client nothing goes to a worker, so the future is finished on return and no event
  // loop has to spin.
  EXPECT_TRUE(model.start().isFinished());
  EXPECT_TRUE(model.start().isFinished());
  EXPECT_EQ(published, 0u) << "without a container no board was read, so there is nothing to announce";
  EXPECT_EQ(model.note(), noContainerNote());
  // Only the two ends are checked, because the site between them can be set by the build.
  EXPECT_TRUE(noContainerNote().starts_with(
      "PELK DRIVE can't reach its own files, so transfers can't be shown. Install PELK DRIVE again from "));
  EXPECT_TRUE(noContainerNote().ends_with(". Your files weren't touched."));
  EXPECT_EQ(logged(), std::vector<std::string>{"pelkDrive[host] error: no app group container"});
}

TEST_F(TransfersModel, TheSessionFlagIsStampedIntoTheRows) {
  Transfers model(&daemon, std::nullopt, clock());
  daemon.set(DaemonOp::transfers, transfersReply({kUpload}));
  poll(model);
  size_t called = 0, changed = 0;
  model.setOnRows([&](const std::vector<LandingLine>&) { ++called; });
  QObject::connect(&model, &Transfers::rowsChanged, [&] { ++changed; });
  model.setSessionEnded(true);
  // The same value again returns early, which is why `changed` stays at 1.
  model.setSessionEnded(true);
  EXPECT_TRUE(model.rows()[0].sessionEnded);
  EXPECT_EQ(changed, 1u);
  EXPECT_EQ(called, 0u);
  poll(model);
  // The poll built fresh rows; they carry the flag because applyTransfers passes it to
  // measureRows, not because the old rows were stamped.
  EXPECT_TRUE(model.rows()[0].sessionEnded);
  model.setSessionEnded(false);
  EXPECT_FALSE(model.rows()[0].sessionEnded);
}

TEST_F(TransfersModel, ListsElsewhereAreAssignedOnlyWhenTheyChange) {
  Transfers model(&daemon, std::nullopt, clock());
  size_t elsewhere = 0, open = 0;
  QObject::connect(&model, &Transfers::elsewhereChanged, [&] { ++elsewhere; });
  QObject::connect(&model, &Transfers::openElsewhereChanged, [&] { ++open; });
  daemon.set(DaemonOp::uploads, elsewhereReply(1000));
  daemon.set(DaemonOp::openElsewhere, presenceReply(1));
  poll(model);
  poll(model);
  // The first poll went from empty to one row and signalled; the second decoded to an equal list
  // and did not.
  EXPECT_EQ(elsewhere, 1u);
  EXPECT_EQ(open, 1u);
  daemon.set(DaemonOp::uploads, elsewhereReply(2000));
  daemon.set(DaemonOp::openElsewhere, Bytes{7});  // undecodable: the last answer stays
  poll(model);
  EXPECT_EQ(elsewhere, 2u);
  EXPECT_EQ(open, 1u);
  EXPECT_EQ(model.openElsewhere().rows.size(), 1u);
  daemon.set(DaemonOp::openElsewhere, Err(DaemonError{DaemonError::notConnected}));
  poll(model);
  // Out of reach is an answer of its own with no rows, so it differs from the kept one and
  // signals, where the undecodable byte did not.
  EXPECT_EQ(open, 2u);
  EXPECT_TRUE(model.openElsewhere().rows.empty());
}

}  // namespace
}  // namespace pelk::app::models

// The Trash model on the GUI thread of a test program, over scripted daemon answers (written by the
// daemon's own record writer) and waits the test moves: what each answer shows, the loop's pauses
// after failures, restores and the refused-restore recheck.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/spine/daemon/host_stamp.h"
#include "app/models/testing/held_requester.h"
#include "app/models/testing/manual_waits.h"
#include "app/models/trash_model.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::app::models {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using models::testing::HeldRequester;
using models::testing::ManualWaits;
using ms = std::chrono::milliseconds;

// Size and expiry are the same for each entry made here, so two plain entries add up to 20 bytes;
// a case that checks a sum gives its rows their own sizes through sized.
wire::TrashEntry entry(uint64_t id, uint64_t deletedAt, std::string path) {
  wire::TrashEntry e;
  e.id = id;
  e.size = 10;
  e.deleted_at = deletedAt;
  e.expires_at = 99;
  e.path = std::move(path);
  return e;
}

// Takes the entry by value, so the caller's entry keeps its 10 bytes and the calls can be nested
// inside a table of cases.
wire::TrashEntry sized(wire::TrashEntry e, uint64_t size) {
  e.size = size;
  return e;
}

// The order of the fields is the wire format the model decodes: window in seconds, the "more"
// byte, the count, then the records. The default window of 2,592,000 seconds is 30 days.
Bytes listReply(const std::vector<wire::TrashEntry>& entries, uint64_t window = 2'592'000, bool more = false) {
  Bytes out;
  wire::put_u64(out, window);
  wire::put_u8(out, more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(entries.size()));
  for (const wire::TrashEntry& e : entries) wire::put_trash(out, e);
  return out;
}

// Only the total varies. The default of 40 bytes is a length the model accepts, while 48 makes a
// reply that carries the same total and still does not decode.
Bytes statsReply(uint64_t total, size_t length = 40) {
  // The total starts at offset 16, so the bytes before it must be there even though they stay
  // zero.
  Bytes out(16, 0);
  wire::put_u64(out, total);
  // Pads with zeros after the total: 16 bytes, then 8 for the total, then 16 more to reach 40.
  out.resize(length, 0);
  return out;
}

// Each record is three texts in a fixed order: the path, the kind of publication and the reason.
// The count goes first, so an empty list is still a complete reply.
Bytes refusedReply(const std::vector<std::array<std::string, 3>>& records) {
  Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(records.size()));
  for (const auto& r : records) {
    for (const std::string& t : r) wire::put_text(out, t);
  }
  return out;
}

// The reply of a restore is a single text with its length in front, the path where the item now
// is; the model compares it with the path the item had.
Bytes pathReply(const std::string& path) {
  Bytes out;
  wire::put_text(out, path);
  return out;
}

// Each test starts from a daemon with an empty Trash and overrides only the answers it is about.
// Tests build their own model, which takes its pauses from the waits here, so time passes only
// when a test advances them.
class TrashModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    // The sink writes into this fixture, so it must not stay installed after the test; the one it
    // replaces is kept for TearDown.
    previous = desktop::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    // All three requests of a load get a good, empty answer, so a failure in a test comes from an
    // answer that the test itself set.
    daemon->set(DaemonOp::trashList, listReply({}));
    daemon->set(DaemonOp::trashStats, statsReply(0));
    daemon->set(DaemonOp::refusedPublications, refusedReply({}));
  }
  void TearDown() override { desktop::setLogSink(std::move(previous)); }

  // Runs the event loop while it waits, because answers are applied on the GUI thread, which is
  // this one: blocking here would keep the task from ending. A failed assertion leaves only this
  // function, not the test that called it.
  static void await(QFuture<void> task) { ASSERT_TRUE(spinUntil([&] { return task.isFinished(); })); }

  // Shared with the requests in flight, which may outlive a test.
  std::shared_ptr<HeldRequester> daemon = std::make_shared<HeldRequester>();
  // The model's pauses and rechecks wait here until advanced; running() gives the pauses not yet
  // over, which is how the tests see that a loop has finished its load.
  ManualWaits waits;
  desktop::LogSink previous;
  std::vector<std::string> lines;
};

// By deletion time the six items rank 4, 2, 3, 1, 6, 5. Items 4 and 2 are probes and drop out,
// which leaves 3, 1, 6, 5; the last two have probe-like names without the leading dot, so they
// stay.
TEST_F(TrashModelTest, ListsNewestFirstWithoutTheWriteProbes) {
  TrashModel model(daemon, waits.factory());
  EXPECT_EQ(model.note(), "Connecting\u2026");
  daemon->set(DaemonOp::trashList,
             listReply({entry(1, 100, "/a.txt"), entry(2, 300, "/docs/.install-check"), entry(3, 200, "/b/c.txt"),
                        entry(4, 400, "/.eject-probe-7f"), entry(5, 50, "/install-check"),
                        entry(6, 60, "/eject-probe-1")},
                       86'400, true));
  daemon->set(DaemonOp::trashStats, statsReply(123'456));
  await(model.reload());
  std::vector<std::string> paths;
  for (const Retained& r : model.rows()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/b/c.txt", "/a.txt", "/eject-probe-1", "/install-check"}));
  EXPECT_EQ(model.note(), "");
  EXPECT_EQ(model.window(), 86'400u);
  EXPECT_TRUE(model.more());
  EXPECT_EQ(model.inTrash(), std::optional<uint64_t>(123'456));
  // The hidden items are reported in one line with their count, not in a line for each.
  EXPECT_EQ(lines, std::vector<std::string>{"pelkDrive[host] default: hid 2 of our own write-probe artifact(s) from "
                                            "Trash; they are still retained and `pelkos-dev trash ls` lists them"});

  // A list that holds nothing but a probe must read as an empty Trash: the note is chosen after
  // the probes are taken out, not from the count in the reply.
  daemon->set(DaemonOp::trashList, listReply({entry(2, 300, "/.install-check")}));
  await(model.reload());
  EXPECT_TRUE(model.rows().empty());
  EXPECT_EQ(model.note(), "Nothing deleted recently");
}

TEST_F(TrashModelTest, EachAnswerFailsOnItsOwn) {
  TrashModel model(daemon, waits.factory());
  // A good load comes first so that there are rows, a total and a refusal for the failures to
  // clear.
  daemon->set(DaemonOp::trashList, listReply({entry(1, 100, "/a.txt")}));
  daemon->set(DaemonOp::trashStats, statsReply(5));
  daemon->set(DaemonOp::refusedPublications, refusedReply({{"/x.txt", "trash_restore", "refused"}}));
  await(model.reload());
  ASSERT_EQ(model.rows().size(), 1u);
  ASSERT_EQ(model.refused().size(), 1u);

  Bytes extra = listReply({entry(1, 100, "/a.txt")});
  // One byte after the last record is enough to reject the whole list; the entry before it is not
  // shown although it is well formed.
  extra.push_back(0);
  daemon->set(DaemonOp::trashList, extra);
  daemon->set(DaemonOp::trashStats, statsReply(5, 48));
  daemon->set(DaemonOp::refusedPublications, Err(DaemonError{DaemonError::shortRead}));
  lines.clear();
  await(model.reload());
  EXPECT_TRUE(model.rows().empty());
  EXPECT_EQ(model.note(), "Trash unavailable");
  EXPECT_EQ(model.inTrash(), std::nullopt);
  EXPECT_TRUE(model.refused().empty());
  // Three failed answers in one load count once: the number is of failed loads, which sets the
  // loop's pause, not of failed requests.
  EXPECT_EQ(model.failedAttempts(), 1);

  daemon->set(DaemonOp::trashList, Err(DaemonError{DaemonError::daemonError, "the drive's index is busy"}));
  daemon->set(DaemonOp::trashStats, Err(DaemonError{DaemonError::notConnected}));
  // Announces one record and then ends, so the reply is cut short rather than empty.
  daemon->set(DaemonOp::refusedPublications, Bytes{0, 0, 0, 1});
  await(model.reload());
  EXPECT_EQ(model.failedAttempts(), 2);
  // Taken from the reply itself, so the expected line stays right if the length of a record
  // changes.
  const std::string extraBytes = std::to_string(extra.size());
  // Comparing the whole list also fixes the order: within a load the list is reported first, then
  // the total, then the refusals. The error's text is quoted in the line only when the daemon gave
  // one.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "pelkDrive[host] error: trash reply did not decode (" + extraBytes + " bytes)",
                       "pelkDrive[host] error: trash stats reply did not decode (48 bytes); the Trash total is not shown",
                       "pelkDrive[host] error: refused publications unavailable, so a refused restore is not shown: "
                       "shortRead",
                       "pelkDrive[host] error: trash request failed: daemonError(\"the drive's index is busy\")",
                       "pelkDrive[host] error: trash stats failed; the Trash total is not shown: notConnected",
                       "pelkDrive[host] error: refused-publications reply did not decode (4 bytes); a refused restore "
                       "is not shown",
                   }));
}

// A daemon that serves no drive yet (a fresh home before its first drive) has no Trash: nothing
// deleted, no failure counted and no error in the log, and the loop keeps its regular pace.
TEST_F(TrashModelTest, NoDriveServedIsAnEmptyTrashNotAFailure) {
  TrashModel model(daemon, waits.factory());
  daemon->set(DaemonOp::trashList, listReply({entry(1, 100, "/a.txt")}));
  daemon->set(DaemonOp::trashStats, statsReply(5));
  daemon->set(DaemonOp::refusedPublications, refusedReply({{"/x.txt", "trash_restore", "refused"}}));
  // Fills the model first, so the checks below show that this answer clears what was there, unlike
  // an index being built, which keeps it.
  await(model.reload());
  ASSERT_EQ(model.rows().size(), 1u);
  // The kind of error is the same daemonError that counts as a failure for a busy index, so the
  // message decides. It ends in a bracketed suffix, which must not keep it from being recognised.
  const std::string noDrive = "no such drive on this daemon [op 2146c9000000, class unclassified]";
  for (DaemonOp op : {DaemonOp::trashList, DaemonOp::trashStats, DaemonOp::refusedPublications})
    daemon->set(op, Err(DaemonError{DaemonError::daemonError, noDrive}));
  lines.clear();
  model.start();
  // One running pause means the loop's load has been applied, so the checks after it see its
  // result and not the earlier one.
  ASSERT_TRUE(spinUntil([&] { return waits.running().size() == 1; }));
  EXPECT_TRUE(model.rows().empty());
  EXPECT_EQ(model.note(), "Nothing deleted recently");
  EXPECT_EQ(model.inTrash(), std::nullopt);
  EXPECT_TRUE(model.refused().empty());
  EXPECT_EQ(model.failedAttempts(), 0);
  EXPECT_EQ(waits.running().front(), ms(30000));
  for (const std::string& line : lines) EXPECT_EQ(line.find("error"), std::string::npos) << line;
  model.stop();
}

// A drive whose index is still being built from its heads is not served for a few seconds: the
// page keeps what it shows, nothing is logged as an error or counted as a failure, and the loop
// asks again after 2 seconds until the drive answers.
TEST_F(TrashModelTest, ADriveStillBuildingItsIndexKeepsWhatIsShownAndAsksAgainSoon) {
  TrashModel model(daemon, waits.factory());
  const std::string building =
      "Work: this drive's index is being built from the drive's heads (it was empty here), and it is not served "
      "until that completes [op 2146c9000000, class unclassified]";
  for (DaemonOp op : {DaemonOp::trashList, DaemonOp::trashStats, DaemonOp::refusedPublications})
    daemon->set(op, Err(DaemonError{DaemonError::daemonError, building}));
  model.start();
  ASSERT_TRUE(spinUntil([&] { return waits.running().size() == 1; }));
  // The first note stays because the model knows nothing yet: neither "Trash unavailable" nor
  // "Nothing deleted recently" would be true.
  EXPECT_EQ(model.note(), "Connecting\u2026");
  EXPECT_EQ(model.failedAttempts(), 0);
  EXPECT_EQ(waits.running().front(), ms(2000));

  daemon->set(DaemonOp::trashList, listReply({entry(1, 100, "/a.txt")}));
  daemon->set(DaemonOp::trashStats, statsReply(5));
  daemon->set(DaemonOp::refusedPublications, refusedReply({}));
  waits.advance(ms(2000));
  // Both conditions are needed: the rows can be there before the loop has begun its next pause,
  // and front() needs a running one.
  ASSERT_TRUE(spinUntil([&] { return model.rows().size() == 1 && waits.running().size() == 1; }));
  EXPECT_EQ(waits.running().front(), ms(30000));

  // Built again later (a restart on an emptied index): the rows shown stay until it is served.
  for (DaemonOp op : {DaemonOp::trashList, DaemonOp::trashStats, DaemonOp::refusedPublications})
    daemon->set(op, Err(DaemonError{DaemonError::daemonError, building}));
  await(model.reload());
  ASSERT_EQ(model.rows().size(), 1u);
  // The total is kept along with the rows, so the summary does not lose its bytes while the index
  // is built.
  EXPECT_EQ(model.inTrash(), std::optional<uint64_t>(5));
  EXPECT_EQ(model.note(), "");
  for (const std::string& line : lines) EXPECT_EQ(line.find("error"), std::string::npos) << line;
  model.stop();
}

// The drive can begin building its index between a load's requests: a list answered and a total
// or the refused restores refused as building is the drive not served yet, not a failure, and the
// loop asks again soon.
TEST_F(TrashModelTest, ADriveThatBeginsBuildingItsIndexBetweenTheRequestsIsNotAFailure) {
  const std::string building =
      "Work: this drive's index is being built from the drive's heads (it was empty here), and it is not served "
      "until that completes [op 2146c9000001, class unclassified]";
  // The list is answered in each case, so the loop's short pause can come only from the later
  // requests; one of them refused as building is enough.
  const struct {
    const char* tag;
    std::vector<DaemonOp> refused;
  } cases[] = {{"the total", {DaemonOp::trashStats}},
               {"the refused restores", {DaemonOp::refusedPublications}},
               {"both", {DaemonOp::trashStats, DaemonOp::refusedPublications}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    lines.clear();
    daemon->set(DaemonOp::trashList, listReply({entry(1, 100, "/a.txt")}));
    daemon->set(DaemonOp::trashStats, statsReply(5));
    daemon->set(DaemonOp::refusedPublications, refusedReply({}));
    for (DaemonOp op : c.refused) daemon->set(op, Err(DaemonError{DaemonError::daemonError, building}));
    // A new model for each case, so that neither the failure count nor the building state of one
    // case reaches the next.
    TrashModel model(daemon, waits.factory());
    model.start();
    ASSERT_TRUE(spinUntil([&] { return waits.running().size() == 1; }));
    EXPECT_EQ(model.failedAttempts(), 0);
    EXPECT_EQ(waits.running().front(), ms(2000));
    for (const std::string& line : lines) EXPECT_EQ(line.find("error"), std::string::npos) << line;

    // Sets good answers again before the pause ends, because the next load is asked as soon as it
    // does.
    daemon->set(DaemonOp::trashStats, statsReply(5));
    daemon->set(DaemonOp::refusedPublications, refusedReply({}));
    waits.advance(ms(2000));
    ASSERT_TRUE(spinUntil([&] { return model.rows().size() == 1 && waits.running().size() == 1; }));
    EXPECT_EQ(model.inTrash(), std::optional<uint64_t>(5));
    EXPECT_EQ(waits.running().front(), ms(30000));
    // Ends the pause still running in the shared waits; otherwise the next case would count it
    // along with its own.
    model.stop();
  }
}

// Only the first record becomes a sentence: the second is another kind of publication and the
// third has a path without a leading slash. The sentence names the file by its last component,
// plan.key.
TEST_F(TrashModelTest, RefusedRestoresBecomeSentences) {
  TrashModel model(daemon, waits.factory());
  daemon->set(DaemonOp::refusedPublications, refusedReply({{"/docs/plan.key", "trash_restore", "403"},
                                                          {"/docs/other.key", "quota", "413"},
                                                          {"docs/rel.key", "trash_restore", "403"}}));
  await(model.reload());
  EXPECT_EQ(model.refused(),
            std::vector<std::string>{"Couldn't restore plan.key for everyone: only an Owner, an Admin or the person who "
                                     "deleted it can. It's back on this device only, and nothing on the drive was "
                                     "touched. Ask one of them to restore it."});
}

// The pause doubles with each failed load in a row: 2, 4, 8 and 16 seconds after one to four. The
// fifth would give 32, so it is held at 30, as are the sixth and seventh.
TEST_F(TrashModelTest, TheLoopWaitsLongerAfterFailures) {
  TrashModel model(daemon, waits.factory());
  daemon->set(DaemonOp::trashList, Err(DaemonError{DaemonError::notConnected}));
  model.start();
  std::vector<ms> pauses;
  for (int load = 1; load <= 7; ++load) {
    // Waits for the count and the pause together, so that each pause is read once and belongs to
    // this load.
    ASSERT_TRUE(spinUntil([&] { return model.failedAttempts() == load && waits.running().size() == 1; }));
    pauses.push_back(waits.running().front());
    // The next load asks at once when its pause ends; the answer is changed while none is asked.
    if (load == 7) daemon->set(DaemonOp::trashList, listReply({}));
    // Moves time by exactly the pause that is running, which ends it and starts one more load.
    waits.advance(waits.running().front());
  }
  EXPECT_EQ(pauses, (std::vector<ms>{ms(2000), ms(4000), ms(8000), ms(16000), ms(30000), ms(30000), ms(30000)}));
  // One good load brings the pause back to the regular 30 seconds.
  ASSERT_TRUE(spinUntil([&] { return model.failedAttempts() == 0 && waits.running().size() == 1; }));
  EXPECT_EQ(waits.running().front(), ms(30000));
  model.stop();
  EXPECT_TRUE(waits.running().empty());
  // After stop, twice the regular pace passes without a request, so no pause was left behind that
  // could start the loop again.
  const size_t asked = daemon->asked(DaemonOp::trashList);
  waits.advance(ms(60000));
  EXPECT_EQ(daemon->asked(DaemonOp::trashList), asked);
}

// An empty list gives an empty line whatever the window and total. "item" or "items" follows the
// number of rows listed, so one row with more on the drive reads "1+ item".
TEST_F(TrashModelTest, TheSummaryLine) {
  struct Case {
    std::vector<wire::TrashEntry> rows;
    // In seconds, and rounded down to whole days: 86,399 gives no day part, 86,400 gives 1, and 30
    // days plus 86,399 seconds still gives 30.
    uint64_t window;
    // Chooses the source of the bytes: true takes the drive's total, as the list is incomplete,
    // and false adds up the rows. The film case shows it: 693,000 + 7,000 gives 700 KB, not the
    // total of 12,288.
    bool more;
    std::optional<uint64_t> total;  // none: the total's request fails
    std::string line;
  } cases[] = {
      {{}, 2'592'000, true, 5, ""},
      {{entry(1, 1, "/a")}, 0, false, std::nullopt, "1 item"},
      {{entry(1, 1, "/a"), entry(2, 2, "/b")}, 86'399, true, 1'500'000, "2+ items \u00b7 1.5 MB in Trash"},
      {{entry(1, 1, "/a"), entry(2, 2, "/b")}, 86'400, false, std::nullopt, "2 items \u00b7 1-day window"},
      {{entry(1, 1, "/a")}, 2'592'000 + 86'399, true, 0, "1+ item \u00b7 0 bytes in Trash \u00b7 30-day window"},
      {{entry(1, 1, "/a")}, 0, true, std::numeric_limits<uint64_t>::max(), "1+ item \u00b7 9.22 EB in Trash"},
      // Every item listed: the line adds up their own sizes, not what the drive holds for them (a
      // fixed charge for each retained item and the versions that were replaced).
      {{sized(entry(1, 1, "/note.txt"), 7)}, 0, false, 4'103, "1 item \u00b7 7 bytes in Trash"},
      {{sized(entry(1, 1, "/Film"), 693'000), sized(entry(2, 2, "/b.txt"), 7'000)}, 2'592'000, false, 12'288,
       "2 items \u00b7 700 KB in Trash \u00b7 30-day window"},
      {{sized(entry(1, 1, "/a"), 0)}, 0, false, 4'096, "1 item \u00b7 0 bytes in Trash"},
      {{sized(entry(1, 1, "/a"), std::numeric_limits<uint64_t>::max()), sized(entry(2, 2, "/b"), 5)}, 0, false, 5,
       "2 items \u00b7 9.22 EB in Trash"},  // a sum past the count holds stays at its largest
  };
  for (const Case& c : cases) {
    daemon->set(DaemonOp::trashList, listReply(c.rows, c.window, c.more));
    if (c.total) {
      daemon->set(DaemonOp::trashStats, statsReply(*c.total));
    } else {
      // Without a total the line gives no bytes at all, even when every item is listed and their
      // sizes could be added.
      daemon->set(DaemonOp::trashStats, Err(DaemonError{DaemonError::notConnected}));
    }
    TrashModel model(daemon, waits.factory());
    await(model.reload());
    EXPECT_EQ(model.summary(), c.line) << c.rows.size() << " rows, window " << c.window;
  }
}

// The same rows with more of them on the drive than listed, and then not: the page's "+" follows.
TEST_F(TrashModelTest, AnnouncesWhenTheDriveHoldsMoreOrNoLonger) {
  TrashModel model(daemon, waits.factory());
  int announced = 0;
  QObject::connect(&model, &TrashModel::moreChanged, [&] { ++announced; });
  // The second number is the running count of signals. A new model starts with no more, so the
  // first true announces, the repeated true does not, and false announces again.
  for (const auto& [more, times] : {std::pair{true, 1}, std::pair{true, 1}, std::pair{false, 2}}) {
    daemon->set(DaemonOp::trashList, listReply({entry(1, 1, "/a")}, 86'400, more));
    await(model.reload());
    EXPECT_EQ(model.more(), more);
    EXPECT_EQ(announced, times);
  }
}

TEST_F(TrashModelTest, WithoutAClient) {
  TrashModel model(nullptr, waits.factory());
  // Checked without running the event loop: with no client there is nothing to wait for, so the
  // task is already finished.
  EXPECT_TRUE(model.reload().isFinished());
  EXPECT_EQ(model.note(), "Trash unavailable");
  EXPECT_EQ(model.failedAttempts(), 1);
  EXPECT_TRUE(model.restore(Retained{}).isFinished());
  EXPECT_TRUE(model.landed().empty());
  model.start();
  // The reload above was the first failure and the loop's own load is the second, so the pause is
  // 2 to the power of 2, or 4 seconds. It is running as soon as start returns.
  EXPECT_EQ(waits.running(), std::vector<ms>{ms(4000)});
  model.stop();
  // One line for the reload and one for the loop's load; the restore without a client logs
  // nothing.
  EXPECT_EQ(lines, std::vector<std::string>(2, "pelkDrive[host] error: trash unavailable: no app group container"));
}

TEST_F(TrashModelTest, RestoresSayWhereAndRecheckTheRefusals) {
  TrashModel model(daemon, waits.factory(), [] { return std::string("studio, 2024-05-01 14.03.09"); });
  const Retained top{7, 10, 100, 99, 0, 0, "", "/a.txt", 0};
  const Retained nested{8, 10, 100, 99, 0, 0, "", "/docs/notes.txt", 0};

  daemon->set(DaemonOp::trashRestore, pathReply("/a.txt"));
  // Keeps the restore unanswered, so the item can be seen in restoring() before the answer takes
  // it out.
  daemon->hold();
  QFuture<void> task = model.restore(top);
  EXPECT_EQ(model.restoring(), std::set<uint64_t>{7});
  daemon->release();
  await(task);
  EXPECT_TRUE(model.restoring().empty());
  EXPECT_EQ(model.landed(), "a.txt is back in the top of the drive.");

  daemon->set(DaemonOp::trashRestore, pathReply("/docs/notes.txt"));
  await(model.restore(nested));
  EXPECT_EQ(model.landed(), "notes.txt is back in /docs.");
  // The daemon answers with another path than the item had, and that difference alone selects the
  // sentence about the taken name.
  daemon->set(DaemonOp::trashRestore, pathReply("/docs/notes 2.txt"));
  await(model.restore(nested));
  EXPECT_EQ(model.landed(), "/docs/notes.txt was taken, so notes.txt came back as /docs/notes 2.txt.");

  // The gateway refuses the restore for everyone: its sentence shows once the recheck asks.
  ASSERT_TRUE(spinUntil([&] { return daemon->asked(DaemonOp::refusedPublications) == 3; }));
  daemon->set(DaemonOp::refusedPublications, refusedReply({{"/docs/notes.txt", "trash_restore", "403"}}));
  const size_t before = daemon->asked(DaemonOp::refusedPublications);
  // One millisecond short of the 800 of the recheck, so nothing may be asked yet; the next
  // millisecond makes it due.
  waits.advance(ms(799));
  EXPECT_EQ(daemon->asked(DaemonOp::refusedPublications), before);
  waits.advance(ms(1));
  ASSERT_TRUE(spinUntil([&] { return model.refused().size() == 1; }));
  EXPECT_TRUE(model.refused()[0].starts_with("Couldn't restore notes.txt for everyone"));

  // A failed restore says so and still reloads; an undecodable one does not.
  daemon->set(DaemonOp::trashRestore, Err(DaemonError{DaemonError::daemonError, "item 8 is not in the trash"}));
  await(model.restore(nested));
  EXPECT_EQ(model.landed(),
            "notes.txt didn\u2019t come back. Nothing was changed; try Restore again. (daemonError(\"item 8 is not in "
            "the trash\"))");
  // Three successful restores and this failed one each reloaded the list, which makes four.
  ASSERT_TRUE(spinUntil([&] { return daemon->asked(DaemonOp::trashList) == 4; }));
  // The length says 9 bytes and only one follows, so where the item went cannot be read; the
  // message therefore asks to check the drive instead of saying that nothing changed.
  daemon->set(DaemonOp::trashRestore, Bytes{0, 9, 'x'});
  const size_t running = waits.running().size();
  await(model.restore(nested));
  EXPECT_EQ(model.landed(),
            "PELK DRIVE couldn\u2019t confirm where notes.txt went. Check the drive before you try again. (3 bytes did "
            "not decode)");
  // No new pause was added, so an answer that cannot be read schedules no recheck.
  EXPECT_EQ(waits.running().size(), running);
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "pelkDrive[host] default: restored item 7 to /a.txt") !=
              lines.end());
  EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                        "pelkDrive[host] error: restore of item 8 failed: daemonError(\"item 8 is not in the trash\")") !=
              lines.end());
  EXPECT_EQ(lines.back(), "pelkDrive[host] error: restore reply did not decode (3 bytes)");
}

// Answers the trash list as it was when asked; the first list asked waits until the test opens it.
class FirstListWaits final : public DaemonRequesting {
 public:
  // Requests run on worker threads while the test changes the list, so both go through the mutex.
  void setList(Bytes reply) {
    std::lock_guard hold(mu_);
    list_ = std::move(reply);
  }
  // The flag stays set, so a first list that begins to wait only after this call passes at once;
  // the notification wakes one already waiting.
  void open() {
    {
      std::lock_guard hold(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  int listsAsked() const {
    std::lock_guard hold(mu_);
    return lists_;
  }
  // The lock is held throughout except during the wait, which releases it, so a second load can be
  // answered while the first list is held back. The other two requests never wait.
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView) const override {
    std::unique_lock hold(mu_);
    if (op == DaemonOp::trashStats) return statsReply(0);
    if (op != DaemonOp::trashList) return refusedReply({});
    // Copied before the wait, so the held request later answers with the old list even after
    // setList has replaced it.
    const Bytes answer = list_;
    // The count goes up before the wait and under the lock, so once listsAsked() gives 1 the first
    // request already has its copy.
    if (lists_++ == 0) cv_.wait(hold, [&] { return open_; });
    return answer;
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  Bytes list_;
  bool open_ = false;
  mutable int lists_ = 0;
};

// The early load carries the list with /a.txt and the later one an empty list. Applied in order of
// arrival, the early one would put the row back.
TEST_F(TrashModelTest, AnEarlierLoadAnsweringLateDoesNotPutBackWhatALaterOneRemoved) {
  auto gated = std::make_shared<FirstListWaits>();
  gated->setList(listReply({entry(1, 100, "/a.txt")}));
  TrashModel model(gated, waits.factory());
  QFuture<void> early = model.reload();
  // Without this wait the second reload's list could be the first one asked; it would then be
  // held, and awaiting it would not end.
  ASSERT_TRUE(spinUntil([&] { return gated->listsAsked() == 1; }));
  // The item is restored meanwhile; the reload after it answers first.
  gated->setList(listReply({}));
  await(model.reload());
  EXPECT_TRUE(model.rows().empty());
  gated->open();
  // A load whose answers are dropped must still finish its task, and only then is the check of the
  // rows meaningful.
  await(early);
  EXPECT_TRUE(model.rows().empty()) << "the late answer of the earlier load is dropped";
  EXPECT_EQ(model.note(), "Nothing deleted recently");
}

TEST(TrashTexts, PlacesAndStamps) {
  EXPECT_EQ(restoredPlaceText("/a.txt"), "the top of the drive");
  EXPECT_EQ(restoredPlaceText("a.txt"), "the top of the drive");
  EXPECT_EQ(restoredPlaceText("/docs/a.txt"), "/docs");
  EXPECT_EQ(restoredPlaceText("/docs/2024/a.txt"), "/docs/2024");
  EXPECT_TRUE(isWriteProbe("/x/.install-check"));
  // The prefix alone is enough for this probe, with nothing after it, while ".install-check" must
  // be the whole last component: with ".txt" added it is an ordinary file.
  EXPECT_TRUE(isWriteProbe("/.eject-probe-"));
  EXPECT_FALSE(isWriteProbe("/x/install-check"));
  EXPECT_FALSE(isWriteProbe("/x/.install-check.txt"));
  // The limit takes 8 bytes with the highest first, so 200 is in the last; then a two-byte length
  // of 1 and the path "/".
  EXPECT_EQ(trashListRequest(), (Bytes{0, 0, 0, 0, 0, 0, 0, 200, 0, 1, '/'}));

  // 2024-05-01 12:03:09 UTC, read in the test's own zone.
  const int64_t when = 1'714'564'989'000;
  const time_t seconds = when / 1000;
  struct tm local {};
  // The expected text is built from local time, as the stamp is, so the test passes in any time
  // zone.
  ASSERT_TRUE(::localtime_r(&seconds, &local));
  char expected[32];
  ::strftime(expected, sizeof expected, "%Y-%m-%d %H.%M.%S", &local);
  EXPECT_EQ(hostStampOf(std::string("studio"), when), std::string("studio, ") + expected);
  EXPECT_EQ(hostStampOf(std::nullopt, when), std::string("this device, ") + expected);
  // An empty host name counts as none, so the stamp never begins with a bare comma.
  EXPECT_EQ(hostStampOf(std::string(""), when).rfind("this device, ", 0), 0u);
  // Ten characters of date, a space and eight of time make 19, so the text was written in full and
  // fits the buffer.
  EXPECT_EQ(std::string(expected).size(), 19u);
}

}  // namespace
}  // namespace pelk::app::models

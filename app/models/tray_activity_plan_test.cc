// The activity plan as tables: which rows need attention, how the rest fold into the up and down
// groups, the groups' figures, titles and lines, and the tint of a transfer row's bar.
#include "app/models/tray_activity_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelk::app::views {
namespace {

using models::LandingLine;
using State = LandingLine::State;

// An upload with all its bytes on this device. owed is separate from size, so a test can build a
// row that is half sent or one that owes more than its size.
Transfer upload(uint64_t id, uint64_t size = 100, uint64_t owed = 100) {
  Transfer t;
  t.drive = "Work";
  t.fileID = id;
  t.size = size;
  t.local = size;
  t.owed = owed;
  t.flags = 0x10;
  t.path = "/up" + std::to_string(id);
  return t;
}

// owed and flags keep their defaults, and the tests count on such a row being taken as a download
// that nothing has stopped.
Transfer download(uint64_t id, uint64_t size = 100, uint64_t local = 0) {
  Transfer t;
  t.drive = "Work";
  t.fileID = id;
  t.size = size;
  t.local = local;
  t.path = "/down" + std::to_string(id);
  return t;
}

// Replaces the flags instead of adding to them, so with(upload(1), 0x50) has to repeat the 0x10
// that upload() set. Leaving out stop clears any earlier reason.
Transfer with(Transfer t, uint8_t flags, std::optional<uint8_t> stop = std::nullopt) {
  t.flags = flags;
  t.stop = stop;
  return t;
}

// Starts from an upload, so the row owes 100 bytes in every state; a test that wants a landing
// with nothing owed sets owed to 0 afterwards. The 40 prepared bytes of 100 are what
// BytesLeftByKindOfRow relies on.
Transfer landing(uint64_t id, State state) {
  Transfer t = upload(id);
  LandingLine line;
  line.share = "Work";
  line.fileID = id;
  line.size = 100;
  line.prepared = 40;
  line.state = state;
  t.landing = line;
  return t;
}

// make counts neverLanded only on rows in the kept state, so the helper sets both.
Transfer neverLanded(uint64_t id) {
  Transfer t = landing(id, State::kept);
  t.landing->neverLanded = true;
  return t;
}

// Copies kept for the person are listed among the attention rows, yet none counts as moving: a
// board of them alone leaves the tab settled. Those of saves that never landed are counted for the
// one way to clear them all.
TEST(TrayActivityPlan, KeptCopiesDoNotCountAsMoving) {
  struct Case {
    std::vector<Transfer> rows;
    size_t moving, neverLanded, attention;
  };
  // In the mixed board of four, the upload and the waiting landing move (2), one kept copy never
  // landed (1), and all but the upload need attention (3). In the last board all three landings
  // move, while the finishing one needs no attention.
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{neverLanded(1), neverLanded(2), neverLanded(3)}, 0, 3, 3},
      {{landing(1, State::kept)}, 0, 0, 1},
      {{neverLanded(1), landing(2, State::kept), upload(3), landing(4, State::waiting)}, 2, 1, 3},
      {{landing(1, State::full), landing(2, State::unsure), landing(3, State::finishing)}, 3, 0, 2},
  };
  for (const Case& c : cases) {
    const TrayActivityPlan plan = TrayActivityPlan::make(c.rows);
    EXPECT_EQ(plan.moving, c.moving) << c.rows.size();
    EXPECT_EQ(plan.neverLanded, c.neverLanded) << c.rows.size();
    EXPECT_EQ(plan.attention.size(), c.attention) << c.rows.size();
  }
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// membership.
std::vector<uint64_t> ids(const std::vector<Transfer>& rows) {
  std::vector<uint64_t> out;
  for (const Transfer& r : rows) out.push_back(r.fileID);
  return out;
}

// The rows come in near pairs that differ in one condition. A wait for the cloud needs attention
// on a download but not on an upload, and a stopped download needs it whatever the reason, or with
// none. Of the five landing states only finishing stays out.
TEST(TrayActivityPlan, WhichRowsNeedAttention) {
  // Set outside the table because with() changes only flags and stop.
  Transfer ended = upload(1);
  ended.sessionEnded = true;
  const struct {
    const char* what;
    Transfer row;
    bool attention;
  } cases[] = {
      {"an upload that needs nothing", upload(1), false},
      {"a download on its way", download(1, 100, 30), false},
      {"a download paused (reason 1)", with(download(1), 0x20, 1), true},
      {"a download being fetched", with(download(1, 100, 30), 0x40), false},
      {"a download retried, waiting for the cloud", with(download(1), 0x60), true},
      {"a download halted for a sign-in (reason 2)", with(download(1), 0x20, 2), true},
      {"a download halted for room (reason 3)", with(download(1), 0x20, 3), true},
      {"a download halted with no reason", with(download(1), 0x20), true},
      {"an upload waiting for the cloud", with(upload(1), 0x50), false},
      {"an upload held by an ended sign-in", ended, true},
      {"a landing finishing", landing(1, State::finishing), false},
      {"a landing waiting", landing(1, State::waiting), true},
      {"a landing unsure", landing(1, State::unsure), true},
      {"a landing with no room", landing(1, State::full), true},
      {"a landing kept", landing(1, State::kept), true},
  };
  for (const auto& c : cases) EXPECT_EQ(needsAttention(c.row), c.attention) << c.what;
}

// Goes from an empty input through a single direction to a mixed one, then covers two rows that
// share an identity and two that share only a file id.
TEST(TrayActivityPlan, AttentionFirstThenTheUpAndDownGroupsInOrder) {
  EXPECT_EQ(TrayActivityPlan::make({}), TrayActivityPlan{});

  // The ids are out of order on purpose: the group must keep the input order, not sort it.
  const auto onlyUploads = TrayActivityPlan::make({upload(3), upload(1), upload(2)});
  EXPECT_TRUE(onlyUploads.attention.empty());
  ASSERT_EQ(onlyUploads.groups.size(), 1u);
  EXPECT_EQ(onlyUploads.groups[0].id(), "up");
  EXPECT_EQ(ids(onlyUploads.groups[0].rows), (std::vector<uint64_t>{3, 1, 2}));

  // A landing that finishes is grouped by what it owes, so with owed at 0 it joins the downloads,
  // although transferTint still gives it the upload tint.
  Transfer finishing = landing(7, State::finishing);
  finishing.owed = 0;  // nothing owed any more: a download by its bytes
  const auto mixed = TrayActivityPlan::make({download(5, 100, 10), with(download(6), 0x20, 1), upload(4),
                                             landing(8, State::waiting), finishing, with(upload(9), 0x50)});
  // The paused download 6 and the waiting landing 8 are taken out first; what remains splits into
  // uploads 4 and 9 and downloads 5 and 7.
  EXPECT_EQ(ids(mixed.attention), (std::vector<uint64_t>{6, 8}));
  ASSERT_EQ(mixed.groups.size(), 2u);
  EXPECT_EQ(mixed.groups[0].kind, TrayActivityPlan::Kind::up);
  EXPECT_EQ(ids(mixed.groups[0].rows), (std::vector<uint64_t>{4, 9}));
  EXPECT_EQ(mixed.groups[1].id(), "down");
  EXPECT_EQ(ids(mixed.groups[1].rows), (std::vector<uint64_t>{5, 7}));

  // Another row of a file that needs attention is in no group.
  const auto twice = TrayActivityPlan::make({download(2, 100, 50), with(download(2), 0x60)});
  // The plain row comes before the one that needs attention, so this holds only because make
  // collects every held identity before it groups.
  EXPECT_EQ(ids(twice.attention), (std::vector<uint64_t>{2}));
  EXPECT_TRUE(twice.groups.empty());
  // The same file id on another drive is another file.
  Transfer elsewhere = download(2, 100, 50);
  elsewhere.drive = "Home";
  // The Work row is held, and the Home row still forms its own down group.
  EXPECT_EQ(TrayActivityPlan::make({elsewhere, with(download(2), 0x60)}).groups.size(), 1u);
}

// Builds a group without make, so the figures are tested apart from the sorting; it also allows
// rows that make would have put under attention.
TrayActivityPlan::Group groupOf(TrayActivityPlan::Kind kind, std::vector<Transfer> rows) { return {kind, std::move(rows)}; }

// An empty rate and a rate of 0 are different inputs here: the first reads "measuring", the second
// "waiting".
Transfer rated(Transfer t, std::optional<double> rate) {
  t.bytesPerSecond = rate;
  return t;
}

// The time comes from the left bytes over the summed rate. 10'000'000 less 4'010'000 at 100'000 a
// second is 59.9 s, just under a minute; less 3'900'000 it is 61 s, rounded up to 2 min. In the
// last case 300'000'000 bytes at 1'000 + 3'000 a second take 75'000 s, or 1'250 minutes: 20 hr, 50
// min. The unrated row adds its bytes but no rate.
TEST(TrayActivityPlan, GroupFiguresTitlesAndLines) {
  using Kind = TrayActivityPlan::Kind;
  const struct {
    const char* what;
    TrayActivityPlan::Group group;
    double fraction;
    std::optional<double> rate;
    const char* title;
    const char* line;
  } cases[] = {
      {"three empty files", groupOf(Kind::down, {download(1, 0), download(2, 0), download(3, 0)}), 1, std::nullopt,
       "Downloading 3 files", "0 bytes of 0 bytes, measuring"},
      {"one upload half sent, no rate yet", groupOf(Kind::up, {upload(1, 2'000'000, 1'000'000)}), 0.5, std::nullopt,
       "Uploading 1 file", "1 MB of 2 MB, measuring"},
      {"a measured rate of 0", groupOf(Kind::up, {rated(upload(1, 2'000'000, 1'000'000), 0.0)}), 0.5, 0.0,
       "Uploading 1 file", "1 MB of 2 MB, waiting"},
      {"59.9 s to go", groupOf(Kind::down, {rated(download(1, 10'000'000, 4'010'000), 100'000)}), 0.401, 100'000.0,
       "Downloading 1 file", "under a minute left, 4 MB of 10 MB"},
      {"61 s to go", groupOf(Kind::down, {rated(download(1, 10'000'000, 3'900'000), 100'000)}), 0.39, 100'000.0,
       "Downloading 1 file", "2 min left, 3.9 MB of 10 MB"},
      {"rates add, unrated rows count none",
       groupOf(Kind::down, {rated(download(1, 100'000'000), 1'000), download(2, 100'000'000),
                            rated(download(3, 100'000'000), 3'000)}),
       0, 4'000.0, "Downloading 3 files", "20 hr, 50 min left, 0 bytes of 300 MB"},
  };
  for (const auto& c : cases) {
    // The fraction is a quotient and gets a tolerance; the rates are sums of whole numbers, which
    // a double holds exactly, so they are compared for equality.
    EXPECT_NEAR(c.group.fraction(), c.fraction, 1e-12) << c.what;
    EXPECT_EQ(c.group.rate(), c.rate) << c.what;
    EXPECT_EQ(c.group.title(), c.title) << c.what;
    EXPECT_EQ(c.group.line(), c.line) << c.what;
  }
  std::vector<Transfer> twelve;
  for (uint64_t i = 0; i < 12; ++i) twelve.push_back(download(i));
  EXPECT_EQ(groupOf(Kind::down, twelve).title(), "Downloading 12 files");
}

// Each row hits a different rule of Transfer::bytesLeft, and the sum is then checked over all of
// them.
TEST(TrayActivityPlan, BytesLeftByKindOfRow) {
  Transfer landed = landing(1, State::finishing);  // 100 bytes, 40 prepared
  Transfer over = upload(2, 100, 500);              // owed past the size counts the size
  Transfer down = download(3, 100, 130);            // more here than the size: nothing left
  // The landing also owes 100 bytes, yet its size less the prepared bytes is what counts.
  EXPECT_EQ(bytesLeft({landed}), 60u);
  EXPECT_EQ(bytesLeft({over}), 100u);
  EXPECT_EQ(bytesLeft({down}), 0u);
  // 60 + 100 + 0 + 30, the last from a download with 20 of its 50 bytes here.
  EXPECT_EQ(bytesLeft({landed, over, down, download(4, 50, 20)}), 190u);
  const uint64_t huge = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(bytesLeft({download(5, huge), download(6, huge)}), huge);  // saturates, never wraps
}

// Values sit on both sides of each change in wording: 59.9 and 60, 60 and 61, 3600 and 3601. 3601
// s rounds up to 61 minutes, hence "1 hr, 1 min". The two-day case has 2 spare minutes that are
// dropped because its hours are 0. The huge and infinite values must be caught before the
// conversion to an integer.
TEST(TrayActivityPlan, TimeLeftTexts) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "under a minute"},      {59.9, "under a minute"},  {std::nan(""), "under a minute"},
      {60, "1 min"},              {61, "2 min"},             {3600, "1 hr"},
      {3601, "1 hr, 1 min"},      {86'400, "1 day"},         {90'000, "1 day, 1 hr"},
      {2 * 86'400 + 120, "2 days"}, {1e300, "a while"},     {std::numeric_limits<double>::infinity(), "a while"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeLeftText(c.seconds), c.text) << c.seconds;
}

// The order of the checks in transferTint matters as much as the checks: several rows here meet
// more than one of them, such as a full landing that also owes bytes.
TEST(TrayActivityPlan, TintOfATransferBar) {
  // The same flags without the ended session give transferDownloading in the table, so the session
  // alone turns this bar to signalDanger.
  Transfer ended = with(download(1), 0x40);
  ended.sessionEnded = true;
  Transfer finishingDown = landing(1, State::finishing);
  // With bytes owed the row would take its tint as an upload and never reach the check for a
  // landing.
  finishingDown.owed = 0;
  const struct {
    const char* what;
    Transfer row;
    const char* tint;
  } cases[] = {
      {"a download halted for a reason", with(download(1), 0x20, 3), "signalDanger"},
      {"a download halted, no reason", with(download(1), 0x20), "signalDanger"},
      {"a landing with no room", landing(1, State::full), "signalDanger"},
      {"a landing kept", landing(1, State::kept), "signalDanger"},
      {"a wait held by an ended sign-in", ended, "signalDanger"},
      {"an upload", upload(1), "transferUploading"},
      {"an upload waiting for the cloud", with(upload(1), 0x50), "transferUploading"},
      {"a download retried, waiting for the cloud", with(download(1), 0x60), "ink3"},
      {"a download being fetched", with(download(1, 100, 10), 0x40), "transferDownloading"},
      {"a download paused", with(download(1), 0x20, 1), "ink3"},
      {"a landing finishing, nothing owed", finishingDown, "transferUploading"},
      {"a download moving", download(1, 100, 10), "transferDownloading"},
  };
  for (const auto& c : cases) EXPECT_EQ(transferTint(c.row), c.tint) << c.what;
}

}  // namespace
}  // namespace pelk::app::views

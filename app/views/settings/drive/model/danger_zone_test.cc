/*
 * Checks the Danger zone rules against tables of inputs and expected results, at one fixed time,
 * in UTC and with English number style. Each table is run by a loop that names the failing row, so
 * a new case is usually one more row. The expected texts are exact, so a change of wording in the
 * rules has to be made here too.
 */
#include "app/views/settings/drive/model/danger_zone.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>

#include "app/services/settings/outcome_tone.h"
#include "app/services/settings/testing/fixed_zone.h"

namespace pelk::app::views {
namespace {

using namespace std::chrono_literals;

// Counts in an English locale's style.
const bool kInEnglish = [] {
  UErrorCode status = U_ZERO_ERROR;
  // ICU's default locale belongs to the whole process. Setting it while the program's globals are
  // initialized puts it in place before a test runs, and the result is kept so that a test can
  // check it.
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  return U_SUCCESS(status);
}();

// Days in UTC, whatever zone the process has and whichever test of the program ran before.
class DangerZone : public ::testing::Test {
  // A member of the fixture, and GoogleTest builds a new fixture for each test, so the zone is set
  // up anew each time.
  testing::FixedZone utc_{"UTC"};
};

// Noon leaves room on both sides: three hours later is still the same day, and whole days added or
// taken away land at noon of another date.
const DangerClock kNow = DangerClock(std::chrono::seconds(1767268800));  // 2026-01-01T12:00:00Z

// Sets just the counts the tiles read, plus an id and a name; the rest keeps its defaults,
// including no uploads on other devices.
DriveSettings footage(int64_t people, int64_t links, uint64_t bytes) {
  DriveSettings d;
  d.id = "d-1";
  d.name = "Footage";
  d.peopleCount = people;
  d.linkCount = links;
  d.teamBytes = bytes;
  return d;
}

// Without a name this is the state afterRetire builds, so the same helper serves as input and as
// expected result.
RetireState retiredAt(DangerClock until, std::optional<std::string> by = std::nullopt) {
  return {RetireState::Retired{until, std::move(by)}};
}

TEST_F(DangerZone, TheTilesSayWhoLosesTheDriveItsLinksAndItsFiles) {
  // Stops the test here if the locale was refused, since "1,234" below depends on it.
  ASSERT_TRUE(kInEnglish);
  // The people counts 0, 1, 2 and 1234 reach each wording and the thousands separator. The links
  // go through none, one and several, where none drops the tile, and the bytes through unknown and
  // a real size.
  const struct {
    int64_t people, links;
    uint64_t bytes;
    std::vector<Consequence> rows;
  } cases[] = {
      {0, 0, 0,
       {{"person.2", "Everyone", "loses it from their apps and Files"},
        {"clock.arrow.circlepath", "Its files", "kept for 30 days, then deleted for good"}}},
      {1, 1, 0,
       {{"person.2", "1 person", "loses it from their apps and Files"},
        {"link", "1 share link", "stop working"},
        {"clock.arrow.circlepath", "Its files", "kept for 30 days, then deleted for good"}}},
      {2, 0, 0,
       {{"person.2", "2 people", "lose it from their apps and Files"},
        {"clock.arrow.circlepath", "Its files", "kept for 30 days, then deleted for good"}}},
      {1234, 2, 5'000'000'000,
       {{"person.2", "1,234 people", "lose it from their apps and Files"},
        {"link", "2 share links", "stop working"},
        {"clock.arrow.circlepath", "5 GB", "kept for 30 days, then deleted for good"}}},
  };
  for (const auto& c : cases) {
    // The counts are printed on a failure because these rows have no name.
    EXPECT_EQ(retireConsequenceRows(footage(c.people, c.links, c.bytes)), c.rows) << c.people << " " << c.links;
  }
  // The confirmation's sentence writes the count in plain digits.
  EXPECT_EQ(SettingsConfirm::retireConsequences(retiringDriveOf(footage(1234, 2, 0))),
            "It disappears from 1234 people\u2019s apps and Files. 2 share links stop working. Its files are kept for "
            "30 days, then deleted for good. Nothing is deleted today.");
}

TEST_F(DangerZone, TheTimelineCountsTheDaysLeftToBringTheDriveBack) {
  // The rows reach both ends of the clamp. Twelve days ahead gives (30 - 12) / 30 = 0.6, while 40
  // days ahead is held at 30 and gives 0. An end 48 hours ago and one later today both leave 0
  // days and a full bar, yet their right-hand texts differ because those come from the unclamped
  // end.
  const struct {
    const char* name;
    RetireState state;
    RetireTimeline timeline;
  } cases[] = {
      {"not retired", {RetireState::Idle{}},
       {0.0, "Today: hidden from everyone", "Bring it back any time before day 30", "Jan 31: deleted for good"}},
      {"retired, 12 days ahead", retiredAt(kNow + 12 * 24h),
       {0.6, "Retired", "12 days to bring it back", "Jan 13: deleted for good"}},
      {"retired, already past", retiredAt(kNow - 48h), {1.0, "Retired", "0 days to bring it back", "Dec 30: deleted for good"}},
      {"retired, more than 30 days ahead", retiredAt(kNow + 40 * 24h),
       {0.0, "Retired", "30 days to bring it back", "Feb 10: deleted for good"}},
      {"retired, later today", retiredAt(kNow + 3h), {1.0, "Retired", "0 days to bring it back", "3:00 PM: deleted for good"}},
  };
  for (const auto& c : cases) {
    const RetireTimeline t = retireTimeline(c.state, kNow);
    // Compared with a tolerance, as 0.6 has no exact binary form; this is why the fields are
    // checked one by one instead of with the struct's own equality.
    EXPECT_NEAR(t.fraction, c.timeline.fraction, 1e-9) << c.name;
    EXPECT_EQ(t.left, c.timeline.left) << c.name;
    EXPECT_EQ(t.middle, c.timeline.middle) << c.name;
    EXPECT_EQ(t.right, c.timeline.right) << c.name;
  }
}

TEST_F(DangerZone, TheRetireButtonAsksOnlyWhenItCanBeDone) {
  // After the ready row, each row changes one thing, so a failure points at the condition that
  // broke. Failed is the changed state that must leave the button enabled.
  const struct {
    const char* name;
    RetireState state;
    bool signedIn, online, soon;
    RetireButton button;
  } cases[] = {
      {"ready", {RetireState::Idle{}}, true, true, false, {"Retire this drive\u2026", true, false}},
      {"coming soon", {RetireState::Idle{}}, true, true, true, {"Retire this drive\u2026", false, true}},
      {"retiring", {RetireState::Retiring{}}, true, true, false, {"Retiring\u2026", false, false}},
      {"retired", retiredAt(kNow + 24h), true, true, false, {"Retire this drive\u2026", false, false}},
      {"failed: it may be tried again", {RetireState::Failed{"No."}}, true, true, false, {"Retire this drive\u2026", true, false}},
      {"offline", {RetireState::Idle{}}, true, false, false, {"Retire this drive\u2026", false, false}},
      {"signed out", {RetireState::Idle{}}, false, true, false, {"Retire this drive\u2026", false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(retireButton(c.state, c.signedIn, c.online, c.soon), c.button) << c.name;
}

TEST_F(DangerZone, TheNoticesTellTheSessionTheStateAndTheOutcome) {
  // Both are false here, which shows that the sign-in notice wins over the offline one.
  EXPECT_EQ(accessNotice(false, false),
            (DangerNotice{"Sign in again to retire this drive.", NoticeTone::quiet, "signIn", "Sign in"}));
  // A missing notice would make this dereference undefined, so a change that returns none here may
  // crash the test instead of failing it.
  EXPECT_EQ(accessNotice(true, false)->text,
            "You\u2019re offline. Retiring needs a connection so everyone\u2019s apps hear about it at once.");
  EXPECT_EQ(accessNotice(true, false)->action, "");
  EXPECT_EQ(accessNotice(true, true), std::nullopt);

  // Thirty days after January 1 is January 31, the date both retired rows expect. Waiting and idle
  // expect no notice at all, which is different from a notice with an empty action.
  const struct {
    const char* name;
    RetireState state;
    std::optional<DangerNotice> notice;
  } cases[] = {
      {"retired by someone", retiredAt(kNow + 30 * 24h, "Ana"),
       DangerNotice{"Ana retired Footage a moment ago. You can bring it back until Jan 31.", NoticeTone::success,
                    "bringBack", "Bring it back"}},
      {"retired here", retiredAt(kNow + 30 * 24h),
       DangerNotice{"Footage is retired. You can bring it back until Jan 31.", NoticeTone::success, "bringBack",
                    "Bring it back"}},
      {"failed", {RetireState::Failed{"It didn\u2019t go."}},
       DangerNotice{"It didn\u2019t go.", NoticeTone::warning, "retry", "Try again"}},
      {"retiring", {RetireState::Retiring{}}, DangerNotice{"Retiring Footage\u2026", NoticeTone::quiet, "", ""}},
      {"unsure", {RetireState::Unsure{}},
       DangerNotice{"We couldn\u2019t tell if this finished. Check Retired drives before trying again.",
                    NoticeTone::warning, "", ""}},
      {"no longer allowed", {RetireState::NoLongerAllowed{}},
       DangerNotice{"You can\u2019t retire drives any more. Nothing changed.", NoticeTone::warning, "", ""}},
      {"waiting", {RetireState::Waiting{3}}, std::nullopt},
      {"idle", {RetireState::Idle{}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(stateNotice(c.state, "Footage", kNow), c.notice) << c.name;

  // The outcome's line.
  EXPECT_EQ(outcomeTone(SettingsOutcome::done("Done.")), NoticeTone::success);
  // Not available yet is quiet rather than a warning, since nothing went wrong.
  EXPECT_EQ(outcomeTone(SettingsOutcome::notAvailableYet("Later.")), NoticeTone::quiet);
  EXPECT_EQ(outcomeTone(SettingsOutcome::conflict("Changed.")), NoticeTone::warning);
}

TEST_F(DangerZone, AnAnswerLeadsToItsState) {
  // Done and started must give the same state, even when the answer has no text. The two answers
  // that return to Idle carry the outcome along, while failed and conflict put their sentence in
  // the state and leave the outcome empty.
  const struct {
    const char* name;
    SettingsOutcome answer;
    RetireStep step;
  } cases[] = {
      {"done", SettingsOutcome::done("Retired."), {retiredAt(kNow + kRetireKept), std::nullopt}},
      {"started", SettingsOutcome::started(""), {retiredAt(kNow + kRetireKept), std::nullopt}},
      {"not available yet", SettingsOutcome::notAvailableYet("Later."),
       {{RetireState::Idle{}}, SettingsOutcome::notAvailableYet("Later.")}},
      {"offline", SettingsOutcome::offline("Offline."), {{RetireState::Idle{}}, SettingsOutcome::offline("Offline.")}},
      {"failed", SettingsOutcome::failed("No."), {{RetireState::Failed{"No."}}, std::nullopt}},
      {"conflict", SettingsOutcome::conflict("Changed."), {{RetireState::Failed{"Changed."}}, std::nullopt}},
  };
  // The same fixed time goes in as the expected end is built from, so the end can be compared
  // exactly.
  for (const auto& c : cases) EXPECT_EQ(afterRetire(c.answer, kNow), c.step) << c.name;

  DriveSettings waiting = footage(3, 0, 0);
  // No uploads are recorded yet, so the count falls back to 0.
  EXPECT_EQ(waitingForUploads(waiting).state, RetireState{RetireState::Waiting{0}});
  waiting.uploadsElsewhere = DriveSettings::UploadsElsewhere{7, "Studio iMac"};
  const RetireStep step = waitingForUploads(waiting);
  // The count now comes from the record; the three people of the drive play no part in it.
  EXPECT_EQ(step.state, RetireState{RetireState::Waiting{7}});
  EXPECT_EQ(step.outcome, SettingsOutcome::notAvailableYet("Waiting for uploads on other devices arrives with Retire."));
}

}  // namespace
}  // namespace pelk::app::views

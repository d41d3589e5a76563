// The General page's startup caption and foot notice, and the Updates page's row for each state.
#include <gtest/gtest.h>

#include "app/views/settings/device/model/general_page_lines.h"
#include "app/views/settings/device/model/updates_row.h"
#include "app/services/settings/testing/fixed_zone.h"

namespace pelk::app::views {
namespace {

using Login = DeviceSettingsState::Login;

// The first two cases set the login state and the shown switch against each other, and the switch
// wins. The last two show that a state held by the system ignores the switch: offInSystem with the
// switch on still says it is turned off.
TEST(GeneralPageLines, TheStartupCaptionFollowsTheSwitchAsShown) {
  const struct {
    Login login;
    bool on;
    const char* caption;
  } cases[] = {
      {Login::off, true, "Your drives are ready before you open an app"},
      {Login::on, false, "PELK DRIVE opens when you open it. Drives stay unmounted until then."},
      {Login::on, true, "Your drives are ready before you open an app"},
      {Login::offInSystem, true, "Turned off in Settings."},
      {Login::needsApproval, false, "Waiting for your approval in Settings"},
  };
  for (const auto& c : cases) EXPECT_EQ(loginCaption(c.login, c.on), c.caption);
}

TEST(GeneralPageLines, TheFootNoticeShowsAFailureOverTheSaveErrorAndNeverASuccess) {
  // Made ahead of the table so that its row can expect this outcome's own text rather than a
  // second copy of the sentence.
  const auto failed = SettingsOutcome::failed("That change didn\u2019t save. Nothing else was changed.");
  const struct {
    std::optional<SettingsOutcome> outcome;
    std::optional<std::string> saveError, notice;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "Disk full.", "Disk full."},
      {SettingsOutcome::done("Saved on this device only."), std::nullopt, std::nullopt},
      {SettingsOutcome::started("Waiting"), "Disk full.", "Disk full."},
      {failed, "Disk full.", failed.text()},
      {SettingsOutcome::offline("You\u2019re offline."), std::nullopt, "You\u2019re offline."},
      {SettingsOutcome::conflict("Changed meanwhile."), std::nullopt, "Changed meanwhile."},
      {SettingsOutcome::notAvailableYet("Later."), std::nullopt, "Later."},
  };
  // Both sides are optionals, so a missing notice and an empty one would not compare equal.
  for (const auto& c : cases) EXPECT_EQ(generalLastNotice(c.outcome, c.saveError), c.notice);
  EXPECT_EQ(notificationTitle(NotificationKind::lowOnRoom), "This device is running out of room");
}

// The first case is an update that is ready while offline: it must give the offline row with no
// control, although the same state online offers the update.
TEST(UpdatesRow, OneRowPerStateAndOfflineOverEverything) {
  // Clock times and day boundaries depend on the zone. One hour east of UTC, 23:59 on the 28th
  // would already be 00:59 on the 29th, and the row expecting "Yesterday" would fail.
  testing::FixedZone zone("UTC");
  // A fixed moment keeps the captions stable. 09:05 on the same day is told as a time, while 23:59
  // on the 28th, only 15 hours and 1 minute earlier, is "Yesterday": the calendar day counts, not
  // 24 hours passed. The 3rd of November is far enough back to be told as a date.
  const auto now = testing::utcMoment("2026-12-29T15:00:00Z");
  using C = UpdatesRow::Control;
  // The "Checking..." line given through Says keeps its check button, as that case leaves the
  // second field at its default; the Checking state gets the spinner instead.
  const struct {
    UpdatesState state;
    bool online;
    UpdatesRow row;
  } cases[] = {
      {{UpdatesState::Ready{"2.1"}}, false,
       {"Can\u2019t check while you\u2019re offline. PELK DRIVE will look again when you\u2019re back.", "", C::none}},
      {{UpdatesState::UpToDate{"2.0", std::nullopt}}, true, {"PELK DRIVE 2.0 is up to date", "", C::checkNow}},
      {{UpdatesState::UpToDate{"2.0", testing::utcMoment("2026-12-29T09:05:00Z")}}, true,
       {"PELK DRIVE 2.0 is up to date", "Last checked 9:05 AM", C::checkNow}},
      {{UpdatesState::UpToDate{"2.0", testing::utcMoment("2026-12-28T23:59:00Z")}}, true,
       {"PELK DRIVE 2.0 is up to date", "Last checked Yesterday", C::checkNow}},
      {{UpdatesState::UpToDate{"2.0", testing::utcMoment("2026-11-03T12:00:00Z")}}, true,
       {"PELK DRIVE 2.0 is up to date", "Last checked Nov 3", C::checkNow}},
      {{UpdatesState::Ready{"2.1"}}, true, {"PELK DRIVE 2.1 is ready", "Your files aren\u2019t touched.", C::update}},
      {{UpdatesState::WaitingForSave{"2.1"}}, true,
       {"Update can wait. A file on your drive is still saving. We\u2019ll install the update once it lands.", "",
        C::none}},
      {{UpdatesState::Failed{"The download broke off."}}, true, {"The download broke off.", "", C::tryAgain}},
      {{UpdatesState::Says{"Checking..."}}, true, {"Checking...", "", C::checkNow}},
      // A copy with no feed: a check could only say the same again, so none is offered.
      {{UpdatesState::Says{"Updates are off: no update feed is set for this copy", false}}, true,
       {"Updates are off: no update feed is set for this copy", "", C::none}},
      {{UpdatesState::Checking{}}, true, {"Checking\u2026", "", C::spinner}},
  };
  // The comparison covers title, caption and control together. The printed title is the expected
  // one, and the up-to-date cases share theirs, so tell those apart by their captions.
  for (const auto& c : cases) EXPECT_EQ(UpdatesRow::of(c.state, c.online, now), c.row) << c.row.title;
}

}  // namespace
}  // namespace pelk::app::views

/*
 * Derives what the Danger zone shows from the drive, the retire state and a time passed in by the
 * caller. An answer from the service becomes a new state through afterRetire, and that state then
 * drives the timeline, button and notice. The functions keep nothing between calls, so the caller
 * holds the state and should pass the same time to those drawn together.
 */
#include "app/views/settings/drive/model/danger_zone.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/design/labels/relative_day.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/services/settings/people/access_rules.h"
#include "app/services/settings/people/access_tab.h"

namespace pelk::app::views {

namespace {

int64_t millis(DangerClock t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string teamBytesText(uint64_t bytes) {
  // Held at the largest int64_t, so a huge count can't turn negative in a signed conversion.
  return byteCountText(std::min<uint64_t>(bytes, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
}

const RetireState::Retired* retiredOf(const RetireState& state) { return std::get_if<RetireState::Retired>(&state.value); }

}  // namespace

std::vector<Consequence> retireConsequenceRows(const DriveSettings& drive) {
  std::vector<Consequence> rows;
  // The line agrees with its subject: "Everyone" and one person take "loses", more people "lose".
  const bool many = drive.peopleCount > 1;
  // A count of 0 reads "Everyone" with the singular verb, so "many" starts at 2.
  rows.push_back({"person.2",
                  drive.peopleCount == 1 ? std::string("1 person")
                  : many                 ? localeCount(drive.peopleCount) + " people"
                                         : std::string("Everyone"),
                  many ? "lose it from their apps and Files" : "loses it from their apps and Files"});
  if (drive.linkCount > 0) {
    rows.push_back({"link", drive.linkCount == 1 ? std::string("1 share link") : localeCount(drive.linkCount) + " share links",
                    "stop working"});
  }
  // Zero bytes gives "Its files" rather than a size of nothing.
  rows.push_back({"clock.arrow.circlepath", drive.teamBytes != 0 ? teamBytesText(drive.teamBytes) : "Its files",
                  "kept for 30 days, then deleted for good"});
  return rows;
}

RetiringDrive retiringDriveOf(const DriveSettings& drive) {
  RetiringDrive r;
  r.name = drive.name;
  r.peopleCount = drive.peopleCount;
  r.linkCount = drive.linkCount;
  r.teamBytes = drive.teamBytes;
  r.onlyDrive = drive.onlyDrive;
  // Left unset when no other device is uploading, so the confirmation can tell that from a count.
  if (drive.uploadsElsewhere) r.uploadsElsewhere = RetiringDrive::Elsewhere{drive.uploadsElsewhere->count, drive.uploadsElsewhere->device};
  return r;
}

RetireTimeline retireTimeline(const RetireState& state, DangerClock now) {
  const RetireState::Retired* retired = retiredOf(state);
  // Before retiring, the end is reckoned as if the drive were retired now.
  const DangerClock until = retired ? retired->until : now + kRetireKept;
  // Held to 0 through 30 so the fraction stays between 0 and 1. An end 12 days ahead leaves 12,
  // and 18 of 30 days gone is 0.6; one 40 days ahead counts as 30, and one already past as 0.
  const int64_t left = std::clamp<int64_t>(daysBetween(until, now), 0, 30);
  RetireTimeline t;
  t.fraction = retired ? static_cast<double>(30 - left) / 30.0 : 0.0;
  t.left = retired ? "Retired" : "Today: hidden from everyone";
  t.middle = retired ? std::to_string(left) + " days to bring it back" : "Bring it back any time before day 30";
  // Uses the end itself, not the clamped days, so a date beyond the 30 days or in the past is
  // still named as it is.
  t.right = design::relativeDayText(millis(until), millis(now)) + ": deleted for good";
  return t;
}

RetireButton retireButton(const RetireState& state, bool signedIn, bool online, bool retireSoon) {
  const bool retiring = std::holds_alternative<RetireState::Retiring>(state.value);
  RetireButton b;
  b.label = retiring ? "Retiring\u2026" : "Retire this drive\u2026";
  b.soon = retireSoon;
  // A Failed state doesn't disable the button, so the retire can be tried again from here as well
  // as from the notice.
  b.enabled = !retireSoon && signedIn && online && !retiring && !retiredOf(state);
  return b;
}

std::optional<DangerNotice> accessNotice(bool signedIn, bool online) {
  if (!signedIn) return DangerNotice{"Sign in again to retire this drive.", NoticeTone::quiet, "signIn", "Sign in"};
  if (!online) {
    return DangerNotice{"You\u2019re offline. Retiring needs a connection so everyone\u2019s apps hear about it at once.",
                        NoticeTone::quiet, "", ""};
  }
  return std::nullopt;
}

std::optional<DangerNotice> stateNotice(const RetireState& state, const std::string& drive, DangerClock now) {
  if (const RetireState::Retired* retired = retiredOf(state)) {
    const std::string until = design::relativeDayText(millis(retired->until), millis(now));
    // The name is present only when the state says who retired the drive; afterRetire leaves it
    // out, so a retire made here takes the second wording.
    const std::string text = retired->by ? *retired->by + " retired " + drive + " a moment ago. You can bring it back until " + until + "."
                                         : drive + " is retired. You can bring it back until " + until + ".";
    return DangerNotice{text, NoticeTone::success, "bringBack", "Bring it back"};
  }
  if (const auto* failed = std::get_if<RetireState::Failed>(&state.value)) {
    return DangerNotice{failed->sentence, NoticeTone::warning, "retry", "Try again"};
  }
  if (std::holds_alternative<RetireState::Retiring>(state.value)) {
    return DangerNotice{"Retiring " + drive + "\u2026", NoticeTone::quiet, "", ""};
  }
  if (std::holds_alternative<RetireState::Unsure>(state.value)) {
    return DangerNotice{"We couldn\u2019t tell if this finished. Check Retired drives before trying again.",
                        NoticeTone::warning, "", ""};
  }
  if (std::holds_alternative<RetireState::NoLongerAllowed>(state.value)) {
    return DangerNotice{"You can\u2019t retire drives any more. Nothing changed.", NoticeTone::warning, "", ""};
  }
  // Idle and Waiting end here without a notice.
  return std::nullopt;
}

RetireStep afterRetire(const SettingsOutcome& answer, DangerClock now) {
  switch (answer.kind()) {
    case SettingsOutcome::Done:
    case SettingsOutcome::Started:
      // Started counts as retired too, without waiting for the work to finish. The 30 days run
      // from the time passed in, not from a time the service reports.
      return {{RetireState::Retired{now + kRetireKept, std::nullopt}}, std::nullopt};
    case SettingsOutcome::NotAvailableYet:
    case SettingsOutcome::Offline:
      // Nothing was retired, so the state returns to Idle and the answer itself is what the tab
      // shows.
      return {{RetireState::Idle{}}, answer};
    case SettingsOutcome::Failed:
    case SettingsOutcome::Conflict:
      break;
  }
  // The sentence travels in the state, where stateNotice shows it beside "Try again". Returning it
  // as an outcome as well would say it twice.
  return {{RetireState::Failed{answer.text()}}, std::nullopt};
}

RetireStep waitingForUploads(const DriveSettings& drive) {
  // With no uploads recorded elsewhere the count is 0, so the optional is never read while empty.
  return {{RetireState::Waiting{drive.uploadsElsewhere ? drive.uploadsElsewhere->count : 0}},
          SettingsOutcome::notAvailableYet("Waiting for uploads on other devices arrives with Retire.")};
}

}  // namespace pelk::app::views

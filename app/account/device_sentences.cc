/*
 * Builds the English sentences of the device lists from names, counts and optional owners, and
 * words the time since a device's last activity with ICU. Small helpers settle the plural ending
 * and the owner's name, so the sentence builders agree on both. activityLine first decides from
 * the flags and a two-minute limit whether a time is shown at all, and only then calls relative.
 * Nothing is kept between calls, so each result depends on its arguments and, for times, on the
 * process's time zone.
 */
#include "app/account/device_sentences.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <memory>

namespace pelk::app::account::DeviceSentences {
namespace {

constexpr const char* kOrganization = "organization";

// Only exactly 1 is singular: 0 gives "0 sign-ins", 1 gives "1 sign-in".
std::string plural(int64_t n) { return n == 1 ? "" : "s"; }

// "Owner's name" when an owner is given, the name alone otherwise.
std::string ownedName(const std::string& name, const std::optional<std::string>& owner) {
  return owner ? *owner + "'s " + name : name;
}
std::string ownerOrIts(const std::optional<std::string>& owner) { return owner ? *owner : "its owner"; }

// The last activity relative to now, in words; empty when ICU cannot make a formatter.
std::string relative(ControlPlane::Date last, ControlPlane::Date now) {
  // ICU calls do nothing once status holds a failure, so one check can cover several calls.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale("en_US");
  icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  // Has to come before the calendar is used, since a failed createInstance leaves no calendar to
  // call.
  if (U_FAILURE(status)) return "";
  // ICU counts time as milliseconds since the epoch in a double, so finer parts are cut off here.
  const auto ms = [](ControlPlane::Date t) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
  };
  calendar->setTime(ms(now), status);
  // The components from now to the last activity, largest first; the first that is not zero names it.
  static constexpr struct {
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
  } kUnits[] = {
      {UCAL_YEAR, UDAT_REL_UNIT_YEAR},     {UCAL_MONTH, UDAT_REL_UNIT_MONTH},   {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
      {UCAL_DATE, UDAT_REL_UNIT_DAY},      {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR}, {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
      {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
  };
  // These values stand when no component differs, which would be worded as zero seconds.
  // activityLine does not get that far, as it calls only for gaps of 120 seconds or more.
  int32_t amount = 0;
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  for (const auto& u : kUnits) {
    // fieldDifference returns the whole units up to the target, negative for the past, and moves
    // the calendar by that amount. The units must therefore go from large to small. For 3599
    // seconds ago, hours give 0 and minutes -59; the remaining seconds are never looked at.
    const int32_t d = calendar->fieldDifference(ms(last), u.field, status);
    if (U_FAILURE(status)) return "";
    if (d != 0) {
      amount = d;
      unit = u.unit;
      break;
    }
  }
  icu::UnicodeString out;
  // formatNumeric keeps the number in the words, "1 day ago", where ICU's plain format may say
  // "yesterday".
  formatter.formatNumeric(static_cast<double>(amount), unit, out, status);
  if (U_FAILURE(status)) return "";
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

}  // namespace

std::string removeTitle(const std::string& name, bool isThisDevice, bool isEarlierInstall) {
  // This test comes first, so a device that is both this one and an earlier install is called this
  // device.
  if (isThisDevice) return "Remove this device?";
  if (isEarlierInstall) return "Remove the earlier install?";
  return "Remove " + name + "?";
}

std::string deviceActionVerb(const ControlPlane::DeviceCallKind& kind, const std::string& name, bool isThisDevice) {
  using Kind = ControlPlane::DeviceCallKind::Kind;
  switch (kind.kind) {
    case Kind::signOut:
      return isThisDevice ? "sign this device out" : "sign " + name + " out";
    case Kind::revokeEverywhere:
      return isThisDevice ? "remove this device" : "remove " + name;
    case Kind::removeFromOrg:
      // Uses the name even for this device, unlike the two cases above.
      return "remove " + name + " from this " + kOrganization;
  }
  // Reached only if kind holds a value outside the enumerators, and keeps a return on every path.
  return "remove " + name;
}

std::string signOutCostLine(const std::string& name, int64_t signIns) {
  return "Ends the " + std::to_string(signIns) + " sign-in" + plural(signIns) + " open on " + name +
         "; it can sign back in any time " + "with no code, and nothing on it is deleted.";
}

std::string orgSignOutCostLine(const std::string& name, const std::optional<std::string>& owner, int64_t signIns) {
  return "Ends the " + std::to_string(signIns) + " sign-in" + plural(signIns) + " open on " + ownedName(name, owner) +
         " in this " + kOrganization + "; " + ownerOrIts(owner) + " can sign back in any time with no code.";
}

std::string orgRemoveLine(const std::string& name, const std::optional<std::string>& owner) {
  return ownedName(name, owner) + " loses access to this " + kOrganization + "'s files now. To use it here again, " +
         ownerOrIts(owner) + " signs in on it and it has to be approved with its 6-character code.";
}

std::string removeFromOneOrgLine(const std::string& name, const std::string& org, int64_t otherOrgs) {
  return name + " loses access to " + org + " only, and keeps its access to the other " + std::to_string(otherOrgs) +
         " " + kOrganization + plural(otherOrgs) + " it is in. To use it in " + org + " again, it has to be " +
         "approved there with its 6-character code.";
}

std::optional<std::string> signOutOutcomeLine(const std::string& name, int64_t sessionsEnded, bool isOwnDevice) {
  if (sessionsEnded != 0) return std::nullopt;
  if (isOwnDevice) return name + " was already signed out.";
  return "Nothing was signed out: " + name + " has no sign-in in this " + kOrganization + ".";
}

std::string couldNotLoadLine(const std::string& subject, bool signInEnded) {
  if (signInEnded) return subject + " could not be loaded because your sign-in on this device ended.";
  return subject + " could not be loaded. Check this device's connection.";
}

std::string teamDevicesTitle(const std::optional<std::string>& org) {
  return org ? "Team devices in " + *org : "Team devices";
}

std::string activityLine(const std::optional<ControlPlane::Date>& lastActivity, bool hasLiveSessions,
                         bool isThisDevice, ControlPlane::Date now) {
  // The device in use is active by definition, so its recorded time and sessions are not looked
  // at.
  if (isThisDevice) return "active now";
  // Has to stand before the first use of *lastActivity, which is not valid on an empty optional.
  if (!lastActivity) return hasLiveSessions ? "not active yet" : "signed out";
  // Strictly less: 119 seconds is recent, 120 is not. A time ahead of now, as from a clock that
  // runs fast, gives a negative gap and counts as recent.
  const bool recent = now - *lastActivity < std::chrono::seconds(120);
  if (hasLiveSessions) return recent ? "active now" : "last active " + relative(*lastActivity, now);
  // "Signed out" beside an activity of a moment ago would read as a contradiction, so the time is
  // left out.
  if (recent) return "signed out";
  return "signed out \u00b7 last active " + relative(*lastActivity, now);
}

}  // namespace pelk::app::account::DeviceSentences

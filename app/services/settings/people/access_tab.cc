/*
 * Turns the loaded people, the drive's settings and the viewer's context into the texts, counts
 * and yes or no answers of the tab. The facts read the loaded page when there is one and otherwise
 * fall back on the drive and the context; canManage, chooses and rowsAct build on that answer in
 * turn. The free functions below take the facts or plain values and word the result. Nothing is
 * cached, so each call reflects the state behind the references at that moment.
 */
#include "app/services/settings/people/access_tab.h"

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "app/design/labels/relative_day.h"
#include "app/services/settings/people/add_people.h"
#include "app/services/settings/model/settings_lines.h"

namespace pelk::app::views {
namespace {

// Counted from the clock's epoch; a part below a millisecond is dropped.
int64_t millis(PeopleDate d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count();
}

std::string joined(const std::vector<std::string>& names, size_t limit) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < limit; ++i) out += (i ? ", " : "") + names[i];
  return out;
}

}  // namespace

const DrivePeople* AccessTabFacts::page() const {
  // The pointer leads into the state behind people, so it holds only while that state lives and
  // stays Loaded.
  const auto* loaded = std::get_if<PeopleState::Loaded>(&people.value);
  return loaded ? &loaded->people : nullptr;
}

DrivePeople::You AccessTabFacts::you() const {
  if (const DrivePeople* p = page()) return p->you;
  DrivePeople::You you;
  you.role = context.role;
  you.level = drive.myAccess;
  // The same split as in offeredLevels: only those who run the team may hand out manage, and only
  // they may add Guests. Below manage the list stays as You starts it.
  if (drive.myAccess == DriveAccess::manage) {
    const bool runs = runsTheTeam(context.role);
    you.mayAdd = runs ? std::vector{DriveAccess::manage, DriveAccess::edit, DriveAccess::view}
                      : std::vector{DriveAccess::edit, DriveAccess::view};
    you.mayAddGuests = runs;
  }
  return you;
}

// Either sign is enough: the drive's own flag holds even when the loaded page does not say so.
bool AccessTabFacts::isGuestView() const {
  const DrivePeople* p = page();
  return drive.isGuest || (p && p->guestView);
}

// A guest view wins over the level, so a viewer at manage still counts as no manager there.
bool AccessTabFacts::canManage() const { return you().level == DriveAccess::manage && !isGuestView(); }

WhoCanOpen AccessTabFacts::currentSetting() const {
  const DrivePeople* p = page();
  return p ? p->whoCanOpen : drive.whoCanOpen;
}

std::string AccessTabFacts::managersText() const {
  const DrivePeople* p = page();
  return managersLine(p ? p->managerFirstNames() : drive.managers);
}

// Stricter than rowsAct: the viewer must also run the team, and the feature must be there. People
// still loading do not block it, since you() then answers from the drive.
bool AccessTabFacts::chooses() const {
  return runsTheTeam(you().role) && canManage() && context.online && context.signedIn && !whoCanOpenSoon &&
         !std::holds_alternative<PeopleState::Unavailable>(people.value);
}

bool AccessTabFacts::rowsAct() const { return canManage() && context.online && context.signedIn; }

std::optional<int64_t> AccessTabFacts::peopleCount() const {
  const DrivePeople* p = page();
  if (!p) return std::nullopt;
  auto count = static_cast<int64_t>(p->people.size());
  // The members not listed count only while the whole team can open the drive. With 3 people
  // listed, one of them a Member through the team, no roster and 5 team members, this gives 3 + 4
  // = 7.
  if (currentSetting() == WhoCanOpen::everyone) count += unlistedCount(*p);
  return count;
}

int64_t unlistedCount(const DrivePeople& page) {
  // A roster allows an exact answer. Without one, the listed Members who come through the team are
  // taken off the page's total, and a total smaller than that gives 0, not a negative count.
  if (!page.roster.empty()) return static_cast<int64_t>(page.unlistedMembers().size());
  const auto throughTeam = std::ranges::count_if(page.people, [](const PersonAccess& p) {
    return p.role == TeamRole::member && std::holds_alternative<PersonAccess::Everyone>(p.source);
  });
  return std::max<int64_t>(0, page.teamMembers - throughTeam);
}

// The first match wins: signing in comes before being offline, and both come before the managers
// line, so a manager sees those two as well.
std::optional<NoticeText> topNotice(const AccessTabFacts& f) {
  if (!f.context.signedIn) return NoticeText{"Sign in again to save. Your choice is kept.", "Sign in"};
  if (!f.context.online) {
    std::optional<int64_t> since;
    if (f.context.lastUpdated) since = millis(*f.context.lastUpdated);
    return NoticeText{offlineSinceLine(since), ""};
  }
  // No managers line while the people load. In other states without a page it does appear, with
  // the names the drive itself carries.
  if (f.canManage() || f.isGuestView() || std::holds_alternative<PeopleState::Loading>(f.people.value)) {
    return std::nullopt;
  }
  return NoticeText{f.managersText() + " manage this drive.", f.askManagerSoon ? "" : "Ask a manager"};
}

std::string whoNote(const AccessTabFacts& f) {
  // Must come before the next test: a feature still to come makes chooses() false too, and an
  // Owner would then be told that only an Owner or Admin may change it.
  if (f.whoCanOpenSoon && f.canManage()) {
    return "Only people I add is coming soon. Everyone on the team can open " + f.drive.name + " for now.";
  }
  // chooses() is also false offline, where the viewer's role is not the reason, hence the test for
  // online.
  if (!f.chooses() && f.canManage() && f.context.online) {
    return "Only an Owner or Admin changes who can open " + f.drive.name + ".";
  }
  return "";
}

std::string peopleTitle(std::optional<int64_t> count) {
  // An unknown count differs from zero, which reads "0 people".
  if (!count) return "People";
  return localeCount(*count) + (*count == 1 ? " person" : " people");
}

std::string addPeopleTip(const SettingsContext& context, const std::string& drive) {
  if (!context.online) return "Add people when you\u2019re back online";
  if (!context.signedIn) return "Sign in again to add people";
  return "Add teammates to " + drive;
}

std::string guestPanelLine(const DriveSettings& drive) {
  if (drive.sharedBy) return *drive.sharedBy + " shared " + drive.name + " with you as a Guest.";
  return "You\u2019re a Guest on " + drive.name + ".";
}

std::string groupLine(const std::string& title, WhoCanOpen current, const std::string& drive) {
  // These titles must stay equal to the ones accessGroups writes. A title that matches none of
  // them gets the last line, the one for "Added on this drive".
  if (title == "Always, because they run the team") return "Can manage every drive";
  if (title == "Everyone on the team") {
    return current == WhoCanOpen::everyone ? "Can edit, through Everyone on the team"
                                           : "Not reached while it\u2019s Only people I add";
  }
  if (title == "Guests") return "Only this drive, until their end date";
  return "Set on " + drive + " itself";
}

std::vector<PersonAccess> shownPeople(const std::vector<PersonAccess>& people, const std::string& search) {
  if (search.empty()) return people;
  std::vector<PersonAccess> out;
  for (const PersonAccess& p : people) {
    if (containsFolded(p.name, search) || containsFolded(p.email, search)) out.push_back(p);
  }
  return out;
}

bool showsEveryone(const DrivePeople& page, WhoCanOpen current, const std::string& search) {
  return current == WhoCanOpen::everyone && search.empty() && unlistedCount(page) > 0;
}

std::optional<EmptyText> emptyState(const AccessTabFacts& f, bool everyone) {
  const DrivePeople* p = f.page();
  if (!p || everyone) return std::nullopt;
  // all_of is true for an empty list, so a loaded page with nobody on it gets the card as well.
  const bool onlyRunners = std::ranges::all_of(
      p->people, [](const PersonAccess& a) { return std::holds_alternative<PersonAccess::RunsTheTeam>(a.source); });
  if (!onlyRunners) return std::nullopt;
  return EmptyText{"person.badge.plus", "Only the people who run the team are here",
                   f.canManage() ? "Add people to give a teammate access, or to let a Guest in."
                                 : f.managersText() + " can add people to it."};
}

std::string noMatchText(const std::string& search) { return "Nobody matches \u201c" + search + "\u201d."; }

EndsText endsChip(PeopleDate ends, PeopleDate now) {
  // Days are counted by the calendar, while the end itself is judged by the exact time. An end at
  // 23:00 seen at 09:00 is 0 days away and reads "Ends today"; one at 01:00 tomorrow seen at 23:00
  // reads "1 day left".
  const int64_t days = daysBetween(ends, now);
  std::string text;
  if (ends <= now) {
    text = "Ended";
  } else if (days == 1) {
    text = "1 day left";
  } else if (days != 0) {
    text = localeCount(days) + " days left";
  } else {
    text = "Ends today";
  }
  // Amber from 7 days down, which takes in today and an access already ended, whose count is 0 or
  // negative.
  return {text, days < 8, "Access ends " + design::relativeDayText(millis(ends), millis(now))};
}

std::string moreThan(const std::vector<std::string>& names, size_t limit) {
  // Returning here also keeps the unsigned subtraction below from wrapping round. Five names with
  // a limit of 3 give "+2".
  if (names.size() <= limit) return "";
  return "+" + localeCount(static_cast<int64_t>(names.size() - limit));
}

std::string avatarStackLabel(const std::vector<std::string>& names, size_t limit) {
  std::string out = joined(names, limit);
  if (names.size() > limit) out += " and " + std::to_string(names.size() - limit) + " more";
  return out;
}

std::string openersToday(int64_t count) {
  return localeCount(count) + (count == 1 ? " person" : " people") + " today";
}

std::string whoTitle(WhoCanOpen who) {
  return who == WhoCanOpen::everyone ? "Everyone on the team" : "Only people I add";
}

std::string whoCardTip(WhoCanOpen who, bool selected, bool soon, bool chooses) {
  // The order decides: the card in force says so even when the feature is still to come, and a
  // viewer who may not choose hears of that only for a feature that is there.
  if (selected) return "This is the setting now";
  if (soon) return whoTitle(who) + " is coming soon";
  if (!chooses) return "Only an Owner or Admin changes this";
  return "Change to " + whoTitle(who);
}

std::string teamLineTitle(int64_t count) {
  return localeCount(count) + (count == 1 ? " Member" : " Members") + " of the team";
}

std::string teamLineNames(const std::vector<std::string>& names) {
  if (names.empty()) return "Every Member, without being added one by one";
  std::string out = joined(names, 3);
  // Five names give the first three and " and 2 more"; exactly three give no ending.
  if (names.size() > 3) out += " and " + localeCount(static_cast<int64_t>(names.size() - 3)) + " more";
  return out;
}

std::string emailLine(const PersonAccess& person, PeopleDate now) {
  if (!person.ended) return person.email;
  return "Ended " + design::relativeDayText(millis(*person.ended), millis(now)) + " \u00b7 " + person.email;
}

std::string lastOpenedText(const PersonAccess& person, PeopleDate now) {
  if (!person.lastOpened) return "Never opened";
  return "Opened " + design::relativeDayText(millis(*person.lastOpened), millis(now));
}

std::string levelMenuTitle(DriveAccess level) {
  return std::string(driveAccessTitle(level)) + "  \u00b7  " + std::string(driveAccessDescription(level));
}

std::optional<PeopleDate> changeEnds(const PersonAccess& person, PeopleDate now) {
  // While the access runs its end is passed on unchanged, and so is having none.
  if (!person.ended) return person.ends;
  // 90 × 86,400 seconds, a fixed span: across a clock change the local hour of the end shifts.
  if (person.role == TeamRole::guest) return now + std::chrono::seconds(7'776'000);
  return std::nullopt;
}

// Makes a formatter for the default locale on each call; 1234 reads "1,234" in English.
std::string localeCount(int64_t count) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(status));
  // Without a formatter the count still appears, as plain digits without grouping.
  if (U_FAILURE(status) || !format) return std::to_string(count);
  icu::UnicodeString text;
  format->format(static_cast<int64_t>(count), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace pelk::app::views

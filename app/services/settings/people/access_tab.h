// What a drive's Access tab shows, derived afresh from what it has: the people it loaded, the drive
// and the viewer's context from the settings snapshot, and the two features the service may still
// call coming soon. Every text the tab writes itself is made here, so that each rule has one copy;
// the rows' chips and lines are made here too.
//
// Thread-safety: pure; the day texts and counts read the process's time zone and locale.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/people/access_rules.h"
#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/model/settings_context.h"

namespace pelk::app::views {

struct AccessTabFacts {
  const PeopleState& people;
  const DriveSettings& drive;
  const SettingsContext& context;
  bool whoCanOpenSoon = false;
  bool askManagerSoon = false;

  // The loaded page, or none.
  const DrivePeople* page() const;
  // The page's viewer, or one made from the drive and the context while nothing is loaded.
  DrivePeople::You you() const;
  bool isGuestView() const;
  bool canManage() const;
  WhoCanOpen currentSetting() const;
  std::string managersText() const;
  // Whether the viewer may switch who can open the drive.
  bool chooses() const;
  // The rows may offer changes: a manager, online and signed in.
  bool rowsAct() const;
  // The header's count, none without a loaded page.
  std::optional<int64_t> peopleCount() const;
};

// The page's team members it does not list.
int64_t unlistedCount(const DrivePeople& page);

struct NoticeText {
  std::string text;
  std::string action;  // "" for none; "Sign in" or "Ask a manager"
  bool operator==(const NoticeText&) const = default;
};
std::optional<NoticeText> topNotice(const AccessTabFacts& facts);
// The note under the who-can-open cards; empty for none.
std::string whoNote(const AccessTabFacts& facts);
// "People", "1 person", "12 people".
std::string peopleTitle(std::optional<int64_t> count);
// The help of the "Add people" key.
std::string addPeopleTip(const SettingsContext& context, const std::string& drive);
// The guest panel's line.
std::string guestPanelLine(const DriveSettings& drive);
// The line beside a group's header.
std::string groupLine(const std::string& title, WhoCanOpen current, const std::string& drive);

// The people shown for a search as typed: every one when empty, else those whose name or e-mail
// holds it with case ignored.
std::vector<PersonAccess> shownPeople(const std::vector<PersonAccess>& people, const std::string& search);
// The team line stands in the list: Everyone on the team, no search, unlisted Members.
bool showsEveryone(const DrivePeople& page, WhoCanOpen current, const std::string& search);
struct EmptyText {
  std::string symbol, title, line;
  bool operator==(const EmptyText&) const = default;
};
// The card where the list has nobody but those who run the team.
std::optional<EmptyText> emptyState(const AccessTabFacts& facts, bool showEveryone);
std::string noMatchText(const std::string& search);

// The chip of a running access's end: the text, amber, its tooltip; `now` is the present time.
struct EndsText {
  std::string text;
  bool amber = false;
  std::string tip;
  bool operator==(const EndsText&) const = default;
};
EndsText endsChip(PeopleDate ends, PeopleDate now);
// "+2" beyond the limit, "" within it.
std::string moreThan(const std::vector<std::string>& names, size_t limit);
// The avatar stack's label: the names shown, and how many more.
std::string avatarStackLabel(const std::vector<std::string>& names, size_t limit);
// "1 person today", "1,234 people today".
std::string openersToday(int64_t count);
// The who-can-open card's tooltip.
std::string whoCardTip(WhoCanOpen who, bool selected, bool soon, bool chooses);
std::string whoTitle(WhoCanOpen who);
// "3 Members of the team" and its names line.
std::string teamLineTitle(int64_t count);
std::string teamLineNames(const std::vector<std::string>& names);
// A row's second line, and its last-opened text.
std::string emailLine(const PersonAccess& person, PeopleDate now);
std::string lastOpenedText(const PersonAccess& person, PeopleDate now);
// "Can edit  ·  Open, save, rename and delete files".
std::string levelMenuTitle(DriveAccess level);

// The end date a level change sends: the person's own while their access runs; for an ended
// access, a Guest's ninety days from now and none for anyone else.
std::optional<PeopleDate> changeEnds(const PersonAccess& person, PeopleDate now);

// The count in the locale's integer style.
std::string localeCount(int64_t count);

}  // namespace pelk::app::views

// The add-people composer's rules: who on the team can be picked and why not, what a search finds,
// the levels that may be given, when a Guest's access ends, the words of the add key and the lines
// under the choices, and the requests one confirmed add becomes.
//
// Thread-safety: pure; guestEndDateFor and the end-of-month date read the process's time zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/settings/people/drive_people.h"

namespace pelk::app::views {

// Why the member cannot be picked onto the drive of that page; none when they can.
std::optional<std::string> blockedReason(const TeamMember& member, const DrivePeople& page);

// The text as searched: white space trimmed from both ends, line breaks kept.
std::string trimmedQuery(std::string_view search);
// Whether `text` holds `query` with letter case ignored and accents counting.
bool containsFolded(std::string_view text, std::string_view query);

// The roster members not yet picked whose name or e-mail holds the trimmed search, those who can be
// picked first, then the blocked ones, each in roster order; six at most.
std::vector<TeamMember> searchMatches(const DrivePeople& page, const std::vector<std::string>& picked,
                                      std::string_view search);

// The picked ids' members in pick order; ids the roster does not hold are skipped.
std::vector<TeamMember> pickedMembers(const std::vector<TeamMember>& roster, const std::vector<std::string>& picked);
bool anyGuest(const std::vector<TeamMember>& members);
// The viewer's levels in the page's order, without Can manage once a Guest is picked.
std::vector<DriveAccess> levelChoices(const DrivePeople::You& you, bool pickedHasGuest);

// The end choices: 30 and 90 days, the end of this month (-1), none.
struct GuestEndChoice {
  std::optional<int> days;
  std::string title;
};
const std::vector<GuestEndChoice>& guestEndChoices();
// n days from now; for n below 0 the first instant of next month in the process's time zone.
PeopleDate guestEndDateFor(int days, PeopleDate now);

// "Add", "Add 3 people", "Adding…".
std::string addKeyTitle(size_t picked, bool sending);
// "Add them to Studio", "Pick someone from the team".
std::string addKeyTip(size_t picked, const std::string& drive);
// The note under the level: a Member's, or an Owner's or Admin's with a Guest picked; empty for none.
std::string levelNote(TeamRole viewer, bool pickedHasGuest);
// "Their access stays until you remove it." or "Their access ends " + the day + ".".
std::string guestEndsLine(std::optional<PeopleDate> ends, PeopleDate now);
// The line where no rows are: the search quoted as typed, or everyone picked.
std::string noMatchLine(std::string_view search);

// One request of a confirmed add.
struct AddRequest {
  std::vector<TeamMember> people;
  std::optional<PeopleDate> ends;
  bool operator==(const AddRequest&) const = default;
};
// The people in pick order as the requests that carry them: the end date belongs to the Guests
// alone, so with an end the others go first without one and the Guests after with it.
std::vector<AddRequest> addRequests(const std::vector<TeamMember>& people, std::optional<PeopleDate> guestEnds);

}  // namespace pelk::app::views

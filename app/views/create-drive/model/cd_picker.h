// The access step's people picker and its summary: whom the picker offers (nobody who opens every
// drive already, nor the viewer, nor the suspended), what a search keeps, whether a Guest is
// picked, the levels offered and the sentence under them, a row's toggle, the level once a Guest
// comes in, and the rows that say who can open the drive.
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/settings/people/team_member.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views::createdrive {

// A search field is shown from this many offered people on.
inline constexpr size_t kPickerSearchFrom = 7;

// The team in its order without the viewer, the suspended and the roles exactly "owner" or "admin".
std::vector<TeamMember> offeredPeople(const std::optional<std::vector<TeamMember>>& team);
// The offered people whose name or e-mail holds the search trimmed of spaces and tabs, letter case
// ignored; everybody for an empty search.
std::vector<TeamMember> shownPeople(const std::vector<TeamMember>& offered, std::string_view search);
// An offered person whose role is exactly "guest" is picked.
bool guestPicked(const std::vector<TeamMember>& offered, const std::vector<std::string>& adding);
// Can manage, Can edit, Can view; without Can manage while a Guest is picked.
std::vector<DriveAccess> pickerLevels(bool guest);
// The sentence under the levels, with the Guests' 90 days after it while a Guest is picked.
std::string levelSentence(DriveAccess level, bool guest);
// The id removed everywhere when present, else appended.
std::vector<std::string> toggled(std::vector<std::string> adding, const std::string& id);
// Once a Guest is picked, Can manage becomes Can edit; nothing goes back when the Guest leaves.
DriveAccess levelAfterGuestChange(DriveAccess level, bool guestNow);

// One row of who can open the drive: the symbol, who, and their access.
struct CDEffectiveRow {
  std::string symbol, who, access;
  bool operator==(const CDEffectiveRow&) const = default;
};
std::vector<CDEffectiveRow> effectiveRows(WhoCanOpen who, const std::string& org);
// "Who can open " + the clean name, or "this drive" while none is typed.
std::string effectiveHeading(const std::string& cleanName);

}  // namespace pelk::app::views::createdrive

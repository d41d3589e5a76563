// What the new-drive sheet's live controller decides in plain values: the phase from the account
// and what this sheet sent, what one Create sends (the who-can-open word, the people picked and
// their level), the add requests that follow (the Guests alone carry their 90-day end), and the
// note when some of the people were not added.
//
// Thread-safety: pure.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account_state.h"
#include "app/views/create-drive/model/cd_draft.h"
#include "app/views/create-drive/model/cd_phase.h"
#include "app/services/settings/people/add_people.h"

namespace pelk::app::views::createdrive {

// What the phase is read from.
struct CDAccountView {
  bool signedIn = false;
  std::string orgName;
  std::string role;  // the session's: "owner", "admin", ...
  std::optional<account::DriveCreation> creation;
  std::optional<std::string> offline;  // the account's offline line
};

// Owners and Admins make drives.
bool makesDrives(const std::string& role);
// Loading, not allowed, ready until this sheet sent something and the account holds a creation,
// then failed, created (listed when the drive list shows it), waiting or creating.
CDPhase livePhase(const CDAccountView& account, const std::optional<std::string>& sent, bool listed);

// One Create: "added" or "team"; the members of the team picked (in team order, nobody for
// everyone) and the level, Can manage lowered to Can edit when a Guest is among them.
struct CDCreation {
  std::string whoWord;
  std::vector<TeamMember> people;
  DriveAccess level = DriveAccess::edit;
  bool operator==(const CDCreation&) const = default;
};
CDCreation creationOf(const CDDraft& draft, const std::optional<std::vector<TeamMember>>& team);

// A Guest's end after the drive is made.
inline constexpr std::chrono::seconds kGuestDays{7'776'000};
// The add requests of the people picked: one without an end, and the Guests' with `now` + 90 days.
std::vector<AddRequest> newDriveRequests(const std::vector<TeamMember>& people, PeopleDate now);

// "The drive is made, but the person you picked weren’t added. Add them on its Access.", with
// "<n> people" for more than one.
std::string peopleNotAdded(size_t count);

// The sentence when mounting at start-up could not be set up.
inline constexpr const char* kMountingNote =
    "PELK DRIVE couldn\u2019t be set to open when this computer starts, so the drive won\u2019t mount then. Turn it "
    "on in the drive\u2019s settings to try again.";

}  // namespace pelk::app::views::createdrive

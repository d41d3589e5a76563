// The invite sheet's fields: the organisation and the viewer's role as the signed-in record gives
// them, the drives a new person may be given, the roles this viewer may send, and the outcome of
// the invitation this sheet sent once it came back. The ownership-transfer sheet names the same
// organisation.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/mw_drive.h"
#include "app/services/settings/people/team_member.h"

namespace pelk::app::views {

// The signed-in organisation and the viewer's role in it.
struct TeamAccount {
  std::string orgName;
  std::string role;
  bool operator==(const TeamAccount&) const = default;
};

// A drive the invite sheet offers, everyone's to begin with.
struct TeamDrive {
  std::string id;
  std::string name;
  std::optional<std::string> image;
  std::string colour;
  bool everyone = true;
  bool operator==(const TeamDrive&) const = default;
};

// What the account answered the last invitation: its sentence, and whether the person was invited.
struct InviteAnswer {
  std::string sentence;
  bool invited = false;
  bool operator==(const InviteAnswer&) const = default;
};

struct InviteFields {
  std::string org;
  std::string viewer;
  std::string email;
  std::string role = "member";
  std::vector<TeamDrive> drives;
  std::vector<std::string> picks;
  std::string term = "quarter";
  std::string phase = "ready";
  std::vector<std::string> sendable;
  std::optional<std::string> sent;
  bool refused = false;  // the sent sentence says nobody was invited
  bool operator==(const InviteFields&) const = default;
};

// The transfer sheet's model: the organisation, the Admins who may become Owner in the order shown,
// the one picked as the sheet opens, and the phase ("ready" lets a picked Admin be handed over).
struct TransferFields {
  std::string org;
  std::vector<TeamMember> admins;
  std::optional<std::string> picked;
  std::string phase = "unavailable";
  bool operator==(const TransferFields&) const = default;
};

// The window's drive rows, in order, each offered to everyone.
std::vector<TeamDrive> teamDrives(const std::vector<MWDrive>& rows);

// Not signed in: "your team" and the viewer "member". Only the role exactly "owner" may send
// "admin" besides "member". `sent` is the invitation's own answer, only after this sheet sent and
// once that answer came; a refusal is marked so.
InviteFields inviteFields(const std::optional<TeamAccount>& account, std::vector<TeamDrive> drives, bool inviteSent,
                          const std::optional<InviteAnswer>& answer);

// The organisation ("your team" when not signed in); no Admins, nothing picked, not in this version.
TransferFields transferFields(const std::optional<TeamAccount>& account);

}  // namespace pelk::app::views

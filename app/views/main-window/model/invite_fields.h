// The invite sheet's fields: the organisation and the viewer's role as the signed-in record gives
// them, the drives a new person may be given, the roles this viewer may send, and the account's
// note once an invitation went out. The ownership-transfer sheet names the same organisation.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/views/main-window/model/mw_drive.h"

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
  bool operator==(const InviteFields&) const = default;
};

struct TransferFields {
  std::string org;
  std::vector<std::string> admins;
  std::optional<std::string> picked;
  std::string phase = "unavailable";
  bool operator==(const TransferFields&) const = default;
};

// The window's drive rows, in order, each offered to everyone.
std::vector<TeamDrive> teamDrives(const std::vector<MWDrive>& rows);

// Not signed in: "your team" and the viewer "member". Only the role exactly "owner" may send
// "admin" besides "member". `sent` is the note only after this sheet sent and while the note says
// something.
InviteFields inviteFields(const std::optional<TeamAccount>& account, std::vector<TeamDrive> drives, bool inviteSent,
                          const std::string& note);

// The organisation ("your team" when not signed in); no admins to pick yet.
TransferFields transferFields(const std::optional<TeamAccount>& account);

}  // namespace pelk::app::views

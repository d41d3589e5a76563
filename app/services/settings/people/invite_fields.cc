/*
 * Fills the starting values of the invite and transfer sheets from the signed-in account, the
 * drives at hand and the last invitation's answer; fields not set here keep the defaults of their
 * structs.
 */
#include "app/services/settings/people/invite_fields.h"

namespace pelk::app::views {
namespace {

constexpr const char* kNoTeam = "your team";

}  // namespace

std::vector<TeamDrive> teamDrives(const std::vector<MWDrive>& rows) {
  std::vector<TeamDrive> out;
  out.reserve(rows.size());
  for (const MWDrive& row : rows) out.push_back(TeamDrive{row.id, row.name, row.image, row.colour, true});
  return out;
}

InviteFields inviteFields(const std::optional<TeamAccount>& account, std::vector<TeamDrive> drives, bool inviteSent,
                          const std::optional<InviteAnswer>& answer) {
  InviteFields f;
  f.org = account ? account->orgName : kNoTeam;
  f.viewer = account ? account->role : "member";
  f.drives = std::move(drives);
  // False when nobody is signed in, so "admin" is not offered then.
  const bool owner = account && account->role == "owner";
  f.sendable = owner ? std::vector<std::string>{"member", "admin"} : std::vector<std::string>{"member"};
  // An answer with an empty sentence counts as none, so refused is not set without a sentence to
  // show.
  if (inviteSent && answer && !answer->sentence.empty()) {
    f.sent = answer->sentence;
    f.refused = !answer->invited;
  }
  return f;
}

TransferFields transferFields(const std::optional<TeamAccount>& account) {
  TransferFields f;
  f.org = account ? account->orgName : kNoTeam;
  return f;
}

}  // namespace pelk::app::views

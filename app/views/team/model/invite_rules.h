// The invite sheet's rules over the sheet's own choices (the typed address, the role, the levels
// picked per drive and a Guest's term): the address check, who the invitee would stand as, what
// they would open, whether Send may go and why not, and the lines the sheet shows.
//
// Thread-safety: pure; dates are written in the process's time zone.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services/settings/people/invite_fields.h"
#include "app/services/settings/people/team_member.h"

namespace pelk::app::views {

enum class GuestTerm { month = 30, quarter = 90, year = 365 };

// 30, 90 or 365; none for any other value.
std::optional<GuestTerm> guestTermFromRaw(int raw);
// "30 days", "90 days", "1 year".
std::string guestTermTitle(GuestTerm term);
// 30, 90 or 365 days of 86,400 seconds (a year is not a calendar year).
std::chrono::seconds guestTermLength(GuestTerm term);

struct InviteChoice {
  std::string email;
  std::string role = "member";
  std::map<std::string, GrantLevel> picks;
  GuestTerm term = GuestTerm::quarter;
  bool operator==(const InviteChoice&) const = default;
};

// What the sheet was handed: whom it invites into and what may be sent.
struct InviteContext {
  std::string org;
  std::string viewer;
  std::vector<TeamDrive> drives;
  bool ready = true;  // the sheet can reach the service
  std::set<std::string> sendable;
};

// Two non-empty pieces around "@", a "." in the second, and no space anywhere; nothing trimmed.
bool addressOK(const std::string& text);

// The invitee as a member: "They" until an address is typed, a Guest ending after the term.
TeamMember invitePreview(const InviteChoice& choice, std::chrono::system_clock::time_point now);

struct InviteOpen {
  TeamDrive drive;
  GrantLevel level = GrantLevel::none;
  bool operator==(const InviteOpen&) const = default;
};
// The drives the invitee would open, in order, with their level; drives they would not open are
// left out.
std::vector<InviteOpen> inviteOpens(const InviteContext& context, const InviteChoice& choice,
                                    std::chrono::system_clock::time_point now);

// "Type an email address", "Pick at least one drive", "<Role> invites aren’t in this version
// yet", or none. The phase plays no part.
std::optional<std::string> holdReason(const InviteContext& context, const InviteChoice& choice,
                                      std::chrono::system_clock::time_point now);
bool canSend(const InviteContext& context, const InviteChoice& choice, std::chrono::system_clock::time_point now);

// The chosen role's description.
std::string inviteRoleLine(const std::string& role);
// Every role but "admin"; "admin" for an Owner alone.
bool inviteAllows(const std::string& viewer, const std::string& role);
// "<address> will open", "They will open" while empty.
std::string inviteCardHeading(const InviteChoice& choice);
// A Guest's "Nothing else on <org>. Until <MMM d>."; empty for any other role.
std::string inviteGuestEnd(const InviteContext& context, const InviteChoice& choice,
                           std::chrono::system_clock::time_point now);
// The card's line when nothing would open.
std::string inviteNothing(const std::string& role);

}  // namespace pelk::app::views

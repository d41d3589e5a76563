/*
 * Decides what an invite would open, why it must wait and which words go with it, from a context,
 * a choice and a moment passed in; nothing here reads a clock or keeps state. invitePreview makes
 * the invitee a trial team member, inviteOpens runs that member through memberAccess drive by
 * drive, holdReason needs the result for a guest, and canSend rests on holdReason.
 */
#include "app/views/team/model/invite_rules.h"

#include "app/design/labels/posix_date_formatter.h"
#include "app/design/labels/role_mark.h"
#include "app/views/team/model/team_people_rules.h"

namespace pelk::app::views {

std::optional<GuestTerm> guestTermFromRaw(int raw) {
  // The enumerators' values are the lengths in days, which guestTermLength relies on. A new term
  // must join this list or its number is refused.
  for (GuestTerm t : {GuestTerm::month, GuestTerm::quarter, GuestTerm::year})
    if (static_cast<int>(t) == raw) return t;
  return std::nullopt;
}

std::string guestTermTitle(GuestTerm term) {
  switch (term) {
    case GuestTerm::month:
      return "30 days";
    case GuestTerm::quarter:
      return "90 days";
    case GuestTerm::year:
      return "1 year";
  }
  return "90 days";
}

std::chrono::seconds guestTermLength(GuestTerm term) {
  // Fixed days of 86400 seconds, not calendar months: the 90-day term is 7776000 seconds.
  return std::chrono::seconds(static_cast<int64_t>(static_cast<int>(term)) * 86400);
}

bool addressOK(const std::string& text) {
  if (text.find(' ') != std::string::npos) return false;
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t at = text.find('@', start);
    const std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // Pieces "x" and "y.z" pass; "x" and "y" fail for want of a dot.
  return pieces.size() == 2 && pieces[1].find('.') != std::string::npos;
}

TeamMember invitePreview(const InviteChoice& choice, std::chrono::system_clock::time_point now) {
  TeamMember m;
  m.id = "new";
  m.name = choice.email.empty() ? "They" : choice.email;
  m.email = choice.email;
  m.role = choice.role;
  if (choice.role == "guest") m.guestEnds = now + guestTermLength(choice.term);
  // The picks go along for any role, so drives picked for a guest are still handed to memberAccess
  // after a change to member.
  m.grants = choice.picks;
  return m;
}

std::vector<InviteOpen> inviteOpens(const InviteContext& context, const InviteChoice& choice,
                                    std::chrono::system_clock::time_point now) {
  const TeamMember preview = invitePreview(choice, now);
  std::vector<InviteOpen> opens;
  for (const TeamDrive& d : context.drives) {
    const GrantLevel level = memberAccess(preview, d, now).level;
    if (level != GrantLevel::none) opens.push_back({d, level});
  }
  return opens;
}

std::optional<std::string> holdReason(const InviteContext& context, const InviteChoice& choice,
                                      std::chrono::system_clock::time_point now) {
  // The first unmet need is the one returned: a guest with no address and no drive gets the
  // address line, and a role outside sendable is named last.
  if (!addressOK(choice.email)) return "Type an email address";
  if (choice.role == "guest" && inviteOpens(context, choice, now).empty()) return "Pick at least one drive";
  if (context.sendable.contains(choice.role)) return std::nullopt;
  return design::roleTitle(choice.role) + " invites aren\u2019t in this version yet";
}

bool canSend(const InviteContext& context, const InviteChoice& choice, std::chrono::system_clock::time_point now) {
  // Fields that aren't ready block sending without a reason of their own, so this can be false
  // while holdReason is empty.
  return context.ready && !holdReason(context, choice, now);
}

std::string inviteRoleLine(const std::string& role) {
  if (role == "guest")
    return "Opens only the drives you pick below, until the end date. Sees only the people on those drives.";
  if (role == "member")
    return "Opens every drive set to Everyone on the team, at Can edit, and any drive you add them to.";
  return "Manages people, drives and links. Can\u2019t act on the Owner.";
}

bool inviteAllows(const std::string& viewer, const std::string& role) { return role != "admin" || viewer == "owner"; }

std::string inviteCardHeading(const InviteChoice& choice) {
  return (choice.email.empty() ? std::string("They") : choice.email) + " will open";
}

std::string inviteGuestEnd(const InviteContext& context, const InviteChoice& choice,
                           std::chrono::system_clock::time_point now) {
  if (choice.role != "guest") return {};
  // The same sum as guestEnds in invitePreview, so the date shown is the one access is tried with.
  // From noon on 1 March, 30 days lead to "Until Mar 31."
  const auto ends = now + guestTermLength(choice.term);
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(ends.time_since_epoch()).count();
  return "Nothing else on " + context.org + ". Until " + design::posixDateText(u"MMM d", ms) + ".";
}

std::string inviteNothing(const std::string& role) {
  // Goes by the role alone; whether anything opens is for the caller to know.
  return role == "guest" ? "Nothing yet. Pick a drive above."
                         : "No drives yet. New drives set to Everyone on the team appear for them.";
}

}  // namespace pelk::app::views

/*
 * Turns roles into text and back, with teamRoleFromText() comparing against rawValue() so that
 * each spelling is written once.
 */
#include "app/services/settings/model/team_role.h"

#include <string>

namespace pelk::app::views {

std::string_view rawValue(TeamRole role) {
  switch (role) {
    case TeamRole::owner: return "owner";
    case TeamRole::admin: return "admin";
    case TeamRole::member: return "member";
    case TeamRole::guest: return "guest";
  }
  // Reached only by a value outside the enumeration, which gets the same fallback as an unknown
  // text.
  return "member";
}

TeamRole teamRoleFromText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Folds ASCII letters only, so the result does not depend on the process's locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (TeamRole role : {TeamRole::owner, TeamRole::admin, TeamRole::member, TeamRole::guest}) {
    if (lower == rawValue(role)) return role;
  }
  return TeamRole::member;
}

bool runsTheTeam(TeamRole role) { return role == TeamRole::owner || role == TeamRole::admin; }

}  // namespace pelk::app::views

// TeamMember: one member of the team as the team roster holds them, with their grant level on each
// drive whose people page was at hand. The drive-people mappings build it; adding people to a
// drive and the team page read it.
//
// Thread-safety: a plain value.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace pelk::app::views {

enum class GrantLevel { none, view, edit, manage };

struct TeamMember {
  std::string id;     // identity id
  std::string name;   // never empty when made by the mappings
  std::string email;  // empty when unknown
  std::string role;   // as the gateway sent it: "owner", "admin", "member", "guest" (not lower-cased)
  std::optional<std::string> picture;
  bool invited = false;
  // A Guest's earliest end among the drives where they hold a live grant.
  std::optional<std::chrono::system_clock::time_point> guestEnds;
  std::map<std::string, GrantLevel> grants;  // by drive id
  bool you = false;                          // the signed-in person
  bool makesLinks = false;
  int64_t links = 0;
  bool suspended = false;
  bool operator==(const TeamMember&) const = default;
};

}  // namespace pelk::app::views

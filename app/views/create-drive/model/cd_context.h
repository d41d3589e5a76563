// What the new-drive sheet's rules and pages are given besides the draft: the organisation, the
// colours offered, the names already taken, where new drives keep their files, the rail row the new
// drive will take, the team (absent while unread), and the notes left by finishing a made drive.
//
// Thread-safety: plain values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/people/team_member.h"

namespace pelk::app::views::createdrive {

struct CDContext {
  std::string org;
  std::vector<std::string> colours;
  std::vector<std::string> taken;  // names of the drives in the drive list, as stored
  std::string disk;
  int railSlot = 0;
  std::optional<std::string> mountingNote;
  std::optional<std::vector<TeamMember>> team;
  std::optional<std::string> peopleNote;
  bool operator==(const CDContext&) const = default;
};

}  // namespace pelk::app::views::createdrive

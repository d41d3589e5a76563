// The drive being made on the new-drive sheet: the step on screen and everything typed or picked
// so far. The live controller starts it fresh; from then on it lives in the journey's view state
// and leaves it only whole, when the person creates the drive.
//
// Thread-safety: plain values.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/mounting/mount_on_demand.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views::createdrive {

enum class CDStep { name, colour, access, review };
inline constexpr std::array<CDStep, 4> kCDSteps = {CDStep::name, CDStep::colour, CDStep::access, CDStep::review};

// "name", "colour", "access", "review".
std::string_view rawValue(CDStep step);
// "Name", "Colour", "Access", "Review".
std::string_view stepTitle(CDStep step);

struct CDDraft {
  CDStep step = CDStep::name;
  std::string name;  // as typed
  std::string colour = "Pitch";
  WhoCanOpen who = WhoCanOpen::everyone;
  std::vector<std::string> adding;  // team members' ids, in the order picked
  DriveAccess level = DriveAccess::edit;
  mounting::CreationChoice mounting;
  bool operator==(const CDDraft&) const = default;
};

}  // namespace pelk::app::views::createdrive

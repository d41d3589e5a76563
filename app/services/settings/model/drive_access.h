// DriveAccess: a person's level on a drive, ordered view < edit < manage, with the title and the
// description the confirmations and access pages write for each.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace pelk::app::views {

// Declared from the most to the least a person may do; ranks order them the other way round.
enum class DriveAccess { manage, edit, view };

// "manage", "edit", "view".
std::string_view rawValue(DriveAccess access);
// Exactly one of the raw values (case-sensitive); anything else is none.
std::optional<DriveAccess> driveAccessFromRaw(std::string_view raw);

// view 0, edit 1, manage 2.
int driveAccessRank(DriveAccess access);
inline std::strong_ordering compareAccess(DriveAccess a, DriveAccess b) {
  return driveAccessRank(a) <=> driveAccessRank(b);
}
// So that sorting levels ascending gives view, edit, manage.
struct DriveAccessLess {
  bool operator()(DriveAccess a, DriveAccess b) const { return driveAccessRank(a) < driveAccessRank(b); }
};

// "Can manage", "Can edit", "Can view"; no level is "No access".
std::string_view driveAccessTitle(std::optional<DriveAccess> access);
// What the level lets a person do, as a sentence starting with a capital.
std::string_view driveAccessDescription(DriveAccess access);
// The symbol a level's chip draws: "slider.horizontal.3", "pencil", "eye"; no level is "nosign".
std::string_view driveAccessSymbol(std::optional<DriveAccess> access);

}  // namespace pelk::app::views

/*
 * Maps each drive access level to its stored name, rank, title, description and symbol, one switch
 * per mapping. Parsing goes back through rawValue, so the spellings live in one place. The title
 * and the symbol also take an absent level, which they answer before the switch.
 */
#include "app/services/settings/model/drive_access.h"

namespace pelk::app::views {

std::string_view rawValue(DriveAccess access) {
  switch (access) {
    case DriveAccess::manage: return "manage";
    case DriveAccess::edit: return "edit";
    case DriveAccess::view: return "view";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; it reads as the
  // lowest level.
  return "view";
}

// The list is written by hand: a level added to the enum but not here would have a raw name that
// never parses.
std::optional<DriveAccess> driveAccessFromRaw(std::string_view raw) {
  for (DriveAccess access : {DriveAccess::manage, DriveAccess::edit, DriveAccess::view}) {
    if (raw == rawValue(access)) return access;
  }
  return std::nullopt;
}

int driveAccessRank(DriveAccess access) {
  switch (access) {
    case DriveAccess::manage: return 2;
    case DriveAccess::edit: return 1;
    case DriveAccess::view: return 0;
  }
  return 0;
}

std::string_view driveAccessTitle(std::optional<DriveAccess> access) {
  if (!access) return "No access";
  switch (*access) {
    case DriveAccess::manage: return "Can manage";
    case DriveAccess::edit: return "Can edit";
    case DriveAccess::view: return "Can view";
  }
  return "No access";
}

std::string_view driveAccessDescription(DriveAccess access) {
  switch (access) {
    case DriveAccess::manage: return "Change who can open this drive and its folders";
    case DriveAccess::edit: return "Open, save, rename and delete files";
    case DriveAccess::view: return "Open and download, never change anything";
  }
  return "";
}

std::string_view driveAccessSymbol(std::optional<DriveAccess> access) {
  if (!access) return "nosign";
  switch (*access) {
    case DriveAccess::manage: return "slider.horizontal.3";
    case DriveAccess::edit: return "pencil";
    case DriveAccess::view: return "eye";
  }
  return "nosign";
}

}  // namespace pelk::app::views

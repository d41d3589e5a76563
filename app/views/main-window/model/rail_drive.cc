/*
 * Turns a drive into a line of summary and a list of menu entries. Neither keeps state, so a
 * change in the drive shows only after a new call.
 */
#include "app/views/main-window/model/rail_drive.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/design/labels/relative_day.h"

namespace pelk::app::views::RailDrive {
namespace {

// An action left unset runs nothing.
std::function<void()> orNothing(const std::function<void()>& run) {
  // Calling an empty std::function throws std::bad_function_call, so an unset action becomes a
  // lambda that does nothing.
  return run ? run : std::function<void()>([] {});
}

std::string lowerCased(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  // toUTF8String appends, so out has to start empty.
  return u.toUTF8String(out);
}

}  // namespace

std::string summary(const MWDrive& drive) {
  // A shared drive reads by who shared it and its end day, if set; its own line is left out.
  if (drive.sharedBy) {
    std::string out = drive.name + ", shared by " + *drive.sharedBy + ", Guest";
    if (drive.guestEnds) out += ", until " + design::monthDayText(*drive.guestEnds);
    return out;
  }
  // Lower-cased as text, not byte by byte, so a line in any script reads right.
  return drive.name + ", " + lowerCased(drive.line);
}

std::vector<MenuEntry> menuEntries(const MWDrive& drive, const Actions& actions) {
  std::vector<MenuEntry> out;
  out.push_back(MenuEntry::verb("open", "Open " + drive.name, "externaldrive", true, orNothing(actions.open)));
  out.push_back(MenuEntry::verb("finder", "Open in Files", "macwindow", true, orNothing(actions.finder)));
  out.push_back(MenuEntry::divider("-places"));
  out.push_back(MenuEntry::verb("links", "Show links", "link", true, orNothing(actions.links)));
  out.push_back(MenuEntry::verb("trash", "Show Trash", "trash", true, orNothing(actions.trash)));
  out.push_back(MenuEntry::divider("-settings"));
  out.push_back(MenuEntry::verb("settings", "Drive settings\u2026", "gearshape", true, orNothing(actions.settings)));
  out.push_back(MenuEntry::divider("-state"));
  // Work comes first: a busy drive shows its line as a disabled entry and offers neither Mount nor
  // Eject, whatever mounted says.
  if (drive.working) {
    out.push_back(MenuEntry::verb("working", drive.line, "clock", false, [] {}));
  } else if (!drive.mounted) {
    out.push_back(MenuEntry::verb("mount", "Mount", "externaldrive.badge.plus", true, orNothing(actions.mount)));
  } else {
    out.push_back(MenuEntry::verb("eject", "Eject", "eject", true, orNothing(actions.eject)));
  }
  return out;
}

}  // namespace pelk::app::views::RailDrive

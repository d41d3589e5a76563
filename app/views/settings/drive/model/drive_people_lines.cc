/*
 * Builds display sentences from a drive's optional facts, leaving out the sentence for a fact that
 * is not set.
 */
#include "app/views/settings/drive/model/drive_people_lines.h"

#include "app/design/labels/posix_date_formatter.h"

namespace pelk::app::views {

std::string guestLine(const DriveSettings& drive) {
  std::string line;
  if (drive.sharedBy) line = *drive.sharedBy + " shared this drive with you.";
  if (drive.myAccess) {
    // The space goes in only after a sharer sentence, so an access sentence alone has no leading
    // blank.
    if (!line.empty()) line += " ";
    line += "You have " + std::string(driveAccessTitle(drive.myAccess)) + ".";
  }
  return line;
}

std::string renamedByLine(const DriveSettings::RenamedBy& renamed) {
  // The formatter is handed whole milliseconds since the epoch.
  const int64_t at =
      std::chrono::duration_cast<std::chrono::milliseconds>(renamed.at.time_since_epoch()).count();
  return renamed.who + " renamed this to " + renamed.name + " at " + design::posixDateText(u"h:mm a", at) +
         ". Keep their name or use yours?";
}

}  // namespace pelk::app::views

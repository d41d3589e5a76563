/*
 * Tests the same cases in the same order for text and symbol, so the two agree: a sharer wins on
 * whichever tab is shown, then the device tab, then the drive itself.
 */
#include "app/views/settings/drive/model/drive_header.h"

#include "app/services/settings/model/settings_scope.h"

namespace pelk::app::views {

std::string headerLine(const DriveSettings& drive, DriveTab shown) {
  if (drive.sharedBy) return "Shared by " + *drive.sharedBy;
  if (shown == DriveTab::device) return scopeCaption(ScopeThisDeviceBrief{});
  return scopeCaption(ScopeDrive{drive.name});
}

std::string headerSymbol(const DriveSettings& drive, DriveTab shown) {
  if (drive.sharedBy) return "person.crop.circle.badge.checkmark";
  if (shown == DriveTab::device) return "laptopcomputer";
  return "person.2";
}

}  // namespace pelk::app::views

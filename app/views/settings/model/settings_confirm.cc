#include "app/views/settings/model/settings_confirm.h"

namespace pelk::app::views {

SettingsConfirm SettingsConfirm::makeOnlineOnly(const std::string& item, bool keptOffline, bool isFolder) {
  SettingsConfirm c;
  c.title = "Make " + item + " online only?";
  if (isFolder) {
    c.body = "The copies of its files on this device are removed to free space. They stay on the drive and download "
             "again when you open them.";
    if (keptOffline) c.body += " They stop being kept offline.";
  } else {
    c.body = "Its copy on this device is removed to free space. It stays on the drive and downloads again when you "
             "open it.";
    if (keptOffline) c.body += " It stops being kept offline.";
  }
  c.verb = "Make online only";
  c.who = kOnlyThisDevice;
  c.undo = "Keep it offline again any time. It downloads again.";
  return c;
}

}  // namespace pelk::app::views

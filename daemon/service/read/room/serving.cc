/*
 * Collects the fleet's serving drives that have a cache, and finds one by id in a freshly built
 * list.
 */
#include "daemon/service/read/room/serving.h"

namespace pelk::service::room {

std::vector<std::shared_ptr<Daemon>> serving_drives(const Fleet& fleet) {
  std::vector<std::shared_ptr<Daemon>> drives;
  for (size_t i = 0; i < fleet.size(); ++i) {
    auto serving = fleet.slot(i)->serving();
    // The result is checked first, because a failed one holds no drive.
    if (serving.ok() && (*serving)->cache) drives.push_back(std::move(*serving));
  }
  return drives;
}

std::shared_ptr<Daemon> serving_drive(const Fleet& fleet, std::string_view id) {
  for (auto& drive : serving_drives(fleet)) {
    if (drive->id == id) return drive;
  }
  return nullptr;
}

}  // namespace pelk::service::room

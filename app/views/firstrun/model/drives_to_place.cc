/*
 * Filters drive ids in one pass, dropping just those whose figures show nothing resident here.
 */
#include "app/views/firstrun/model/drives_to_place.h"

namespace pelk::app::views::firstrun {

std::vector<std::string> drivesToPlace(const std::vector<std::string>& ids,
                                       const std::optional<std::map<std::string, models::DriveSpace>>& perDrive) {
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    if (!perDrive) {
      out.push_back(id);
      continue;
    }
    const auto it = perDrive->find(id);
    // The missing entry is tested first, because end() must not be dereferenced.
    if (it == perDrive->end() || it->second.resident != 0) out.push_back(id);
  }
  return out;
}

}  // namespace pelk::app::views::firstrun

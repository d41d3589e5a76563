/*
 * Lets files through without asking the service anything, and words the refusal for a folder when
 * the readiness capability is not announced.
 */
#include "app/views/main-window/model/folder_residency.h"

namespace pelk::app::views {

std::optional<std::string> folderResidencyRefusal(const MWItem& item, const DaemonRequesting& client) {
  if (!item.isFolder || client.supports(CAP_READINESS)) return std::nullopt;
  return item.name +
         " is a folder, and this drive\u2019s service is too old to set a folder at once. Restart PELK DRIVE to "
         "update it.";
}

}  // namespace pelk::app::views

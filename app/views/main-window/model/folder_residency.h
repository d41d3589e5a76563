// The refusal a folder's keep-offline or online-only change gets from a drive service too old to
// set a whole folder at once.
//
// Thread-safety: blocks on one daemon request; run it off the GUI thread.
#pragma once

#include <optional>
#include <string>

#include "app/spine/daemon/daemon_client.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {

// None for a file, and for a folder when the drive's service announces the readiness query;
// otherwise (a silent service included) "<name> is a folder, and this drive’s service is too old
// to set a folder at once. Restart PELK DRIVE to update it."
std::optional<std::string> folderResidencyRefusal(const MWItem& item, const DaemonRequesting& client);

}  // namespace pelk::app::views

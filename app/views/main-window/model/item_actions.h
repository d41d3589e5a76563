// The three actions of the main window that change what is in a drive or on this device, as the
// work off the GUI thread does them: keep an item offline (operation 5 with 1), make it online
// only (operation 5 with 0) and copy dropped files into a folder. Each answers the one sentence
// the page's note shows, or none when there is nothing to say.
//
// Thread-safety: blocking functions; run them off the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/views/main-window/model/copy_in.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {

// The refusal of a folder on a service too old to set one at once (nothing sent); the request's
// failure in its textual form; the no-room sentence for a reply longer than 7 bytes; else none.
std::optional<std::string> keepOfflineOutcome(const MWItem& item, const DaemonRequesting& client);

// The same refusal; a failure with the daemon's own sentence for a refusal it wrote and the
// textual form of any other; when nothing was freed, what kept the bytes (or that nothing was
// here) and, for an item that was kept offline, that it no longer is; else none.
std::optional<std::string> onlineOnlyOutcome(const MWItem& item, const DaemonRequesting& client, bool wasKeptOffline);

// The drop planned and copied one source after another: the plan's notes, then for each copy that
// failed its name + " was not copied: " + why, joined with single spaces; none without notes.
std::optional<std::string> copyInOutcome(const std::vector<std::string>& sources, const CopyInTarget& target,
                                         const CopyInTests& tests = CopyInTests::live(),
                                         const platform::RenameCalls& calls = platform::RenameCalls::live());

}  // namespace pelk::app::views

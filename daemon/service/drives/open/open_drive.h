// Opening one discovered drive into a serving record: its `.env` narrowed and read into the
// drive's own settings, its id read or minted, its label and key, a lost index brought back before
// the index opens, the main index connection and the block cache, the drive's reachability record,
// its fetch pool over the block-read backend, the further index connections and the read-ahead
// planner. Each step that fails ends the opening with a whole sentence, which becomes the slot's
// pending reason; nothing opened on the way is kept (a fetch pool started on the way keeps its
// idle threads).
//
// Thread-safety: runs on the caller's thread under the slot's write lock; the settings it is made
// with are only read.
#pragma once

#include <memory>
#include <string>

#include "daemon/remote/env/settings.h"
#include "daemon/service/drives/credentials/credentials.h"
#include "daemon/service/serve/fleet/slot.h"
#include "platform/result.h"

namespace pelk::service {

// `credentials`: where the drive's object-store credential comes from; its settings are the
// process's, extended here with the drive's `.env`.
Result<std::shared_ptr<Daemon>, std::string> open_drive(const OpenRequest& request,
                                                        const CredentialSource& credentials);

// The same, with the refusal saying whether time alone may clear it (its store or credential did
// not answer while a lost index was brought back): what a fleet's slots are given. A lost index
// that could not be brought back gives the NOT SERVED line with the refusal, for the fleet to say
// once per cause; open_drive says it at once.
Result<std::shared_ptr<Daemon>, OpenRefusal> open_or_refuse(const OpenRequest& request,
                                                            const CredentialSource& credentials);

// Whether a drive is built from its heads before it is offered for mounting: a layout-2 drive
// (pinned so by its index, or leased as such) whose index is not mount-ready. A drive without a
// control plane never is; one leased as layout 1 is not.
bool converging_at_open(const LayoutSlot* layout, bool mount_ready);

// The opener start-up gives the fleet: open_drive under a copy of the process's settings, leasing
// through the gateway when there is one.
DriveOpener drive_opener(env::Settings settings, std::optional<std::string> gateway);

}  // namespace pelk::service

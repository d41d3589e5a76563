// Letting go of the disk a move is moving off, when that disk is gone for good (op 53, mode 2): the
// blocks only it held are forgotten and download again when read, and the storage record no longer
// names it. It is refused while any unsent save or any block a save still holds lives only there,
// so nothing unsent is ever forgotten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "daemon/service/workers/away/blocks_off_disk.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/workers/moving/volume_for.h"
#include "platform/result.h"

namespace pelk::service::moving {

// The saves that live only on the missing disk (the watch's count; tests stand in their own).
using WaitingSaves = away::WaitingSaves;
using CountWaitingSaves = std::function<Result<WaitingSaves, std::string>(const std::shared_ptr<Daemon>&)>;

// The drive's unsent saves that no attached store holds, as the watch counts them.
Result<WaitingSaves, std::string> waiting_on_missing_disk(const std::shared_ptr<Daemon>& drive);

// A refusal, nothing (let go), or an error text for the reply.
Result<std::optional<Refusal>, std::string> let_go(const std::shared_ptr<Daemon>& drive, const std::string& destination,
                                                   const CountWaitingSaves& waiting);

}  // namespace pelk::service::moving

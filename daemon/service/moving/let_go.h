// Letting go of the disk a move is moving off, when that disk is gone for good (op 53, mode 2): the
// blocks only it held are forgotten and download again when read, and the storage record no longer
// names it. It is refused while any unsent save or any block a save still holds lives only there,
// so nothing unsent is ever forgotten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "daemon/service/fleet/drive.h"
#include "daemon/service/moving/volume_for.h"
#include "platform/result.h"

namespace pelk::service::moving {

// The saves that live only on the missing disk.
struct WaitingSaves {
  uint64_t files = 0;
  uint64_t bytes = 0;
};
using CountWaitingSaves = std::function<Result<WaitingSaves, std::string>(const std::shared_ptr<Daemon>&)>;

// The unsent blocks of the drive that no attached store holds, each counted as one save.
Result<WaitingSaves, std::string> unsent_only_on_missing_disk(const std::shared_ptr<Daemon>& drive);

// A refusal, nothing (let go), or an error text for the reply.
Result<std::optional<Refusal>, std::string> let_go(const std::shared_ptr<Daemon>& drive, const std::string& destination,
                                                   const CountWaitingSaves& waiting);

}  // namespace pelk::service::moving

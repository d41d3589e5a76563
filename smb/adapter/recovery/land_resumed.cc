/*
 * Serves as the default hand-over: moves the copy and its mark into start_landing and discards the
 * result.
 */
#include <utility>

#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/recovery/recover_landings.h"

namespace pelk::smb::adapter {

void land_resumed(const SaveParts& parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark) {
  (void)start_landing(parts, std::move(scratch), std::move(mark));
}

}  // namespace pelk::smb::adapter

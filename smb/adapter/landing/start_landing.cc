/*
 * Registers a save's landing and starts its background task, which takes over the scratch copy and
 * the open mark.
 */
#include "smb/adapter/landing/start_landing.h"

#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>

#include "smb/adapter/landing/landing_task.h"
#include "smb/adapter/landing/registry.h"

namespace pelk::smb::adapter {

std::shared_ptr<Landing> start_landing(const SaveParts& parts, std::unique_ptr<Scratch> scratch,
                                       std::optional<OpenMark> mark) {
  // Registering comes first: it reads the copy before the move below empties the pointer, and the
  // landing can be found before its task runs.
  std::shared_ptr<Landing> landing = register_landing(parts, *scratch);
  spawn_landing_task(parts, std::move(scratch), std::move(mark), landing);
  return landing;
}

void spawn_landing_task(const SaveParts& parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark,
                        std::shared_ptr<Landing> landing) {
  asio::co_spawn(asio::make_strand(parts.runtime),
                 landing_task(parts, std::move(scratch), std::move(mark), std::move(landing)), asio::detached);
}

}  // namespace pelk::smb::adapter

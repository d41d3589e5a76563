#include "smb/adapter/landing/start_landing.h"

#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "smb/adapter/landing/landing_task.h"
#include "smb/adapter/landing/registry.h"

namespace pelk::smb::adapter {

std::shared_ptr<Landing> start_landing(const SaveParts& parts, std::unique_ptr<Scratch> scratch,
                                       std::optional<OpenMark> mark) {
  std::shared_ptr<Landing> landing = register_landing(parts, *scratch);
  asio::co_spawn(parts.runtime, landing_task(parts, std::move(scratch), std::move(mark), landing), asio::detached);
  return landing;
}

}  // namespace pelk::smb::adapter

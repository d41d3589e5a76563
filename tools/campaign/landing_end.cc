#include "tools/campaign/landing_end.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

namespace pelk::campaign {

void tell_end(const asio::any_io_executor& runtime, std::shared_ptr<smb::adapter::Landing> landing, std::string label,
              DriverLines& lines) {
  lines.end_owed();
  asio::co_spawn(
      runtime,
      [](std::shared_ptr<smb::adapter::Landing> landing, std::string label,
         DriverLines& lines) -> asio::awaitable<void> {
        const std::optional<uint64_t> version = co_await landing->over();
        lines.say(version ? fmt::format("landed {} {}", label, *version) : fmt::format("ended {}", label));
        lines.end_said();
      }(std::move(landing), std::move(label), lines),
      asio::detached);
}

}  // namespace pelk::campaign

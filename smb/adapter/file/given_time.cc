/*
 * Offers the time to three takers in a fixed order and stops at the first that accepts it: an open
 * writer that owes a save, then a save still landing, and last the drive itself.
 */
#include "smb/adapter/file/given_time.h"

#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/link/local_failure.h"

namespace pelk::smb::adapter {

asio::awaitable<void> give_content_time(Daemon& link, uint64_t file_id, uint64_t millis, const std::string& name) {
  {
    // The inner block drops the writers' lock before the co_await below, so it is not held across
    // a suspension.
    auto writers = link.open_writers().lock();
    auto writer = writers->find(file_id);
    if (writer != writers->end() && writer->second.owe_content_time && writer->second.owe_content_time(millis)) {
      co_return;
    }
  }
  if (std::shared_ptr<Landing> landing = link.landing(file_id)) {
    landing->set_pending_content_time(millis);
    co_return;
  }
  if (auto set = co_await link.set_mtime(file_id, millis); !set) {
    log_line(fmt::format("pelkos-smb: {} kept its bytes but NOT the content time the copy asked for ({}); it is "
                         "stamped with when this Mac installed it, not with the time on the card",
                         name, error_text(set.error())));
  }
}

}  // namespace pelk::smb::adapter

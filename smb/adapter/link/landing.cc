#include "smb/adapter/link/landing.h"

namespace pelk::smb::adapter {

void Landing::stop() {
  stop_.store(true, std::memory_order_release);
  if (staging_) staging_->lock()->usable = false;
  wake_.notify();
}

std::optional<uint64_t> Landing::take_pending_content_time() {
  auto pending = pending_content_time_.lock();
  std::optional<uint64_t> taken = *pending;
  pending->reset();
  return taken;
}

void Landing::let_go_of_earlier() const {
  std::shared_ptr<void> copy = std::move(*earlier_copy_.lock());
  // Ends here, outside the lock: a copy's end does file work.
}

asio::awaitable<std::optional<uint64_t>> Landing::over() const {
  auto rx = outcome_.subscribe();
  for (;;) {
    const LandingOutcome now = rx.get_and_mark();
    if (now.state == LandingOutcome::Landed) co_return now.version;
    if (now.state == LandingOutcome::EndedWithoutVersion) co_return std::nullopt;
    if (!co_await rx.changed()) co_return std::nullopt;  // the sender went without an end
  }
}

}  // namespace pelk::smb::adapter

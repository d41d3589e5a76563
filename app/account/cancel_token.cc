/*
 * Keeps one shared state in which cancelling sets a flag once, wakes sleepers through a condition
 * variable and makes an eventfd readable for waits that poll.
 */
#include "app/account/cancel_token.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace pelk::app::account {

struct CancelToken::State {
  std::atomic<bool> cancelled{false};
  std::mutex lock;
  std::condition_variable woken;
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const {
  {
    // The flag changes under the lock, so a sleeper cannot test it and then miss the notification.
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->cancelled.exchange(true)) return;
  }
  state_->woken.notify_all();
  if (state_->fd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(state_->fd, &one, sizeof one);
  }
}

bool CancelToken::cancelled() const { return state_->cancelled.load(); }

bool CancelToken::sleepFor(double seconds) const {
  std::unique_lock<std::mutex> g(state_->lock);
  // The negated test also sends NaN here, without sleeping.
  if (!(seconds > 0)) return !state_->cancelled.load();
  // The cap of 1e9 seconds, 1e18 nanoseconds, keeps the deadline within a 64-bit nanosecond clock.
  auto span = std::chrono::duration<double>(std::min(seconds, 1e9));
  state_->woken.wait_for(g, span, [&] { return state_->cancelled.load(); });
  return !state_->cancelled.load();
}

int CancelToken::descriptor() const { return state_->fd; }

}  // namespace pelk::app::account

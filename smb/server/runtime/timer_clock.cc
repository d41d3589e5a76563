/*
 * Turns a target time on the monotonic clock into a callback or a resumed coroutine. An alarm
 * shares its timer and a flag with the pending handler, so ending the alarm silences it. The wait
 * is built from an alarm and a one-slot channel, and works with whichever clock it is given.
 */
#include "smb/server/runtime/timer_clock.h"

#include <algorithm>
#include <atomic>

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/clock.h"

namespace pelk::smb {
namespace {

class SteadyAlarm final : public Alarm {
 public:
  SteadyAlarm(const asio::any_io_executor& executor, std::chrono::nanoseconds after, std::function<void()> ring)
      : timer_(std::make_shared<asio::steady_timer>(executor, after)), dropped_(std::make_shared<std::atomic<bool>>(false)) {
    // The timer may have fired with its handler still queued when the alarm is dropped: the flag
    // keeps that late handler from ringing.
    timer_->async_wait([timer = timer_, dropped = dropped_, ring = std::move(ring)](std::error_code ec) {
      if (!ec && !dropped->load()) ring();
    });
  }
  ~SteadyAlarm() override {
    dropped_->store(true);
    timer_->cancel();
  }

 private:
  std::shared_ptr<asio::steady_timer> timer_;
  std::shared_ptr<std::atomic<bool>> dropped_;
};

class SteadyTimerClock final : public TimerClock {
 public:
  int64_t now() const override { return platform::monotonic_nanos(); }
  std::unique_ptr<Alarm> alarm(const asio::any_io_executor& executor, int64_t at, std::function<void()> ring) override {
    // A target already past gives a zero delay: for 100 when the clock reads 250, the larger of 0
    // and -150 is 0.
    const auto after = std::chrono::nanoseconds(std::max<int64_t>(0, at - now()));
    return std::make_unique<SteadyAlarm>(executor, after, std::move(ring));
  }
};

}  // namespace

asio::awaitable<void> wait_until(TimerClock& clock, int64_t at) {
  auto ex = co_await asio::this_coro::executor;
  using Rung = asio::experimental::concurrent_channel<void(std::error_code, bool)>;
  // The one slot keeps a ring that comes before the receive below has started. The callback holds
  // its own reference, so the channel lives as long as either side needs it.
  auto rung = std::make_shared<Rung>(ex, 1);
  auto alarm = clock.alarm(ex, at, [rung] { rung->try_send(std::error_code{}, true); });
  std::error_code ec;
  co_await rung->async_receive(asio::redirect_error(asio::use_awaitable, ec));
}

std::shared_ptr<TimerClock> steady_timer_clock() {
  static const auto clock = std::make_shared<SteadyTimerClock>();
  return clock;
}

}  // namespace pelk::smb

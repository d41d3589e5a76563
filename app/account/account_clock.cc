#include "app/account/account_clock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "app/account/account_log.h"

namespace pelk::app::account {
namespace {

// One armed timerfd watched by the event loop; the descriptor is closed with it. The owner may
// drop the pause from within `fire`, so `fire` runs on a later turn of the loop, never inside the
// notifier's own event, and only while the pause still exists.
class BootPause final : public AccountPause {
 public:
  BootPause(int fd, std::function<void()> fire)
      : fd_(fd), notifier_(fd, QSocketNotifier::Read), alive_(std::make_shared<bool>(true)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this, fire = std::move(fire)] {
      uint64_t expirations = 0;
      if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) return;  // not yet, or spurious
      notifier_.setEnabled(false);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [alive = std::weak_ptr<bool>(alive_), fire] {
            if (alive.lock()) fire();
          },
          Qt::QueuedConnection);
    });
  }
  ~BootPause() override {
    notifier_.setEnabled(false);
    ::close(fd_);
  }

 private:
  int fd_;
  QSocketNotifier notifier_;
  std::shared_ptr<bool> alive_;
};

// A monotonic timer: the fallback when no timerfd can be had. It stops while the machine sleeps,
// which only makes that one pause longer.
class MonotonicPause final : public AccountPause {
 public:
  MonotonicPause(double seconds, std::function<void()> fire) : fire_(std::move(fire)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [alive = std::weak_ptr<bool>(alive_), fire = fire_] {
            if (alive.lock()) fire();
          },
          Qt::QueuedConnection);
    });
    timer_.start(static_cast<int>(std::clamp(seconds * 1000, 0.0, 2e9)));
  }

 private:
  QTimer timer_;
  std::function<void()> fire_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LiveClock final : public AccountClock {
 public:
  Date now() const override { return std::chrono::system_clock::now(); }

  std::unique_ptr<AccountPause> after(double seconds, std::function<void()> fire) override {
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec spec{};
    const double whole = std::floor(std::max(seconds, 0.0));
    spec.it_value.tv_sec = static_cast<time_t>(whole);
    spec.it_value.tv_nsec = static_cast<long>((std::max(seconds, 0.0) - whole) * 1e9);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;  // 0 would disarm it
    if (fd < 0 || ::timerfd_settime(fd, 0, &spec, nullptr) != 0) {
      accountLog().error("could not arm a pause of %{public}f s on the boot clock (errno %d); timing it without sleep",
                         seconds, errno);
      if (fd >= 0) ::close(fd);
      return std::make_unique<MonotonicPause>(seconds, std::move(fire));
    }
    return std::make_unique<BootPause>(fd, std::move(fire));
  }
};

}  // namespace

std::shared_ptr<AccountClock> AccountClock::live() { return std::make_shared<LiveClock>(); }

}  // namespace pelk::app::account

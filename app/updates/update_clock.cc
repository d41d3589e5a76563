/*
 * Waits on the system's clocks that end either in one callback or in silence, when the token is
 * cancelled or the context dies. WaitCancel holds the clean-up functions of pending waits; sleep()
 * waits on a Qt timer and wakeAt() on a WallWake object, both owned by the context and registered
 * with the token when there is one. An expiry takes its own clean-up back out of the token, so a
 * later cancel() finds nothing of it.
 */
#include "app/updates/update_clock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

#include "platform/desktop/sleep_watcher.h"

namespace pelk::app::updates {

void WaitCancel::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  // The map is emptied before the first drop runs, so a drop that reaches forget() or onCancel()
  // changes drops_ and not the map being walked. cancelled_ is already set, which makes a nested
  // cancel() return at once.
  auto drops = std::move(drops_);
  drops_.clear();
  for (auto& [id, drop] : drops) drop();
}

int WaitCancel::onCancel(std::function<void()> drop) {
  const int id = next_++;
  drops_.emplace(id, std::move(drop));
  return id;
}

void WaitCancel::forget(int id) { drops_.erase(id); }

namespace {

// One wake-up at a wall-clock moment: a timerfd on CLOCK_REALTIME armed for the absolute time,
// which the kernel fires on resume when the moment passed during a suspend.
class WallWake final : public QObject {
 public:
  WallWake(QObject* context, int64_t at_ms, WaitToken token, std::function<void()> done)
      : QObject(context), at_ms_(at_ms), token_(std::move(token)), done_(std::move(done)) {
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (token_) cancel_id_ = token_->onCancel([this] { end(); });
    if (fd_ < 0) {
      // Without a timerfd the moment is still met while the machine stays awake.
      const int64_t wait = std::max<int64_t>(0, at_ms_ - QDateTime::currentMSecsSinceEpoch());
      QTimer::singleShot(std::chrono::milliseconds(wait), Qt::PreciseTimer, this, [this] { fire(); });
      return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      uint64_t expirations = 0;
      const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
      if (n == static_cast<ssize_t>(sizeof expirations)) fire();
      // ECANCELED: the wall clock was set; the moment is armed again as a moment.
      else if (n < 0 && errno == ECANCELED) arm();
    });
    arm();
  }
  ~WallWake() override {
    // The registered drop captures this, and the token can outlive the context that owns this
    // object; a later cancel() must not find it.
    if (token_ && cancel_id_ >= 0) token_->forget(cancel_id_);
    if (fd_ >= 0) ::close(fd_);
  }

  void arm() {
    if (fd_ < 0 || !done_) return;
    itimerspec spec{};
    // An it_value of zero would disarm the timer, so a moment at or before 0 becomes 1 ms; an
    // absolute time already past expires at once. An at_ms_ of 1798000000123 gives 1798000000 s
    // and 123000000 ns.
    const int64_t at = std::max<int64_t>(at_ms_, 1);
    spec.it_value.tv_sec = static_cast<time_t>(at / 1000);
    spec.it_value.tv_nsec = static_cast<long>(at % 1000) * 1'000'000;
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
      QTimer::singleShot(0, this, [this] { fire(); });
    }
  }

 private:
  // The callback is taken out before end() clears it and called last, since it may destroy the
  // context and this object with it.
  void fire() {
    auto done = std::move(done_);
    done_ = nullptr;
    end();
    if (done) done();
  }
  void end() {
    done_ = nullptr;
    if (notifier_) notifier_->setEnabled(false);
    deleteLater();
  }

  int64_t at_ms_;
  WaitToken token_;
  std::function<void()> done_;
  int cancel_id_ = -1;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

class LiveClock final : public UpdateClock {
 public:
  explicit LiveClock(desktop::SleepWatcher* watcher) : watcher_(watcher) {}

  int64_t nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

  void sleep(QObject* context, int64_t ms, const WaitToken& token, std::function<void()> done) override {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    int id = -1;
    // The context may delete the timer while the token still holds this drop, hence the guarded
    // pointer.
    if (token) id = token->onCancel([held = QPointer<QTimer>(timer)] {
      if (held) held->deleteLater();
    });
    QObject::connect(timer, &QTimer::timeout, timer, [timer, token, id, done = std::move(done)] {
      if (token) token->forget(id);
      timer->deleteLater();
      if (!token || !token->cancelled()) done();
    });
    timer->start(std::chrono::milliseconds(std::max<int64_t>(0, ms)));
  }

  void wakeAt(QObject* context, int64_t at_ms, const WaitToken& token, std::function<void()> done) override {
    auto* wake = new WallWake(context, at_ms, token, std::move(done));
    // Armed again on the return from a sleep, in case the kernel kept an expiry from before it.
    if (watcher_) QObject::connect(watcher_.data(), &desktop::SleepWatcher::woke, wake, [wake] { wake->arm(); });
  }

 private:
  QPointer<desktop::SleepWatcher> watcher_;
};

}  // namespace

std::shared_ptr<UpdateClock> UpdateClock::live(desktop::SleepWatcher* watcher) {
  return std::make_shared<LiveClock>(watcher);
}

}  // namespace pelk::app::updates

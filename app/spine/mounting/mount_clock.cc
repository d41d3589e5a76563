#include "app/spine/mounting/mount_clock.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "platform/clock.h"

namespace pelk::mounting {

void TaskCancel::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  auto wakers = std::move(wakers_);
  wakers_.clear();
  for (auto& [id, wake] : wakers) wake();
}

int TaskCancel::onCancel(std::function<void()> wake) {
  if (cancelled_) {
    wake();
    return -1;
  }
  wakers_.emplace(next_, std::move(wake));
  return next_++;
}

void TaskCancel::forget(int waker) { wakers_.erase(waker); }

namespace {

class LiveClock final : public MountClock {
 public:
  int64_t nowNanos() const override { return platform::monotonic_nanos(); }

  void sleep(QObject* context, int64_t ms, const CancelToken& cancel, std::function<void()> done) override {
    // One record per sleep: whichever of the timer and the cancel comes first runs `done`. The
    // token keeps the record through its waker, so the record keeps the token only weakly: a sleep
    // still pending when its context and its token's owner go (the program quitting) leaves
    // nothing behind.
    struct Sleep {
      QPointer<QTimer> timer;
      std::function<void()> done;
      std::weak_ptr<TaskCancel> cancel;
      int waker = -1;
    };
    auto s = std::make_shared<Sleep>();
    s->done = std::move(done);
    s->cancel = cancel;
    auto* timer = new QTimer(context);
    s->timer = timer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto finish = [s] {
      if (!s->done) return;
      auto done = std::move(s->done);
      s->done = nullptr;
      if (auto token = s->cancel.lock(); token && s->waker >= 0) token->forget(s->waker);
      if (s->timer) s->timer->deleteLater();
      done();
    };
    QObject::connect(timer, &QTimer::timeout, timer, finish);
    if (cancel) {
      QPointer<QObject> guard(context);
      s->waker = cancel->onCancel([guard, finish] {
        if (guard) QMetaObject::invokeMethod(guard.data(), finish, Qt::QueuedConnection);
      });
    }
    timer->start(static_cast<int>(std::min<int64_t>(std::max<int64_t>(ms, 0), INT32_MAX)));
  }
};

}  // namespace

std::shared_ptr<MountClock> MountClock::live() {
  static auto clock = std::make_shared<LiveClock>();
  return clock;
}

}  // namespace pelk::mounting

// A MountClock that stands still until the test moves it: sleeps wait until advance() passes their
// end (each then runs at its own moment, in order) or their task is cancelled (they end on the next
// turn of the event loop, as the live clock's do).
// Thread-safety: GUI thread only, like the models it drives.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/spine/mounting/mount_clock.h"

namespace pelk::mounting::testing {

class ManualClock final : public MountClock {
 public:
  int64_t nowNanos() const override { return now_; }
  int64_t nowMs() const { return now_ / 1'000'000; }

  void sleep(QObject* context, int64_t ms, const CancelToken& cancel, std::function<void()> done) override {
    auto s = std::make_shared<Sleeper>();
    s->due = now_ + ms * 1'000'000;
    s->order = next_++;
    s->context = context;
    s->done = std::move(done);
    s->cancel = cancel;
    sleepers_.push_back(s);
    if (cancel) {
      std::weak_ptr<Sleeper> weak = s;
      s->waker = cancel->onCancel([this, weak] {
        auto held = weak.lock();
        if (!held || !held->done) return;
        std::erase(sleepers_, held);
        QPointer<QObject> guard = held->context;
        auto done = std::move(held->done);
        held->done = nullptr;
        if (guard) QMetaObject::invokeMethod(guard.data(), done, Qt::QueuedConnection);
      });
    }
  }

  // Sleeps waiting (for a context that is still there).
  size_t sleeping() const {
    return std::count_if(sleepers_.begin(), sleepers_.end(), [](const auto& s) { return s->context != nullptr; });
  }
  // How long until the first sleep ends; -1 with none.
  int64_t untilNextMs() const {
    int64_t best = -1;
    for (const auto& s : sleepers_) {
      if (s->context && (best < 0 || s->due < best)) best = s->due;
    }
    return best < 0 ? -1 : (best - now_) / 1'000'000;
  }

  // Moves time on by ms, running each sleep that ends on the way at its own moment.
  void advance(int64_t ms) {
    const int64_t until = now_ + ms * 1'000'000;
    while (true) {
      std::shared_ptr<Sleeper> first;
      for (const auto& s : sleepers_) {
        if (s->due <= until && (!first || s->due < first->due || (s->due == first->due && s->order < first->order))) {
          first = s;
        }
      }
      if (!first) break;
      std::erase(sleepers_, first);
      now_ = std::max(now_, first->due);
      if (first->cancel && first->waker >= 0) first->cancel->forget(first->waker);
      auto done = std::move(first->done);
      if (first->context && done) done();
    }
    now_ = until;
  }

 private:
  struct Sleeper {
    int64_t due = 0;
    uint64_t order = 0;
    QPointer<QObject> context;
    std::function<void()> done;
    CancelToken cancel;
    int waker = -1;
  };
  int64_t now_ = 1'000'000'000'000;  // an arbitrary start, far from 0
  uint64_t next_ = 0;
  std::vector<std::shared_ptr<Sleeper>> sleepers_;
};

// Runs the event loop until `holds` is true (a guard of a minute stops a hang; it times nothing).
inline bool spinUntil(const std::function<bool()>& holds) {
  QDeadlineTimer guard(60000);
  while (!holds() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return holds();
}

}  // namespace pelk::mounting::testing

// An UpdateClock that stands still until the test moves it. advance() moves the wall clock and the
// monotonic clock together, running each sleep and wake-up that falls due on the way at its own
// moment; suspend() moves only the wall clock, as a machine asleep does, so sleeps stay where they
// were and only wake-ups on the wall clock come due.
// Thread-safety: GUI thread only.
#pragma once

#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/updates/update_clock.h"

namespace pelk::app::updates::testing {

class ManualUpdateClock final : public UpdateClock {
 public:
  explicit ManualUpdateClock(int64_t wall_ms = 1'798'000'000'000) : wall_(wall_ms) {}

  int64_t nowMs() const override { return wall_; }
  int64_t monotonicMs() const { return mono_; }

  void sleep(QObject* context, int64_t ms, const WaitToken& token, std::function<void()> done) override {
    add(false, mono_ + std::max<int64_t>(0, ms), context, token, std::move(done));
  }
  void wakeAt(QObject* context, int64_t at_ms, const WaitToken& token, std::function<void()> done) override {
    add(true, at_ms, context, token, std::move(done));
  }

  // Pending sleeps and wake-ups (of contexts still there, not cancelled).
  size_t pending() const {
    return std::count_if(waits_.begin(), waits_.end(), [](const auto& w) { return w->live(); });
  }
  size_t pendingSleeps() const {
    return std::count_if(waits_.begin(), waits_.end(), [](const auto& w) { return w->live() && !w->wall; });
  }

  void advance(int64_t ms) { run(wall_ + ms, mono_ + ms); }
  void suspend(int64_t ms) { run(wall_ + ms, mono_); }

 private:
  struct Wait {
    bool wall = false;
    int64_t due = 0;
    uint64_t order = 0;
    QPointer<QObject> context;
    WaitToken token;
    std::function<void()> done;
    bool live() const { return context && done && !(token && token->cancelled()); }
  };

  void add(bool wall, int64_t due, QObject* context, const WaitToken& token, std::function<void()> done) {
    auto w = std::make_shared<Wait>();
    w->wall = wall;
    w->due = due;
    w->order = next_++;
    w->context = context;
    w->token = token;
    w->done = std::move(done);
    waits_.push_back(w);
  }

  // Runs what falls due before the two clocks reach their ends, earliest first.
  void run(int64_t wall_end, int64_t mono_end) {
    while (true) {
      std::erase_if(waits_, [](const auto& w) { return !w->live(); });
      std::shared_ptr<Wait> first;
      int64_t first_at = 0;
      for (const auto& w : waits_) {
        // Each wait's due moment measured on the wall clock as it will be passed.
        const int64_t at = w->wall ? w->due : wall_ + (w->due - mono_);
        const bool due = w->wall ? w->due <= wall_end : w->due <= mono_end;
        if (!due) continue;
        if (!first || at < first_at || (at == first_at && w->order < first->order)) {
          first = w;
          first_at = at;
        }
      }
      if (!first) break;
      std::erase(waits_, first);
      const int64_t step = std::max<int64_t>(0, std::min(first_at, wall_end) - wall_);
      wall_ += step;
      mono_ = std::min(mono_end, mono_ + (mono_end > mono_ ? step : 0));
      if (!first->wall) mono_ = std::max(mono_, first->due);
      auto done = std::move(first->done);
      if (first->context && done) done();
    }
    wall_ = wall_end;
    mono_ = mono_end;
  }

  int64_t wall_;
  int64_t mono_ = 0;
  uint64_t next_ = 0;
  std::vector<std::shared_ptr<Wait>> waits_;
};

}  // namespace pelk::app::updates::testing

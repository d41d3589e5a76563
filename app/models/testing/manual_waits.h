// Waits a test moves by hand: every wait the models start is kept with its delay and deadline on a
// clock of the test's, and `advance` runs, in deadline order, those that come due (a wait started
// by one that ran is due in turn when its deadline falls within the advance).
// Thread-safety: the GUI thread of the test only.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/models/gui_wait.h"

namespace pelk::app::models::testing {

class ManualWaits {
 public:
  using ms = std::chrono::milliseconds;

  GuiWaits factory() {
    return [this] { return std::make_unique<Wait>(*this); };
  }

  ms now() const { return now_; }
  // The delays of the waits now running, in the order they were started.
  std::vector<ms> running() const {
    std::vector<ms> out;
    for (const Wait* w : waits_) {
      if (w->then_) out.push_back(w->delay_);
    }
    return out;
  }
  // Every delay asked for so far, in order.
  const std::vector<ms>& asked() const { return asked_; }

  void advance(ms by) {
    const ms until = now_ + by;
    for (;;) {
      Wait* next = nullptr;
      for (Wait* w : waits_) {
        if (w->then_ && w->deadline_ <= until && (!next || w->deadline_ < next->deadline_)) next = w;
      }
      if (!next) break;
      now_ = std::max(now_, next->deadline_);
      std::function<void()> then = std::move(next->then_);
      next->then_ = nullptr;
      then();
    }
    now_ = until;
  }

 private:
  class Wait final : public GuiWait {
   public:
    explicit Wait(ManualWaits& owner) : owner_(owner) { owner_.waits_.push_back(this); }
    ~Wait() override { std::erase(owner_.waits_, this); }
    void start(ms delay, std::function<void()> then) override {
      delay_ = delay;
      deadline_ = owner_.now_ + delay;
      then_ = std::move(then);
      owner_.asked_.push_back(delay);
    }
    void cancel() override { then_ = nullptr; }
    bool waiting() const override { return static_cast<bool>(then_); }

    ManualWaits& owner_;
    ms delay_{0};
    ms deadline_{0};
    std::function<void()> then_;
  };

  ms now_{0};
  std::vector<Wait*> waits_;
  std::vector<ms> asked_;
};

}  // namespace pelk::app::models::testing

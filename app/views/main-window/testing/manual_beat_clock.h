// ManualBeatClock: the main window's beat ticked by the test. The window owns the clock; the test
// keeps a pointer to it and calls tick().
// Thread-safety: GUI thread only.
#pragma once

#include <functional>

#include "app/views/main-window/beat_clock.h"

namespace pelk::app::views::testing {

class ManualBeatClock : public BeatClock {
 public:
  void start(std::function<void()> tick) override { tick_ = std::move(tick); }
  void stop() override { tick_ = nullptr; }
  bool running() const { return static_cast<bool>(tick_); }
  // One beat, when the clock runs.
  void tick() {
    if (tick_) tick_();
  }

 private:
  std::function<void()> tick_;
};

}  // namespace pelk::app::views::testing

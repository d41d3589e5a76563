// BeatClock: the main window's 5-second beat. The live clock is a repeating precise QTimer on the
// GUI thread's loop; tests hand the window a clock they tick themselves
// (testing/manual_beat_clock.h), so no test waits for real seconds.
//
// Thread-safety: GUI thread only.
#pragma once

#include <functional>
#include <memory>

namespace pelk::app::views {

class BeatClock {
 public:
  static constexpr int kBeatMs = 5000;

  virtual ~BeatClock() = default;
  // `tick` runs every beat until stop (or the clock goes); a second start replaces the first.
  virtual void start(std::function<void()> tick) = 0;
  virtual void stop() = 0;

  static std::unique_ptr<BeatClock> live();
};

}  // namespace pelk::app::views

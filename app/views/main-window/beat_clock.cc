/*
 * Runs the live beat on one repeating QTimer and one stored connection: start swaps the connection
 * to the new tick, and stop halts the timer and drops it.
 */
#include "app/views/main-window/beat_clock.h"

#include <QObject>
#include <QTimer>

namespace pelk::app::views {
namespace {

class TimerBeat : public BeatClock {
 public:
  TimerBeat() {
    timer_.setInterval(kBeatMs);
    timer_.setTimerType(Qt::PreciseTimer);
  }
  void start(std::function<void()> tick) override {
    // Without this, a second start would leave both ticks connected and running on every beat.
    QObject::disconnect(connection_);
    connection_ = QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start();
  }
  void stop() override {
    timer_.stop();
    QObject::disconnect(connection_);
  }

 private:
  QTimer timer_;
  QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<BeatClock> BeatClock::live() { return std::make_unique<TimerBeat>(); }

}  // namespace pelk::app::views

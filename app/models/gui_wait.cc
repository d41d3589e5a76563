#include "app/models/gui_wait.h"

#include <QTimer>

namespace pelk::app::models {
namespace {

class TimerWait final : public GuiWait {
 public:
  TimerWait() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // The function may start this wait again or end its model, so it runs from a copy.
      std::function<void()> then = std::move(then_);
      then_ = nullptr;
      if (then) then();
    });
  }
  void start(std::chrono::milliseconds delay, std::function<void()> then) override {
    then_ = std::move(then);
    timer_.start(delay);
  }
  void cancel() override {
    timer_.stop();
    then_ = nullptr;
  }
  bool waiting() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> then_;
};

}  // namespace

GuiWaits liveGuiWaits() {
  return [] { return std::make_unique<TimerWait>(); };
}

}  // namespace pelk::app::models

#pragma once
// The take-over a Storage page can offer: an action its owner installs, run once for each press;
// with nothing installed a press does nothing.
//
// Thread-safety: GUI thread only.
#include <functional>
#include <utility>

namespace pelk::app::views {

class TakeOverAction {
 public:
  void install(std::function<void()> action) { action_ = std::move(action); }
  void run() const {
    if (action_) action_();
  }

 private:
  std::function<void()> action_;
};

}  // namespace pelk::app::views

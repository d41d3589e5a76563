// An account clock the test moves: advance() moves the wall date and the pause clock together and
// fires, in the order they end, the pauses that end by then (on the calling thread, one at a
// time, so a pause armed by a fired one fires too when it ends within the step); setWall() moves
// only the wall date, as a clock set forward would. Every pause asked for is recorded.
// Thread-safety: one thread, the GUI thread of the test.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/account/account_clock.h"

namespace pelk::app::account::testing {

class ManualClock final : public AccountClock {
 public:
  // From the wall clock's present whole second, so dates the test's peers hand out line up.
  explicit ManualClock(Date wall = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()))
      : wall_(wall) {}

  Date now() const override { return wall_; }

  std::unique_ptr<AccountPause> after(double seconds, std::function<void()> fire) override {
    auto entry = std::make_shared<Entry>(Entry{boot_ + seconds, seconds, std::move(fire), true});
    entries_.push_back(entry);
    asked.push_back(seconds);
    return std::make_unique<Pause>(entry);
  }

  void advance(double seconds) {
    const double until = boot_ + seconds;
    for (;;) {
      std::shared_ptr<Entry> next;
      for (const auto& e : entries_) {
        if (e->live && e->due <= until && (!next || e->due < next->due)) next = e;
      }
      if (!next) break;
      moveTo(next->due);
      next->live = false;
      auto fire = std::move(next->fire);
      fire();
    }
    moveTo(until);
    std::erase_if(entries_, [](const auto& e) { return !e->live; });
  }

  void setWall(Date wall) { wall_ = wall; }

  // The lengths of the pauses still running.
  std::vector<double> pausing() const {
    std::vector<double> out;
    for (const auto& e : entries_)
      if (e->live) out.push_back(e->seconds);
    return out;
  }

  std::vector<double> asked;

 private:
  struct Entry {
    double due;
    double seconds;
    std::function<void()> fire;
    bool live;
  };
  class Pause final : public AccountPause {
   public:
    explicit Pause(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Pause() override { entry_->live = false; }

   private:
    std::shared_ptr<Entry> entry_;
  };

  void moveTo(double boot) {
    if (boot <= boot_) return;
    wall_ += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(boot - boot_));
    boot_ = boot;
  }

  Date wall_;
  double boot_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace pelk::app::account::testing

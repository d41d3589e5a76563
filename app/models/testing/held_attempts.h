// Recovery attempts for the Recovery Kit entry's tests: each waits on its worker until the test
// gives it a result, and what it was given to type is kept. The attempts hold this object, so a
// worker still ending after its test finds it there.
// Thread-safety: any thread; the attempts run on workers while the test ends them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/models/recover_model.h"

namespace pelk::app::models::testing {

class HeldAttempts : public std::enable_shared_from_this<HeldAttempts> {
 public:
  RecoverModel::Attempt attempt() {
    return [self = shared_from_this()](const std::string& typed) {
      std::unique_lock hold(self->mu_);
      self->given_.push_back(typed);
      self->cv_.notify_all();
      self->cv_.wait(hold, [&] { return !self->results_.empty(); });
      RecoverAttemptResult r = self->results_.front();
      self->results_.erase(self->results_.begin());
      ++self->ended_;
      return r;
    };
  }
  // Lets one waiting attempt end with this result.
  void end(RecoverAttemptResult result) {
    {
      std::lock_guard hold(mu_);
      results_.push_back(std::move(result));
    }
    cv_.notify_all();
  }
  // Waits (within a minute) until n attempts have reached their workers.
  bool started(size_t n) {
    std::unique_lock hold(mu_);
    return cv_.wait_for(hold, std::chrono::seconds(60), [&] { return given_.size() >= n; });
  }
  size_t startedCount() {
    std::lock_guard hold(mu_);
    return given_.size();
  }
  // Attempts on their workers that no result has been given for yet.
  size_t waiting() {
    std::lock_guard hold(mu_);
    return given_.size() - ended_ - results_.size();
  }
  std::vector<std::string> given() {
    std::lock_guard hold(mu_);
    return given_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> given_;
  size_t ended_ = 0;
  std::vector<RecoverAttemptResult> results_;
};

}  // namespace pelk::app::models::testing

// A live link with two hand-offs a test controls: while `down` is set every attempt fails as
// "not connected to the internet" (sent nothing) and the link's wait blocks until the test brings
// it back (the sub-second pauses of the quick retries pass at once); an attempt whose URL contains
// `holdAt` waits, once it has reached the link, until the test releases it (then it goes to the
// gateway) or its call is cancelled (then it fails having sent nothing). holdAnswerAt instead
// sends the request and holds the gateway's answer on its way back until the test releases it,
// cancelled or not: an answer that was already in the pipe. loseAnswerAt sends the next such
// request of a method and then fails it as a connection lost after sending, so the gateway acted
// on it and its answer never came. The test sees the holds as they happen
// (held(), waiting()) and how many calls are inside the link at the moment (inside()).
// Thread-safety: attempts and waits run on the calls' worker threads; the test's calls may come
// from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "app/account/gateway_retry.h"

namespace pelk::app::account::testing {

class HeldLink {
 public:
  void setDown(bool down) {
    std::lock_guard g(lock_);
    down_ = down;
    changed_.notify_all();
  }
  void holdAt(std::string part) { hold(std::move(part), false); }
  void holdAnswerAt(std::string part) { hold(std::move(part), true); }
  void loseAnswerAt(std::string part, std::string method) {
    std::lock_guard g(lock_);
    loseAt_ = std::move(part);
    loseMethod_ = std::move(method);
  }
  void release() {
    std::lock_guard g(lock_);
    released_ = true;
    changed_.notify_all();
  }
  bool held() const {
    std::lock_guard g(lock_);
    return held_;
  }
  bool waiting() const { return waiting_.load(); }
  int attempts() const { return attempts_.load(); }
  int inside() const { return inside_.load(); }

  GatewayRetry::Link link() {
    GatewayRetry::Link link = GatewayRetry::Link::live();
    link.attempt = [this](const GatewayRetry::Request& r, const CancelToken& cancel) -> GatewayRetry::AttemptResult {
      ++attempts_;
      Inside in(inside_);
      {
        std::unique_lock g(lock_);
        if (down_) {
          return Err(GatewayRetry::AttemptError(
              GatewayRetry::Failed{GatewayRetry::TransportError{GatewayRetry::kNotConnectedToInternet, "offline"}, false}));
        }
        if (!holdAnswer_ && !holdAt_.empty() && r.url.find(holdAt_) != std::string::npos && !released_) {
          held_ = true;
          while (!released_ && !cancel.cancelled()) changed_.wait_for(g, std::chrono::milliseconds(50));
          if (!released_) {
            return Err(GatewayRetry::AttemptError(
                GatewayRetry::Failed{GatewayRetry::TransportError{GatewayRetry::kUnknown, "cancelled while held"}, false}));
          }
        }
      }
      GatewayRetry::AttemptResult answer = GatewayRetry::liveAttempt(r, cancel);
      std::unique_lock g(lock_);
      if (!loseAt_.empty() && r.url.find(loseAt_) != std::string::npos && r.method == loseMethod_) {
        loseAt_.clear();
        return Err(GatewayRetry::AttemptError(GatewayRetry::Failed{
            GatewayRetry::TransportError{GatewayRetry::kNetworkConnectionLost, "the answer was lost"}, true}));
      }
      if (holdAnswer_ && !holdAt_.empty() && r.url.find(holdAt_) != std::string::npos && !released_) {
        held_ = true;
        changed_.wait(g, [this] { return released_; });
      }
      return answer;
    };
    link.wait = [this](double seconds, const CancelToken& cancel) {
      if (seconds < 1) return !cancel.cancelled();  // the quick pauses before the outage wait
      Inside in(inside_);
      std::unique_lock g(lock_);
      waiting_ = true;
      while (down_ && !cancel.cancelled()) changed_.wait_for(g, std::chrono::milliseconds(50));
      waiting_ = false;
      return !cancel.cancelled();
    };
    return link;
  }

 private:
  void hold(std::string part, bool answer) {
    std::lock_guard g(lock_);
    holdAt_ = std::move(part);
    holdAnswer_ = answer;
    held_ = false;
    released_ = false;
  }

  struct Inside {
    explicit Inside(std::atomic<int>& n) : n(n) { ++n; }
    ~Inside() { --n; }
    std::atomic<int>& n;
  };

  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool down_ = false;
  std::string holdAt_;
  bool holdAnswer_ = false;
  std::string loseAt_;
  std::string loseMethod_;
  bool held_ = false;
  bool released_ = false;
  std::atomic<bool> waiting_{false};
  std::atomic<int> attempts_{0};
  std::atomic<int> inside_{0};
};

}  // namespace pelk::app::account::testing

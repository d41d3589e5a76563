// AnswerWatch: the time limit on the gateway's answer. Once the whole request has been sent the
// gateway has the limit to begin its answer, and then each pause between pieces of the answer may
// last the limit again. Sending itself is not bounded here, so a slow uplink never cuts a request
// short; the limit counts only time spent waiting for the gateway. Times are nanoseconds on one
// monotonic clock chosen by the caller.
//
// Thread-safety: none; one request's callbacks use it on the requesting thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace pelk::gateway {

class AnswerWatch {
 public:
  explicit AnswerWatch(std::chrono::nanoseconds limit) : limit_(limit) {}

  // The last byte of the request left; only the first call counts.
  void sent(int64_t now) {
    if (sent_) return;
    sent_ = true;
    sent_at_ = now;
  }
  // Part of the answer arrived.
  void heard(int64_t now) { heard_at_ = now; }
  // True when the gateway has kept the answer waiting for the whole limit.
  bool expired(int64_t now) const {
    if (!sent_) return false;
    const int64_t waiting_since = heard_at_ > sent_at_ ? heard_at_ : sent_at_;
    return now - waiting_since >= limit_.count();
  }

 private:
  std::chrono::nanoseconds limit_;
  bool sent_ = false;
  int64_t sent_at_ = 0;
  int64_t heard_at_ = INT64_MIN;  // nothing heard yet
};

}  // namespace pelk::gateway

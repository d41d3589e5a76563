// A daemon requester that passes every request on to another and records it (operation, body and
// the monotonic time it was sent), so a test can count the requests a piece made, read their
// bodies and see when they fell, while the real daemon answers them.
// Thread-safety: any thread may send through it; the record is behind a lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "platform/clock.h"

namespace pelk::app::testing {

class RecordingRequester final : public DaemonRequesting {
 public:
  struct Sent {
    DaemonOp op;
    Bytes body;
    int64_t at_nanos;
  };

  explicit RecordingRequester(const DaemonRequesting& next) : next_(next) {}

  pelk::Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    {
      std::lock_guard<std::mutex> g(lock_);
      sent_.push_back({op, Bytes(payload.begin(), payload.end()), platform::monotonic_nanos()});
    }
    return next_.request(op, payload);
  }

  std::vector<Sent> sent() const {
    std::lock_guard<std::mutex> g(lock_);
    return sent_;
  }
  // The requests of one operation, with an empty body or with one.
  std::vector<Sent> sent(DaemonOp op, bool empty_body) const {
    std::vector<Sent> out;
    for (const Sent& s : sent())
      if (s.op == op && s.body.empty() == empty_body) out.push_back(s);
    return out;
  }

 private:
  const DaemonRequesting& next_;
  mutable std::mutex lock_;
  mutable std::vector<Sent> sent_;
};

}  // namespace pelk::app::testing

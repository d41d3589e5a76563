// A daemon requester that answers from a script, one reply (or error) per request in order, and
// records what it was sent: for the reader cases no real daemon can be made to answer.
// Thread-safety: one thread.
#pragma once

#include <deque>
#include <vector>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::account::testing {

class ScriptedRequester final : public DaemonRequesting {
 public:
  using Reply = pelk::Result<Bytes, DaemonError>;

  void answer(Reply reply) { replies_.push_back(std::move(reply)); }

  Reply request(DaemonOp op, BodyView payload) const override {
    sent.push_back({op, Bytes(payload.begin(), payload.end())});
    if (replies_.empty()) return Err(DaemonError{DaemonError::notConnected});
    Reply next = std::move(replies_.front());
    replies_.pop_front();
    return next;
  }

  struct Sent {
    DaemonOp op;
    Bytes body;
  };
  mutable std::vector<Sent> sent;

 private:
  mutable std::deque<Reply> replies_;
};

}  // namespace pelk::app::account::testing

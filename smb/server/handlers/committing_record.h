// Committing: the record of one request run while it may be answered pending. A handler about to
// land a save marks it (`committing`, committing.h); the loop answering the request pending is
// woken by the mark and, once the client has its interim answer, lets the reader release the
// request's lane. Outside such a run a request has no record, and a mark changes nothing.
//
// Thread-safety: the mark may come from any thread; `wake` is set at construction and only
// called after.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace pelk::smb {

class Committing {
 public:
  explicit Committing(std::function<void()> wake = {}) : wake_(std::move(wake)) {}
  Committing(const Committing&) = delete;
  Committing& operator=(const Committing&) = delete;

  // Set once; the first mark wakes whoever waits on the record.
  void mark() {
    if (marked_.exchange(true, std::memory_order_seq_cst)) return;
    if (wake_) wake_();
  }
  bool marked() const { return marked_.load(std::memory_order_seq_cst); }

 private:
  std::atomic<bool> marked_{false};
  std::function<void()> wake_;
};

}  // namespace pelk::smb

// A token by which the owner of a gateway call ends it: cancelling wakes every wait and pause the
// call is in, and the call then ends with its cancellation. Copies share one state.
// Thread-safety: any thread may cancel or ask; waits may run on several threads at once.
#pragma once

#include <memory>

namespace pelk::app::account {

class CancelToken {
 public:
  CancelToken();
  void cancel() const;
  bool cancelled() const;
  // Sleeps up to `seconds`; false when the token was cancelled before or during the sleep.
  bool sleepFor(double seconds) const;
  // A descriptor that becomes readable once the token is cancelled (for waits that poll), or -1
  // when the system gave none (then only sleepFor and cancelled tell).
  int descriptor() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pelk::app::account

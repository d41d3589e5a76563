// A run of account work that the person can stop (a sign-in, a founding, an account action): the
// gateway calls made for it are held here, so stopping it cancels the ones that pause or wait for
// the network. Answers that still arrive are voided by the account's generation, not by this.
// Copies share one run.
// Thread-safety: GUI thread; the held tokens may be cancelled from any thread.
#pragma once

#include <memory>
#include <vector>

#include "app/account/cancel_token.h"

namespace pelk::app::account {

class AccountTask {
 public:
  AccountTask() : run_(std::make_shared<Run>()) {}

  void cancel() const {
    run_->cancelled = true;
    for (const CancelToken& call : run_->calls) call.cancel();
    run_->calls.clear();
  }
  bool cancelled() const { return run_->cancelled; }
  // Keeps a call of this run; a run already stopped cancels it at once.
  void hold(const CancelToken& call) const {
    if (run_->cancelled) return call.cancel();
    std::erase_if(run_->calls, [](const CancelToken& c) { return c.cancelled(); });
    run_->calls.push_back(call);
  }

 private:
  struct Run {
    bool cancelled = false;
    std::vector<CancelToken> calls;
  };
  std::shared_ptr<Run> run_;
};

}  // namespace pelk::app::account

// The account sender as a script: each call is answered at once, in order, from the answers a test
// queued (a status and body, or a sender failure), and recorded. A call past the script fails as a
// transport error, so a flow that sends more than the test expects ends instead of hanging.
// Thread-safety: one thread; answers are given synchronously on the caller's thread.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/account/gateway_call.h"

namespace pelk::app::account::testing {

class ScriptedGateway {
 public:
  ScriptedGateway& answer(long status, std::string body = "{}") {
    state_->script.push_back(GatewayCallResult(GatewayRetry::Answer{status, std::move(body)}));
    return *this;
  }
  ScriptedGateway& fail(GatewayCallError error) {
    state_->script.push_back(GatewayCallResult(Err(std::move(error))));
    return *this;
  }

  AccountSend sender() const {
    return [state = state_](const ControlPlane::Call& call, std::function<void(GatewayCallResult)> done) {
      state->sent.push_back(call);
      if (state->script.empty()) {
        return done(Err(GatewayCallError(GatewayRetry::Error(GatewayRetry::TransportError{-1004, "past the script"}))));
      }
      GatewayCallResult next = std::move(state->script.front());
      state->script.pop_front();
      done(std::move(next));
    };
  }

  const std::vector<ControlPlane::Call>& sent() const { return state_->sent; }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& c : state_->sent) out.push_back(c.method + " " + c.path);
    return out;
  }
  size_t unused() const { return state_->script.size(); }

 private:
  struct State {
    std::deque<GatewayCallResult> script;
    std::vector<ControlPlane::Call> sent;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pelk::app::account::testing

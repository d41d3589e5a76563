// A link whose attempts, clock and path are a script: each attempt answers the next scripted
// result (the last one again once the script is used up), a wait moves the clock forward by its
// seconds or to the moment the link comes back, and a wait can be made to find the call cancelled.
// Everything the policy asked is recorded for the test to compare.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/account/gateway_retry.h"

namespace pelk::app::account::testing {

struct ScriptedLink {
  std::vector<GatewayRetry::AttemptResult> script;
  double cap = 120;
  double attemptSeconds = 0;          // how long each attempt takes on the clock
  std::optional<double> linkBackAt;   // a wait that reaches this moment ends there
  std::optional<size_t> cancelAtWait;  // the wait with this index finds the call cancelled
  std::vector<double> jitters = {0};  // drawn in turn, the last one again once used up

  double clock = 0;
  size_t attempts = 0;
  std::vector<double> waits;   // seconds asked of the link's wait
  std::vector<double> sleeps;  // seconds asked of the sleep
  std::vector<bool> notices;   // what the waiting notifier was told
  std::vector<std::string> lines;
  std::vector<GatewayRetry::Request> requests;
  CancelToken cancel;

  GatewayRetry::Link link() {
    return GatewayRetry::Link{
        [this](const GatewayRetry::Request& r, const CancelToken&) {
          requests.push_back(r);
          clock += attemptSeconds;
          return script[std::min(attempts++, script.size() - 1)];
        },
        cap, [this] { return clock; },
        [this](double seconds, const CancelToken& token) {
          if (cancelAtWait && waits.size() == *cancelAtWait) token.cancel();
          waits.push_back(seconds);
          if (token.cancelled()) return false;
          double until = clock + seconds;
          if (linkBackAt && *linkBackAt > clock && *linkBackAt < until) until = *linkBackAt;
          clock = until;
          return true;
        }};
  }

  GatewayRetry::Outlast outlast(bool rereadable) {
    return GatewayRetry::Outlast{link(), rereadable, [this](bool on) { notices.push_back(on); }};
  }

  GatewayRetry::Pieces pieces() {
    return GatewayRetry::Pieces{[this](double seconds, const CancelToken&) {
                                  sleeps.push_back(seconds);
                                  clock += seconds;
                                },
                                [this](const std::string& line) { lines.push_back(line); },
                                [this, drawn = size_t{0}]() mutable {
                                  return jitters[std::min(drawn++, jitters.size() - 1)];
                                }};
  }
};

}  // namespace pelk::app::account::testing

// Why start-up ended. A permanent error is one no restart of the agent can change: the process
// says so and exits 0, so the launch service does not start it again every ten seconds. Every
// other error exits 1 and the launch service restarts the agent. The two are told apart by kind,
// never by text.
#pragma once

#include <string>

namespace pelk::service {

struct StartError {
  std::string text;
  bool permanent = false;

  static StartError ordinary(std::string text) { return {std::move(text), false}; }
  static StartError lasting(std::string text) { return {std::move(text), true}; }
};

inline constexpr const char* kGaveUpText = "the failure above has not cleared in a minute of retries";

}  // namespace pelk::service

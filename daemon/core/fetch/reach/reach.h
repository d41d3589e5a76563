// Reach: what the daemon believes about one drive's object store and this machine's credential for
// it, driven by the successes and failures its callers report. No input or output of its own.
//
// Thread-safety: one mutex; every member holds it for its whole body and never blocks under it. A
// drive's Reach is shared by all of that drive's threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/fetch/reach/fault.h"

namespace pelk::reach {

enum class ReachState : uint8_t { Unconfigured = 0, Unknown = 1, Online = 2, Unreachable = 3, Denied = 4 };

std::string_view state_name(ReachState s);

// Verdicts of Reach::attempt.
enum class Attempt : uint8_t { Go = 0, Trial = 1, Skip = 2 };

struct ReachView {
  std::optional<std::string> message;
  std::chrono::steady_clock::duration age{};
  uint64_t failures = 0;
  ReachState state = ReachState::Unknown;
  std::optional<uint8_t> code;  // present only while Denied
};

class Reach {
 public:
  using Clock = std::chrono::steady_clock;

  // A drive with a backend: Unknown, its credential unproven.
  static std::shared_ptr<Reach> configured(Clock::time_point now = Clock::now());
  // A drive without one: Unconfigured for good.
  static std::shared_ptr<Reach> unconfigured(Clock::time_point now = Clock::now());

  Reach(const Reach&) = delete;
  Reach& operator=(const Reach&) = delete;

  // A request this machine signed succeeded.
  void ok(Clock::time_point now = Clock::now());
  // An unsigned request got an answer.
  void answered(Clock::time_point now = Clock::now());
  // A failure of `fault`, with the refusal reason `code` (0 when none) and the caller's sentence.
  void fail(Fault fault, uint8_t code, std::string message, Clock::time_point now = Clock::now());
  void credential_replaced(Clock::time_point now = Clock::now());
  bool key_unproven() const;
  // Whether a reader may go to the backend now: always outside an outage older than `settle`;
  // inside one, one trial per `gap`.
  Attempt attempt(Clock::duration settle, Clock::duration gap, Clock::time_point now = Clock::now());
  // The kind of the latest failure when it was recorded at or after `instant`.
  std::optional<Fault> fault_since(Clock::time_point instant) const;
  ReachView state(Clock::time_point now = Clock::now()) const;

 private:
  Reach(ReachState state, bool key_unproven, Clock::time_point now);
  void change(ReachState to, Clock::time_point now);

  struct Inner {
    std::optional<std::string> message;
    Clock::time_point since;
    std::optional<Clock::time_point> last_trial;
    Fault last_fault = Fault::Unreachable;
    std::optional<Clock::time_point> last_fault_at;
    uint64_t failures = 0;
    bool key_unproven = false;
    ReachState state = ReachState::Unknown;
    uint8_t code = 0;
  };
  mutable std::mutex mu_;  // guards inner_
  Inner inner_;
};

}  // namespace pelk::reach

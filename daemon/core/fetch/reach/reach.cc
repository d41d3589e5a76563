/*
 * Every report becomes a step of a small state machine: ok, answered, fail and credential_replaced
 * may move it, while attempt, fault_since and state read the result. Moves go through change, so
 * the reported age and the settle time both count from the last real move. Only ok clears
 * key_unproven, and that flag decides whether an unsigned answer may lead to Online. Nothing leads
 * out of Unconfigured.
 */
#include "daemon/core/fetch/reach/reach.h"

namespace pelk::reach {

std::string_view state_name(ReachState s) {
  switch (s) {
    case ReachState::Unconfigured: return "Unconfigured";
    case ReachState::Unknown: return "Unknown";
    case ReachState::Online: return "Online";
    case ReachState::Unreachable: return "Unreachable";
    case ReachState::Denied: return "Denied";
  }
  return "Unknown";
}

Reach::Reach(ReachState state, bool key_unproven, Clock::time_point now) {
  inner_.state = state;
  inner_.key_unproven = key_unproven;
  inner_.since = now;
}

std::shared_ptr<Reach> Reach::configured(Clock::time_point now) {
  // Plain new, because std::make_shared cannot reach the private constructor.
  return std::shared_ptr<Reach>(new Reach(ReachState::Unknown, true, now));
}

std::shared_ptr<Reach> Reach::unconfigured(Clock::time_point now) {
  return std::shared_ptr<Reach>(new Reach(ReachState::Unconfigured, false, now));
}

// The caller holds mu_. Message, code and counters are left alone, so each caller clears or sets
// those itself.
void Reach::change(ReachState to, Clock::time_point now) {
  inner_.state = to;
  inner_.since = now;
}

void Reach::ok(Clock::time_point now) {
  std::lock_guard lock(mu_);
  inner_.failures = 0;
  inner_.message.reset();
  inner_.key_unproven = false;
  switch (inner_.state) {
    case ReachState::Unknown:
    case ReachState::Unreachable:
    case ReachState::Denied: change(ReachState::Online, now); break;
    case ReachState::Unconfigured:
    case ReachState::Online: break;
  }
}

void Reach::answered(Clock::time_point now) {
  std::lock_guard lock(mu_);
  if (inner_.state != ReachState::Unknown && inner_.state != ReachState::Unreachable) return;
  // The backend is there, but an unsigned answer proves nothing about the credential.
  const ReachState target = inner_.key_unproven ? ReachState::Unknown : ReachState::Online;
  // Staying put must not restart the age: repeated unsigned answers while Unknown and unproven
  // leave since as it was.
  if (target == inner_.state) return;
  change(target, now);
  inner_.message.reset();
  inner_.last_trial.reset();
  inner_.failures = 0;
  inner_.code = 0;
}

void Reach::fail(Fault fault, uint8_t code, std::string message, Clock::time_point now) {
  std::lock_guard lock(mu_);
  // Recorded ahead of the early return, so fault_since also sees content faults and failures of an
  // unconfigured drive.
  inner_.last_fault = fault;
  inner_.last_fault_at = now;
  if (inner_.state == ReachState::Unconfigured || fault == Fault::Content) return;
  if (fault == Fault::Unreachable) {
    ++inner_.failures;
    // Such a failure is counted, but since stays too; otherwise each one would push back the
    // settle time in attempt.
    if (inner_.state == ReachState::Unreachable) return;  // the first sentence of an outage stays
    change(ReachState::Unreachable, now);
    inner_.code = 0;
    inner_.message = "the backend is not answering: " + message;
    return;
  }
  ++inner_.failures;
  inner_.key_unproven = true;
  if (inner_.state == ReachState::Denied) {
    // Code 0 brings no reason and an equal code no news, so the earlier sentence stays. After code
    // 1, a 4 replaces it; a following 0 does not.
    if (code == 0 || code == inner_.code) return;
    inner_.code = code;
  } else {
    change(ReachState::Denied, now);
    inner_.code = code;
  }
  inner_.message = "the backend refused this Mac's credential: " + message;
}

void Reach::credential_replaced(Clock::time_point now) {
  std::lock_guard lock(mu_);
  // Set in every state: an outage that ends with an unsigned answer then leads to Unknown, not
  // Online.
  inner_.key_unproven = true;
  if (inner_.state != ReachState::Denied) return;
  change(ReachState::Unknown, now);
  inner_.message.reset();
  inner_.last_trial.reset();
  inner_.failures = 0;
  inner_.code = 0;
}

bool Reach::key_unproven() const {
  std::lock_guard lock(mu_);
  return inner_.key_unproven && inner_.state != ReachState::Unconfigured;
}

Attempt Reach::attempt(Clock::duration settle, Clock::duration gap, Clock::time_point now) {
  std::lock_guard lock(mu_);
  if (inner_.state != ReachState::Unreachable || now - inner_.since < settle) return Attempt::Go;
  if (!inner_.last_trial || now - *inner_.last_trial >= gap) {
    // Claimed under the lock, so of several threads arriving together one gets the trial and the
    // others skip until gap has passed.
    inner_.last_trial = now;
    return Attempt::Trial;
  }
  return Attempt::Skip;
}

std::optional<Fault> Reach::fault_since(Clock::time_point instant) const {
  std::lock_guard lock(mu_);
  if (!inner_.last_fault_at || *inner_.last_fault_at < instant) return std::nullopt;
  return inner_.last_fault;
}

ReachView Reach::state(Clock::time_point now) const {
  std::lock_guard lock(mu_);
  ReachView v;
  v.message = inner_.message;
  v.age = now - inner_.since;
  v.failures = inner_.failures;
  v.state = inner_.state;
  // ok leaves the old code in place, hence the check on the state.
  if (inner_.state == ReachState::Denied) v.code = inner_.code;
  return v;
}

}  // namespace pelk::reach

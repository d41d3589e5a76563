// What a drive knows of its files held open on other machines: the gateway's last answer to its
// presence worker, or why there is none. Operations 42 and 66 read it; only the worker writes it.
//
// Thread-safety: a plain value; the drive keeps it behind a lock of its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "daemon/remote/gateway/presence.h"

namespace pelk::service::presence {

using Clock = std::chrono::steady_clock;

// An answer at least this old no longer says who holds what.
inline constexpr std::chrono::seconds kFresh{10};

inline constexpr const char* kNoControlPlane = "presence is off: this drive has no control plane";

struct Presence {
  // When present, presence is unknown and this says why.
  std::optional<std::string> error;
  // When the last successful report was started.
  Clock::time_point answered_at{};
  // The holds the gateway last answered with; none before its first answer.
  std::optional<std::vector<gateway::RemoteHold>> holds;
  // Switched off for the life of the drive: it has no control plane.
  bool off = false;

  // The record of a drive opened without a control plane.
  static Presence switched_off() { return Presence{kNoControlPlane, {}, std::nullopt, true}; }
};

}  // namespace pelk::service::presence

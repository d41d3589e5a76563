/*
 * Stores conditions in a map by key and logs only transitions: a new key or changed state on the
 * way in, an actual removal on the way out.
 */
#include "daemon/service/workers/feed/conditions.h"

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {

void Conditions::set(std::string_view key, std::string state, std::string message) {
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.state == state) return;
  // Logged before the moves below, which leave `message` with unspecified content.
  say(who_ + ": " + message);
  if (it == entries_.end()) {
    entries_.emplace(std::string(key), Entry{std::move(state), std::move(message)});
  } else {
    it->second = Entry{std::move(state), std::move(message)};
  }
}

void Conditions::clear(std::string_view key, std::string_view message) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  entries_.erase(it);
  say(who_ + ": " + std::string(message));
}

const Conditions::Entry* Conditions::find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

// Unset keys are skipped, and a key that is set but missing from `order` never surfaces here.
std::optional<std::string> Conditions::headline(std::span<const std::string_view> order) const {
  for (std::string_view key : order) {
    if (const Entry* entry = find(key)) return entry->message;
  }
  return std::nullopt;
}

}  // namespace pelk::service

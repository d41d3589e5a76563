// The live settings service's sender: one gateway request of the settings pages (drive names,
// guest limits), with the stored session's token, without outlasting an outage.
// Threads: call on the GUI thread (the context's); the session is read there, the request runs on
// a worker thread and the outcome is posted back to the context's thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/account/cancel_token.h"
#include "app/account/gateway_retry.h"
#include "app/account/signed_in.h"
#include "platform/desktop/app_log.h"

class QObject;

namespace pelk::app::account {

// done: a 2xx answer, with its body. answered: any other status, with the answer's "error" word
// when it has one (and 401 without sending when there is no session or no usable address).
// notReached: the request failed.
struct SettingsOutcome {
  enum class Kind { done, answered, notReached };
  Kind kind = Kind::notReached;
  long status = 0;
  std::optional<std::string> error;
  std::string body;
  bool operator==(const SettingsOutcome&) const = default;
};

class LiveSettingsRequests {
 public:
  struct Hooks {
    QObject* context = nullptr;
    GatewayRetry::Link link = GatewayRetry::Link::live();
    // The stored session, read afresh for every call (the service's own vault).
    std::function<std::optional<SignedIn>()> session;
    // The service's logger; its two error lines go there.
    desktop::AppLogger log = desktop::appLogger("settings");
  };

  explicit LiveSettingsRequests(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Another status logs "<method> <path> answered <status> while trying to <private>"; a failure
  // logs "<method> <path> failed: <error>". A body that cannot be written goes without one.
  CancelToken request(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
                      const std::string& actionWords, std::function<void(SettingsOutcome)> done) const;

 private:
  Hooks hooks_;
};

}  // namespace pelk::app::account

// The live settings service's own sender: one gateway request of the settings pages (a drive's
// name, the guest device limit), with the stored session's token, under the retry policy that
// waits out an outage, and the one answer it comes back as.
// Threads: call on the GUI thread (the context's); the session is read there, the request runs on
// a worker thread and the answer is posted back to the GUI thread, dropped if the context went
// while the request was out.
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

// ok: a 2xx answer with its body (possibly empty). answered: any other status, with the body's
// "error" when the body is a JSON object holding a string there, and the body; also 401 without
// an error or a body when nothing could be sent (no session, no usable address). offline: the
// link stayed down past the policy's cap. failed: no HTTP answer came, or the body could not be
// written so nothing was sent.
struct ControlAnswer {
  enum class Kind { ok, answered, offline, failed };
  Kind kind = Kind::failed;
  long status = 0;  // answered
  std::optional<std::string> error;
  std::string body;  // ok and answered
  bool operator==(const ControlAnswer&) const = default;

  static ControlAnswer ok(std::string body) { return {Kind::ok, 0, std::nullopt, std::move(body)}; }
  static ControlAnswer answered(long status, std::optional<std::string> error, std::string body) {
    return {Kind::answered, status, std::move(error), std::move(body)};
  }
  static ControlAnswer offline() { return {Kind::offline, 0, std::nullopt, {}}; }
  static ControlAnswer failed() { return {Kind::failed, 0, std::nullopt, {}}; }
};

class LiveSettingsRequests {
 public:
  struct Hooks {
    QObject* context = nullptr;
    GatewayRetry::Link link = GatewayRetry::Link::live();
    // The stored session, read afresh for every call (the service's own vault).
    std::function<std::optional<SignedIn>()> session;
    // The service's logger; its error lines go there.
    desktop::AppLogger log = desktop::appLogger("settings");
  };

  explicit LiveSettingsRequests(Hooks hooks) : hooks_(std::move(hooks)) {}

  // The path's ids never reach the log: it is written through PeopleWire::pathForLog. Another
  // status logs "<method> <path> answered <status> while trying to <private>"; a failure other
  // than the link staying down logs "<method> <path> failed: <error>"; a body that cannot be
  // written logs "<method> <path> not sent: its body cannot be written". The request waits for the
  // link while it is down and is sent again only when it never left.
  CancelToken request(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
                      const std::string& actionWords, std::function<void(ControlAnswer)> done) const;

 private:
  Hooks hooks_;
};

}  // namespace pelk::app::account

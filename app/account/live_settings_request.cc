#include "app/account/live_settings_request.h"

#include "app/account/gateway_dispatch.h"
#include "app/account/gateway_frame.h"
#include "app/account/reply_readers.h"

namespace pelk::app::account {

CancelToken LiveSettingsRequests::request(const std::string& method, const std::string& path,
                                          const std::optional<nlohmann::json>& body, const std::string& actionWords,
                                          std::function<void(SettingsOutcome)> done) const {
  CancelToken cancel;
  QObject* context = hooks_.context;
  std::optional<SignedIn> session = hooks_.session ? hooks_.session() : std::nullopt;
  std::optional<std::string> url;
  if (session) url = gatewayURL(session->gateway, path);
  if (!url) {
    postTo(context, [done = std::move(done)] { done(SettingsOutcome{SettingsOutcome::Kind::answered, 401, {}, {}}); });
    return cancel;
  }
  GatewayRetry::Request request = frameRequest(std::move(*url), method, session->token, jsonBody(body));
  runOnWorker([context, link = hooks_.link, log = hooks_.log, request = std::move(request), method, path, actionWords,
               cancel, done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::send(request, link, std::nullopt, cancel);
    SettingsOutcome result;
    if (!outcome.ok()) {
      log.error("%{public}s %{public}s failed: %{public}s", method, path, GatewayRetry::describe(outcome.error()));
    } else if (outcome->status >= 200 && outcome->status < 300) {
      result = {SettingsOutcome::Kind::done, outcome->status, std::nullopt, outcome->body};
    } else {
      result = {SettingsOutcome::Kind::answered, outcome->status, jsonString("error", outcome->body), {}};
      log.error("%{public}s %{public}s answered %{public}ld while trying to %{private}s", method, path,
                outcome->status, actionWords);
    }
    postTo(context, [done = std::move(done), result = std::move(result)] { done(result); });
  });
  return cancel;
}

}  // namespace pelk::app::account

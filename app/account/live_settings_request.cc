#include "app/account/live_settings_request.h"

#include "app/account/gateway_dispatch.h"
#include "app/account/gateway_frame.h"
#include "app/account/people_wire.h"
#include "app/account/reply_readers.h"

namespace pelk::app::account {

CancelToken LiveSettingsRequests::request(const std::string& method, const std::string& path,
                                          const std::optional<nlohmann::json>& body, const std::string& actionWords,
                                          std::function<void(ControlAnswer)> done) const {
  CancelToken cancel;
  QObject* context = hooks_.context;
  // Made here, on the context's thread, while the context is surely there: the worker answers
  // through it, since the context may go while the request is out.
  QPointer<QObject> guard(context);
  std::optional<SignedIn> session = hooks_.session ? hooks_.session() : std::nullopt;
  std::optional<std::string> url;
  if (session) url = gatewayURL(session->gateway, path);
  if (!url) {
    postTo(context, [done = std::move(done)] { done(ControlAnswer::answered(401, std::nullopt, {})); });
    return cancel;
  }
  std::optional<std::string> written = jsonBody(body);
  if (body && !written) {
    // Sent without its body, a change could come back 2xx and read as made though nothing was.
    hooks_.log.error("%{public}s %{public}s not sent: its body cannot be written", method, PeopleWire::pathForLog(path));
    postTo(context, [done = std::move(done)] { done(ControlAnswer::failed()); });
    return cancel;
  }
  GatewayRetry::Request request = frameRequest(std::move(*url), method, session->token, std::move(written));
  // The policy waits for the link while it is down and sends again only what never left.
  GatewayRetry::Outlast outlast{hooks_.link, false, [](bool) {}};
  runOnWorker([guard, outlast = std::move(outlast), log = hooks_.log, request = std::move(request), method, path,
               actionWords, cancel, done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::send(request, outlast.link, outlast, cancel);
    ControlAnswer answer = ControlAnswer::failed();
    if (!outcome.ok()) {
      // Given up offline: the page keeps the change and says so; nothing went wrong to log.
      if (std::holds_alternative<GatewayRetry::Offline>(outcome.error())) {
        answer = ControlAnswer::offline();
      } else {
        log.error("%{public}s %{public}s failed: %{public}s", method, PeopleWire::pathForLog(path),
                  GatewayRetry::describe(outcome.error()));
      }
    } else if (outcome->status >= 200 && outcome->status < 300) {
      answer = ControlAnswer::ok(outcome->body);
    } else {
      answer = ControlAnswer::answered(outcome->status, jsonString("error", outcome->body), outcome->body);
      log.error("%{public}s %{public}s answered %{public}ld while trying to %{private}s", method,
                PeopleWire::pathForLog(path), outcome->status, actionWords);
    }
    postWhileThere(guard, [done = std::move(done), answer = std::move(answer)] { done(answer); });
  });
  return cancel;
}

}  // namespace pelk::app::account

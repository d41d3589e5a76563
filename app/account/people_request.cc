#include "app/account/people_request.h"

#include "app/account/gateway_dispatch.h"

namespace pelk::app::account {

CancelToken sendPeopleRequest(const PeopleSide& side, const std::string& method, const std::string& path,
                              const std::optional<nlohmann::json>& body, const QueryItems& query,
                              const std::string& gone, const std::string& actionWords,
                              std::function<void(PeopleWire::Answer)> done) {
  using PeopleWire::Answer;
  CancelToken cancel;
  QObject* context = side.context;
  std::optional<SignedIn> session = side.session ? side.session() : std::nullopt;
  std::optional<std::string> url;
  if (session) url = gatewayURL(session->gateway, path, query);
  if (!url) {
    postTo(context, [done = std::move(done)] { done(Answer{Answer::Bare::signIn}); });
    return cancel;
  }
  GatewayRetry::Request request = frameRequest(std::move(*url), method, session->token, jsonBody(body));
  runOnWorker([context, link = side.link, log = side.log, request = std::move(request), method, path, gone,
               actionWords, cancel, done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::send(request, link, std::nullopt, cancel);
    Answer answer{Answer::Failed{0}};
    if (!outcome.ok()) {
      log.error("%{public}s %{public}s failed: %{public}s", method, path, GatewayRetry::describe(outcome.error()));
    } else {
      answer = PeopleWire::readPeopleAnswer(method, outcome->status, outcome->body, gone);
      if (!std::holds_alternative<Answer::Ok>(answer.value)) {
        log.error("%{public}s %{public}s answered %{public}ld (%{public}s) while trying to %{private}s", method, path,
                  outcome->status, answer.logToken(), actionWords);
      }
    }
    postTo(context, [done = std::move(done), answer = std::move(answer)] { done(answer); });
  });
  return cancel;
}

}  // namespace pelk::app::account

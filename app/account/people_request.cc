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
  // Made here, on the context's thread, while the context is surely there: the worker answers
  // through it, since the context may go while the request is out.
  QPointer<QObject> guard(context);
  std::optional<SignedIn> session = side.session ? side.session() : std::nullopt;
  std::optional<std::string> url;
  if (session) url = gatewayURL(session->gateway, path, query);
  if (!url) {
    postTo(context, [done = std::move(done)] { done(Answer{Answer::Bare::signIn}); });
    return cancel;
  }
  std::optional<std::string> written = jsonBody(body);
  if (body && !written) {
    // Sent without its body, a change could come back 2xx and read as made though nothing was.
    side.log.error("%{public}s %{public}s not sent: its body cannot be written", method, PeopleWire::pathForLog(path));
    postTo(context, [done = std::move(done)] { done(Answer{Answer::Failed{0}}); });
    return cancel;
  }
  GatewayRetry::Request request = frameRequest(std::move(*url), method, session->token, std::move(written));
  // The policy waits for the link while it is down and sends again only what never left.
  GatewayRetry::Outlast outlast{side.link, false, [](bool) {}};
  runOnWorker([guard, outlast = std::move(outlast), log = side.log, request = std::move(request), method, path,
               gone, actionWords, cancel, done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::send(request, outlast.link, outlast, cancel);
    Answer answer{Answer::Failed{0}};
    if (!outcome.ok()) {
      // Given up offline: the outcome says so and keeps what the person picked; nothing went wrong
      // on the gateway's side to log.
      if (std::holds_alternative<GatewayRetry::Offline>(outcome.error())) {
        answer = Answer{Answer::Bare::offline};
      } else {
        log.error("%{public}s %{public}s failed: %{public}s", method, PeopleWire::pathForLog(path),
                  GatewayRetry::describe(outcome.error()));
      }
    } else {
      answer = PeopleWire::readPeopleAnswer(method, outcome->status, outcome->body, gone);
      if (!std::holds_alternative<Answer::Ok>(answer.value)) {
        const std::optional<std::string> reason = PeopleWire::decodeRefusal(outcome->body).reason;
        log.error("%{public}s %{public}s answered %{public}ld (%{public}s) while trying to %{private}s", method,
                  PeopleWire::pathForLog(path), outcome->status, reason.value_or("no reason"), actionWords);
      }
    }
    postWhileThere(guard, [done = std::move(done), answer = std::move(answer)] { done(answer); });
  });
  return cancel;
}

}  // namespace pelk::app::account

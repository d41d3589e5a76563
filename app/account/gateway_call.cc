/*
 * Turns a call into a framed request on the calling thread, sends it from a worker and posts the
 * outcome back to the context's thread. Address and body are checked before a worker starts, so
 * those failures send nothing, yet they reach `done` through the same queue as an answer. The
 * cancel token is shared by the caller, the owner's work in flight and the worker's send.
 */
#include "app/account/gateway_call.h"

#include <nlohmann/json.hpp>

#include "app/account/gateway_dispatch.h"
#include "app/account/gateway_frame.h"

namespace pelk::app::account {

// Filling the object does not check the text; dump() does, and throws on invalid UTF-8, which
// becomes the error here. A key that occurs twice keeps its last value.
Result<std::string, SerialisationError> callBodyJSON(const ControlPlane::Call& call) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : call.body) object[key] = value;
  try {
    return object.dump();
  } catch (const nlohmann::json::exception& e) {
    return Err(SerialisationError{e.what()});
  }
}

CancelToken gatewayCall(const AccountSide& account, const ControlPlane::Call& call, const std::string& token,
                        const std::string& gateway, const std::optional<std::string>& offlineNote,
                        std::function<void(GatewayCallResult)> done) {
  CancelToken cancel;
  WorkInFlight::Ticket ticket;
  if (account.work) {
    ticket = account.work->enter(cancel);
    // The owner is going: nothing is sent, and nothing answers.
    if (!ticket) return cancel;
  }
  QObject* context = account.context;
  // Moves `done` away, so it can be used once; each use returns straight after. Posting means
  // `done` never runs inside gatewayCall itself.
  auto fail = [&](GatewayCallError error) {
    postTo(context, [done = std::move(done), error = std::move(error)] { done(Err(error)); });
    return cancel;
  };

  auto url = gatewayURL(gateway, call.path);
  if (!url) return fail(SignInError{SignInError::Malformed{"where PELK DRIVE is"}});
  std::optional<std::string> body;
  if (call.method != "GET") {
    auto json = callBodyJSON(call);
    if (!json) return fail(json.error());
    body = std::move(json).value();
  }
  std::optional<std::string_view> bearer;
  if (!token.empty()) bearer = token;
  GatewayRetry::Request request = frameRequest(std::move(*url), call.method, bearer, std::move(body));

  std::optional<GatewayRetry::Outlast> outlast;
  if (offlineNote) {
    // Copied out of `account`, which is only a reference and may be gone while the worker still
    // waits for the link.
    auto offline = account.offline;
    outlast = GatewayRetry::Outlast{account.link, call.method == "GET", [context, offline, note = *offlineNote](bool on) {
                                      if (!offline) return;
                                      postTo(context, [offline, on, note] {
                                        offline(on ? std::optional<std::string>(note) : std::nullopt);
                                      });
                                    }};
  }
  std::function<void()> job = [context, link = account.link, check = account.answerCheck, request = std::move(request),
                                 outlast = std::move(outlast), token, cancel, done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::send(request, link, outlast, cancel);
    postTo(context, [check, token, outcome = std::move(outcome), done = std::move(done)]() mutable {
      // Only a call without an HTTP answer ends here and skips the answer check; a 401 or a 500
      // goes on to it.
      if (!outcome.ok()) return done(Err(GatewayCallError(std::move(outcome).error())));
      if (check) check(token, outcome->status, outcome->body);
      done(std::move(outcome).value());
    });
  };
  // If no thread can be started, this runs on the calling thread and blocks it, but the result is
  // still posted.
  runOnWorker([job = std::move(job), ticket = std::move(ticket)]() mutable {
    job();
    // Everything the call held goes before the ticket does: the owner may be gone right after.
    job = nullptr;
    ticket.reset();
  });
  return cancel;
}

AccountSend accountSender(AccountSide account, std::string gateway, std::string token,
                          std::optional<std::string> offlineNote) {
  return [account = std::move(account), gateway = std::move(gateway), token = std::move(token),
          note = std::move(offlineNote)](const ControlPlane::Call& call, std::function<void(GatewayCallResult)> done) {
    // The returned CancelToken is dropped, so whoever uses the sender has no handle to cancel a
    // single call.
    gatewayCall(account, call, token, gateway, note, std::move(done));
  };
}

}  // namespace pelk::app::account

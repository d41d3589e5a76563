/*
 * Turns a device call or a list read into a framed gateway request, runs it on a worker and posts
 * the outcome back to the hooks' context. Both paths resolve the address first; without one they
 * post a result at once and start no worker. The worker lambdas take copies of the hooks they need
 * rather than the sender itself. The cancel token handed back is the one given to the running
 * request. Only the write path has a link, an outlast and notes.
 */
#include "app/account/devices_sender.h"

#include <QPointer>

#include "app/account/gateway_call.h"
#include "app/account/gateway_dispatch.h"
#include "app/account/gateway_frame.h"

namespace pelk::app::account {

std::string DevicesSender::waitingNote(const std::string& actionWords) {
  return "Waiting for the internet to come back. We'll " + actionWords + " as soon as it does.";
}

std::string DevicesSender::outageNote(const std::string& actionWords) {
  return "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't " + actionWords +
         ". Nothing was sent. Check your Wi-Fi, then try again.";
}

std::string DevicesSender::lostAnswerNote(const std::string& actionWords) {
  return "The connection dropped just after this device asked PELK DRIVE to " + actionWords +
         ", so we can't tell yet whether it happened. " + "Check the list once you're back online before trying again.";
}

CancelToken DevicesSender::send(const ControlPlane::Call& call, const ControlPlane::Config& config,
                                const std::string& actionWords, std::function<void(DeviceSendResult)> done) const {
  CancelToken cancel;
  QPointer<QObject> context(hooks_.context);
  auto url = gatewayURL(config.base, call.path);
  if (!url) {
    postWhileThere(context, [done = std::move(done)] { done(DeviceSendResult{DeviceSendResult::Kind::notDone, {}}); });
    return cancel;
  }
  // A body that cannot be written goes without one.
  std::optional<std::string> body;
  if (auto json = callBodyJSON(call)) body = std::move(json).value();
  GatewayRetry::Request request = frameRequest(std::move(*url), call.method, config.token, std::move(body));

  auto note = hooks_.note;
  // Called from the worker, so it carries its own copy of the hook and posts the text instead of
  // calling the hook directly. With no hook set, each note is simply skipped.
  auto setNote = [context, note](std::optional<std::string> text) {
    if (note) postWhileThere(context, [note, text = std::move(text)] { note(text); });
  };
  // The callback posts the waiting sentence when it gets true and an empty note when it gets
  // false, so the sentence goes away once the wait ends.
  GatewayRetry::Outlast outlast{hooks_.link, false, [setNote, waiting = waitingNote(actionWords)](bool on) {
                                  setNote(on ? std::optional<std::string>(waiting) : std::nullopt);
                                }};
  runOnWorker([context, link = hooks_.link, request = std::move(request), outlast = std::move(outlast), setNote,
               actionWords, cancel, done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::send(request, link, outlast, cancel);
    // Starts as notDone with no body. An error that is neither Offline nor Unsure matches no
    // branch below and keeps this, without a note.
    DeviceSendResult result;
    if (outcome.ok()) {
      // A 204 ends as done with its body; a 404 ends as notDone, and its body is dropped.
      const bool ok = outcome->status >= 200 && outcome->status < 300;
      result = {ok ? DeviceSendResult::Kind::done : DeviceSendResult::Kind::notDone, ok ? outcome->body : ""};
    } else if (std::holds_alternative<GatewayRetry::Offline>(outcome.error())) {
      setNote(outageNote(actionWords));
      result.kind = DeviceSendResult::Kind::unknown;
    } else if (std::holds_alternative<GatewayRetry::Unsure>(outcome.error())) {
      setNote(lostAnswerNote(actionWords));
      result.kind = DeviceSendResult::Kind::unknown;
    }
    postWhileThere(context, [done = std::move(done), result = std::move(result)] { done(result); });
  });
  return cancel;
}

CancelToken DevicesSender::fetch(const std::optional<ControlPlane::Config>& config, const std::string& path,
                                 std::function<void(std::optional<DeviceFetchResult>)> done) const {
  CancelToken cancel;
  QPointer<QObject> context(hooks_.context);
  std::optional<std::string> url;
  // The address stays empty both without a configuration and with a refused base, so one branch
  // handles both. Past it the configuration is known to exist, which is why config-> needs no
  // check there.
  if (config) url = gatewayURL(config->base, path);
  if (!url) {
    postWhileThere(context, [done = std::move(done)] { done(std::nullopt); });
    return cancel;
  }
  GatewayRetry::Request request = frameRequest(std::move(*url), "GET", config->token, std::nullopt);
  runOnWorker([context, hook = hooks_.onGatewayAnswer, token = config->token, request = std::move(request), cancel,
               done = std::move(done)]() mutable {
    GatewayRetry::Outcome outcome = GatewayRetry::sendOnSession(request, cancel);
    postWhileThere(context, [hook, token, outcome = std::move(outcome), done = std::move(done)] {
      if (!outcome.ok()) return done(std::nullopt);
      // The hook runs before done and for any status, 401 included, with the token the request was
      // framed with rather than one the account may hold by now.
      if (hook) hook(token, outcome->status, outcome->body);
      DeviceFetchResult result;
      // A 500 gives a result with no body and unauthorized false, which differs from the nullopt
      // of a request that got no answer.
      if (outcome->status == 200) result.body = outcome->body;
      result.unauthorized = outcome->status == 401;
      done(std::move(result));
    });
  });
  return cancel;
}

}  // namespace pelk::app::account

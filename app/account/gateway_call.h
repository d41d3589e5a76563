// The account sender: one gateway request of the account code (sign-in, enrolment, sessions,
// approvals, founding, profile), sent under the retry policy over the account model's link.
//
//   gatewayCall(account, ControlPlane::Call{"GET", "/v1/me", {}}, token, gatewayText, std::nullopt,
//               [](GatewayCallResult r) { ... });
//
// Framing: base + path; "authorization: Bearer " + token only when the token is not empty;
// "content-type: application/json" and the body as a JSON object of strings only when the method
// is not GET (an empty body sends "{}"; a GET never has one). With an offline note the call
// outlasts an outage over the account's link (rereadable exactly when the method is GET) and
// shows the note on the account's offline line while it waits for the link; without one it does
// not outlast. Every HTTP answer, whatever its status, goes first to the account's answer check,
// then to `done`.
//
// Results: the status and body; SignInError malformed "where PELK DRIVE is" when the gateway text
// is not a usable address (not a URL, or neither https nor http to loopback: nothing is sent);
// the serialisation error when the body is not valid UTF-8; otherwise the retry policy's error
// (the transport's error, Unsure, Offline, Cancelled).
//
// Threads: call on the GUI thread (the context's); the request runs on a worker thread; the
// offline line, the answer check and `done` run on the context's thread, in that order. The
// returned token cancels the call, also while it is being sent. With the owner's WorkInFlight
// the worker holds a ticket until it has posted its result, and once that is closed nothing is
// sent and `done` is never called.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/account/cancel_token.h"
#include "app/account/control_plane_call.h"
#include "app/account/gateway_retry.h"
#include "app/account/sign_in_error.h"
#include "app/account/work_in_flight.h"
#include "platform/result.h"

class QObject;

namespace pelk::app::account {

// What the account model lends its sender.
struct AccountSide {
  QObject* context = nullptr;  // lives on the GUI thread; hooks and results are posted to it
  GatewayRetry::Link link = GatewayRetry::Link::live();
  // Shows the note while a call waits for the network (none: the wait ended).
  std::function<void(const std::optional<std::string>& note)> offline;
  // Takes the token the call carried, the HTTP status and the body after every answer.
  std::function<void(const std::string& token, long status, const std::string& body)> answerCheck;
  // The owner's work in flight, when it waits for its calls before it goes.
  std::shared_ptr<WorkInFlight> work;
};

// The body could not be written as JSON.
struct SerialisationError {
  std::string what;
  bool operator==(const SerialisationError&) const = default;
};

using GatewayCallError = std::variant<SignInError, SerialisationError, GatewayRetry::Error>;
using GatewayCallResult = Result<GatewayRetry::Answer, GatewayCallError>;

CancelToken gatewayCall(const AccountSide& account, const ControlPlane::Call& call, const std::string& token,
                        const std::string& gateway, const std::optional<std::string>& offlineNote,
                        std::function<void(GatewayCallResult)> done);

// The account sender bound to the gateway's address, a bearer token and an offline note: sends one
// call and hands its result to the function given. The flows of the account layer take one, so
// their tests can give them a scripted gateway.
using AccountSend = std::function<void(const ControlPlane::Call&, std::function<void(GatewayCallResult)>)>;
AccountSend accountSender(AccountSide account, std::string gateway, std::string token,
                          std::optional<std::string> offlineNote = std::nullopt);

// The JSON object of a call's body ("{}" when empty), or why it cannot be written.
Result<std::string, SerialisationError> callBodyJSON(const ControlPlane::Call& call);

}  // namespace pelk::app::account

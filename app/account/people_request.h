// The people and access pages' sender: one request of the drive and organisation people
// endpoints, with the stored session's token and query items, read into a PeopleWire::Answer.
// Threads: call on the GUI thread (the context's); the session is read there, the request runs on
// a worker thread and the answer is posted back to the GUI thread, dropped if the context went
// while the request was out.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/account/cancel_token.h"
#include "app/account/gateway_frame.h"
#include "app/account/gateway_retry.h"
#include "app/account/people_wire.h"
#include "app/account/signed_in.h"
#include "platform/desktop/app_log.h"

class QObject;

namespace pelk::app::account {

struct PeopleSide {
  QObject* context = nullptr;
  GatewayRetry::Link link = GatewayRetry::Link::live();
  // The stored session, read afresh for every call (the pages' own vault).
  std::function<std::optional<SignedIn>()> session;
  desktop::AppLogger log = desktop::appLogger("people");
};

// signIn without sending when there is no session or no usable address; otherwise the answer as
// readPeopleAnswer reads it, every answer but ok logged "<method> <path> answered <status>
// (<refusal's reason, or "no reason">) while trying to <private>", the path through pathForLog.
// The request waits for the link while it is down and is sent again only when it never left; a
// link that stays down past the policy's cap gives offline, unlogged; any other failure logs
// "<method> <path> failed: <error>" and gives failed with 0. Values of the body go as given (a
// JSON null included); a body that cannot be written is not sent: it logs "<method> <path> not
// sent: its body cannot be written" and gives failed with 0.
CancelToken sendPeopleRequest(const PeopleSide& side, const std::string& method, const std::string& path,
                              const std::optional<nlohmann::json>& body, const QueryItems& query,
                              const std::string& gone, const std::string& actionWords,
                              std::function<void(PeopleWire::Answer)> done);

}  // namespace pelk::app::account

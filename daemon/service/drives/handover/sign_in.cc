/*
 * Decodes a sign-in body, logs who signed in and stores the session in the Handover. An empty body
 * is a question instead, answered with the generation count and changing nothing. Otherwise both
 * texts must decode and be non-empty before hand_session runs, so a bad body leaves the previous
 * session held.
 */
#include "daemon/service/drives/handover/sign_in.h"

#include <utility>

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::handover {
namespace {

constexpr std::string_view kBothNeeded = "a session handover must carry both an organisation id and a token";

wire::OpResult sentence(std::string_view text) { return Err(wire::OpError(wire::Sentence{std::string(text)})); }

}  // namespace

wire::OpResult sign_in(const wire::Request& request, Handover& held, const std::optional<std::string>& gateway) {
  if (request.body.empty()) {
    wire::Bytes out;
    wire::put_u64(out, held.generation());
    return out;
  }
  // A malformed body is answered with the fixed sentence alone: a decoding error could quote bytes
  // of the token.
  wire::Body body(request.body);
  auto org = body.str();
  if (!org.ok()) return sentence(kBothNeeded);
  auto token = body.str();
  if (!token.ok() || org->empty() || token->empty()) return sentence(kBothNeeded);
  hand_session(held, std::string(*org), std::string(*token), gateway);
  return wire::Bytes{};
}

// The gateway just picks the log line; the session is held either way.
void hand_session(Handover& held, std::string org, std::string token, const std::optional<std::string>& gateway) {
  if (gateway) {
    say("pelkos-daemon: this Mac signed in to organisation " + org + "; every drive will mint its next credential through " +
        *gateway);
  } else {
    say("pelkos-daemon: this Mac signed in to organisation " + org +
        ", but PELK_GATEWAY_URL is unset, so NOTHING will lease with it and every drive keeps the credential it "
        "already had");
  }
  // Comes last because the messages above still read org, which is moved from here.
  held.hand(std::move(org), std::move(token));
}

}  // namespace pelk::service::handover

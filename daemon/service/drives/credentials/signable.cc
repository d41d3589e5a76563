/*
 * Sorts the text of a refused credential into a cause and reports it to the drive's reachability
 * state: signable passes a usable client or a refusal that is not final straight back, and only a
 * final one goes through refusal_cause.
 */
#include "daemon/service/drives/credentials/signable.h"

#include "daemon/remote/gateway/gateway.h"

namespace pelk::service {

// Only the first match counts: in "POST x: HTTP 401: ..." it is found at 6, so the status is the
// three bytes from 13.
RefusalCause refusal_cause(std::string_view text) {
  constexpr std::string_view kHttp = ": HTTP ";
  size_t at = text.find(kHttp);
  if (at == std::string_view::npos) return RefusalCause::None;
  at += kHttp.size();
  if (text.size() < at + 3) return RefusalCause::None;
  // The three bytes must end on a character boundary: the next byte starts a character.
  if (text.size() > at + 3 && (static_cast<unsigned char>(text[at + 3]) & 0xC0) == 0x80) return RefusalCause::None;
  std::string_view status = text.substr(at, 3);
  if (status == "404") return RefusalCause::NotFound;
  if (status != "401") return RefusalCause::None;
  std::optional<std::string> reason = gateway::reply_reason(text);
  if (reason == "expired") return RefusalCause::Expired;
  if (reason == "revoked") return gateway::signed_out(text) ? RefusalCause::SignedOut : RefusalCause::Revoked;
  return RefusalCause::None;
}

lease::Current signable(const lease::LiveR2& live, reach::Reach& reach) {
  lease::Current current = live.client();
  if (std::holds_alternative<lease::Client>(current) || !live.terminal()) return current;
  const std::string& text = std::get<std::string>(current);
  const auto cause = static_cast<uint8_t>(refusal_cause(text));
  reach::ReachView now = reach.state();
  const bool recorded = now.state == reach::ReachState::Denied;
  // A denial on record is replaced only by a different known cause, so repeated requests do not
  // report it again.
  if (!(recorded && (cause == 0 || now.code == cause))) reach.fail(reach::Fault::Denied, cause, text);
  return current;
}

}  // namespace pelk::service

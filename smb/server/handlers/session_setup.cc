/*
 * Runs an NTLM logon over two SESSION_SETUP requests. handle_session_setup sorts the token and
 * unwraps SPNEGO; a first message goes to negotiate_leg, which keeps an AuthExchange in
 * conn.auth_exchanges under a new session id and answers with a challenge. The second request has
 * to name that id: authenticate_leg takes the exchange out, verifies the client and stores the
 * session under the same id. The exchange remembers whether the client spoke raw NTLMSSP, so the
 * final answer has the same form. The dialect must be settled before the second leg.
 */
#include "smb/server/handlers/session_setup.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "smb/protocol/auth/der.h"
#include "smb/protocol/auth/kdf.h"
#include "smb/protocol/auth/message_signature.h"
#include "smb/protocol/auth/spnego.h"
#include "smb/protocol/messages/session_setup.h"
#include "smb/server/handlers/identity_text.h"
#include "smb/server/handlers/negotiate.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/handlers/security_token.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

constexpr uint16_t kSessionFlagIsGuest = 0x0001;

// Eight bytes are enough to tell the kinds of token apart in a log without writing out the rest:
// an NTLMSSP message shows as 4e544c4d53535000.
std::string first_bytes_hex(std::span<const uint8_t> b) {
  std::string out;
  for (size_t i = 0; i < std::min<size_t>(8, b.size()); ++i) out += fmt::format("{:02x}", b[i]);
  return out;
}

HandlerResponse with_blob(uint32_t status, uint16_t session_flags, Bytes blob, const LogContext& log) {
  HandlerResponse r;
  r.status = status;
  if (!SessionSetupResponse{session_flags, std::move(blob)}.write_to(r.body).ok()) {
    return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }
  log_debug(log, "SESSION_SETUP response built", {field("len", r.body.size())});
  return r;
}

// Any access other than Restricted counts as public. With no shares at all the answer is false,
// and anonymous logons are refused.
bool some_share_is_public(const ServerState& state) {
  auto shares = state.shares.all();
  return std::any_of(shares.begin(), shares.end(), [](const auto& s) { return s->access != ShareAccess::Restricted; });
}

// The 2.x dialects fall to the default and sign with the session key itself.
SecretKey signing_key_for(Dialect dialect, const SecretKey& session_key) {
  switch (dialect) {
    case Dialect::Smb300:
    case Dialect::Smb302: return smb2_kdf(session_key.bytes(), kSigningLabel30, kSigningContext30);
    case Dialect::Smb311: return SecretKey{};  // derived from the preauthentication hash when the exchange ends
    default: return session_key;
  }
}

// The MechTypeList as the client encoded it: DER has one encoding, so encoding the decoded OIDs
// again gives the client's bytes.
Bytes mech_type_list(const std::vector<Bytes>& mechanisms) {
  // Tag 0x06 is an OBJECT IDENTIFIER and 0x30 the SEQUENCE around them. The result is the input to
  // the mechListMIC, so a single byte that differs from what the client signed would fail its
  // logon.
  Bytes oids, out;
  for (const Bytes& m : mechanisms) der::write_tlv(0x06, m, oids);
  der::write_tlv(0x30, oids, out);
  return out;
}

asio::awaitable<HandlerResponse> negotiate_leg(RequestContext& ctx, std::span<const uint8_t> token, bool raw,
                                               Bytes mech_types = {}) {
  Connection& conn = *ctx.conn;
  auto at_cap = [&] { return conn.auth_exchanges.read()->size() >= kMaxIncompleteSessionSetupsPerConnection; };
  auto refuse_on_connection = [&] {
    log_warn(conn.log, "too many incomplete SESSION_SETUP exchanges on connection",
             {field("limit", kMaxIncompleteSessionSetupsPerConnection)});
    return HandlerResponse::err(STATUS_INSUFFICIENT_RESOURCES);
  };
  // An early check, so that a connection at its limit takes no session id and costs no challenge.
  // It does not settle the matter, since the lock is released again.
  if (at_cap()) co_return refuse_on_connection();

  const uint64_t session_id = conn.take_session_id();
  AuthExchange exchange(ntlm::NtlmServer(ctx.state->config.server_name), raw);
  exchange.mech_types = std::move(mech_types);
  if (auto step = exchange.ntlm.step1_negotiate(token); !step.ok()) {
    log_warn(conn.log, "NTLM step1 failed", {field("error", step.error().display())});
    co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
  }
  const Bytes challenge = exchange.ntlm.challenge();
  Bytes blob = raw ? challenge
                   : spnego::encode_resp_token(spnego::kAcceptIncomplete, std::span<const uint8_t>(spnego::kNtlmsspOid),
                                               std::span<const uint8_t>(challenge), std::nullopt);
  {
    auto exchanges = conn.auth_exchanges.write();
    // Checked again under the write lock that also covers the insertion: another request on this
    // connection may have added an exchange since the first check, and the limit would be passed
    // without this.
    if (exchanges->size() >= kMaxIncompleteSessionSetupsPerConnection) co_return refuse_on_connection();
    // The place belongs to the exchange and is given back when the exchange is destroyed, however
    // it ends. It is taken after the connection's limit is checked, so a connection that is full
    // takes no place from the others.
    exchange.counted = ctx.state->incomplete_session_setups.try_acquire();
    if (!exchange.counted) {
      log_warn(conn.log, "too many incomplete SESSION_SETUP exchanges on server",
               {field("limit", ctx.state->incomplete_session_setups.limit())});
      co_return HandlerResponse::err(STATUS_INSUFFICIENT_RESOURCES);
    }
    (*exchanges)[session_id] = std::make_shared<Locked<AuthExchange>>(std::move(exchange));
  }
  HandlerResponse r = with_blob(STATUS_MORE_PROCESSING_REQUIRED, 0, std::move(blob), conn.log);
  // The client has to send this id with its second leg, which finds the exchange by it.
  r.session_id = session_id;
  co_return r;
}

asio::awaitable<HandlerResponse> authenticate_leg(RequestContext& ctx, const Smb2Header& header,
                                                  std::span<const uint8_t> token,
                                                  std::optional<Bytes> client_mic = std::nullopt) {
  Connection& conn = *ctx.conn;
  // SessionId 0 means the client has no session yet, so it cannot name an exchange.
  if (header.session_id == 0) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  std::shared_ptr<Locked<AuthExchange>> exchange;
  {
    auto exchanges = conn.auth_exchanges.write();
    auto found = exchanges->find(header.session_id);
    if (found == exchanges->end()) co_return HandlerResponse::err(STATUS_USER_SESSION_DELETED);
    // The exchange leaves the map before anything else is checked, so a challenge can be answered
    // only once. After a failure the client starts over, and of two requests naming the same id
    // the later one gets STATUS_USER_SESSION_DELETED.
    exchange = std::move(found->second);
    exchanges->erase(found);
  }
  // Keys depend on the dialect, so a logon finished before a real NEGOTIATE has nothing to sign with.
  const std::optional<Dialect> dialect = conn.dialect.get();
  if (!dialect_settled(dialect)) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);

  const ntlm::Users users = ctx.state->users.get();
  bool raw = false;
  Bytes mech_types;
  std::optional<ntlm::Logon> logon;
  {
    // The raw flag and the mechanism list are copied out here because they are needed after the
    // lock is released.
    auto ex = exchange->lock();
    raw = ex->raw_ntlmssp;
    mech_types = ex->mech_types;
    auto verified = ex->ntlm.authenticate(token, users);
    if (!verified.ok()) {
      log_info(conn.log, "NTLM authenticate failed", {field("error", verified.error().display())});
      co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
    }
    logon = std::move(*verified);
  }
  // A client that signs the mechanism list it offered gets the list signed back; its own MIC is
  // checked first, so a list altered on the way fails the logon.
  std::optional<std::array<uint8_t, 16>> server_mic;
  if (client_mic && !raw && (logon->flags & ntlm::kNegotiateExtendedSessionSecurity)) {
    const auto expected = ntlm::message_signature(logon->exported_session_key, logon->flags,
                                                  ntlm::Direction::ClientToServer, 0, mech_types);
    // The sizes are compared first because std::equal reads expected.size() bytes from the
    // client's MIC and would run past the end of a shorter one.
    if (client_mic->size() != expected.size() || !std::equal(expected.begin(), expected.end(), client_mic->begin())) {
      log_info(conn.log, "NTLM authenticate failed", {field("error", "mechListMIC mismatch")});
      co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
    }
    server_mic = ntlm::message_signature(logon->exported_session_key, logon->flags, ntlm::Direction::ServerToClient,
                                         0, mech_types);
  }
  const bool anonymous = logon->identity.kind == Identity::Kind::Anonymous;
  // Can only be decided here, since the identity is not known until the token has been
  // authenticated.
  if (anonymous && !some_share_is_public(*ctx.state)) co_return HandlerResponse::err(STATUS_LOGON_FAILURE);

  const uint64_t session_id = header.session_id;
  SecretKey signing_key = signing_key_for(*dialect, logon->exported_session_key);
  const std::string who = identity_text(logon->identity);
  // The session has to be in the table before this handler returns: build_response finds the key
  // for the successful answer by this id.
  conn.sessions.write()->insert_or_assign(
      session_id, make_session(logon->identity, session_id, logon->exported_session_key, std::move(signing_key)));

  Bytes blob;
  // A raw client gets an empty blob; only a SPNEGO client expects a closing accept-completed
  // token.
  if (!raw) {
    std::optional<std::span<const uint8_t>> mic;
    if (server_mic) mic = std::span<const uint8_t>(*server_mic);
    blob = spnego::encode_resp_token(spnego::kAcceptCompleted, std::nullopt, std::nullopt, mic);
  }
  HandlerResponse r = with_blob(STATUS_SUCCESS, anonymous ? kSessionFlagIsGuest : 0, std::move(blob), conn.log);
  conn.logged_on.store(true);
  log_info(conn.log, "session established", {field("outcome.identity", who)});
  r.session_id = session_id;
  // Names the session whose signing key is still missing: for 3.1.1 signing_key_for leaves it to
  // be derived from the preauthentication hash.
  if (*dialect == Dialect::Smb311) r.preauth_session = session_id;
  r.no_signing = anonymous;
  co_return r;
}

}  // namespace

asio::awaitable<HandlerResponse> handle_session_setup(RequestContext& ctx, const Smb2Header& header,
                                                      std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = SessionSetupRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const Bytes& token = parsed->security_buffer;
  // Refused before any exchange is touched, so one that the header names stays usable for a proper
  // second leg.
  if (token.empty()) co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
  log_debug(conn.log, "session setup blob",
            {field("first8", first_bytes_hex(token)), field("len", token.size()), field("sid", header.session_id)});

  switch (security_token_kind(token)) {
    case SecurityTokenKind::Empty: co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
    case SecurityTokenKind::RawNegotiate: co_return co_await negotiate_leg(ctx, token, true);
    case SecurityTokenKind::RawAuthenticate: co_return co_await authenticate_leg(ctx, header, token);
    case SecurityTokenKind::SpnegoInit: {
      auto init = spnego::decode_init_token(token);
      if (!init.ok()) {
        log_warn(conn.log, "SPNEGO init decode failed", {field("error", init.error().display())});
        co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
      }
      const auto& mechs = init->mechTypes;
      const bool offers_ntlm = std::any_of(mechs.begin(), mechs.end(), [](const Bytes& m) {
        // With both ends given, std::equal compares the lengths as well, so an OID that is only a
        // prefix of the NTLMSSP one does not match.
        return std::equal(m.begin(), m.end(), std::begin(spnego::kNtlmsspOid), std::end(spnego::kNtlmsspOid));
      });
      if (!offers_ntlm) co_return HandlerResponse::err(STATUS_NOT_SUPPORTED);
      // The mechanism list goes into the exchange now, because the client's MIC over it arrives
      // only with the second leg. A missing mechToken is passed on as an empty token for the NTLM
      // step to judge.
      co_return co_await negotiate_leg(ctx, init->mechToken.value_or(Bytes{}), false, mech_type_list(mechs));
    }
    case SecurityTokenKind::SpnegoResp: {
      auto resp = spnego::decode_resp_token(token);
      if (!resp.ok()) {
        log_warn(conn.log, "SPNEGO resp decode failed", {field("error", resp.error().display())});
        co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
      }
      co_return co_await authenticate_leg(ctx, header, resp->responseToken.value_or(Bytes{}), resp->mechListMIC);
    }
  }
  // Each case above returns, so this is reached only by a value outside the enumeration.
  co_return HandlerResponse::err(STATUS_LOGON_FAILURE);
}

}  // namespace pelk::smb

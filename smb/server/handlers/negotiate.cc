#include "smb/server/handlers/negotiate.h"

#include "smb/protocol/auth/spnego.h"
#include "smb/protocol/entropy.h"
#include "smb/protocol/filetime.h"
#include "smb/protocol/messages/negotiate.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {

std::optional<Dialect> choose_dialect(std::span<const uint16_t> offered) {
  std::optional<Dialect> best;
  for (uint16_t code : offered) {
    auto d = dialect_of(code);
    if (!d || *d == Dialect::Smb2Wildcard) continue;
    if (!best || static_cast<uint16_t>(*d) > static_cast<uint16_t>(*best)) best = d;
  }
  return best;
}

bool dialect_settled(const std::optional<Dialect>& dialect) {
  return dialect && *dialect != Dialect::Smb2Wildcard;
}

asio::awaitable<HandlerResponse> handle_negotiate(RequestContext& ctx, const Smb2Header&,
                                                  std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  if (dialect_settled(conn.dialect.get())) {
    log_warn(conn.log, "NEGOTIATE on a connection that already negotiated; ending the connection");
    ctx.end_connection = true;
    co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }
  auto parsed = NegotiateRequest::parse(request.size() > kHeaderSize ? request.subspan(kHeaderSize)
                                                                     : std::span<const uint8_t>{});
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const std::optional<Dialect> chosen = choose_dialect(parsed->dialects);
  if (!chosen) co_return HandlerResponse::err(STATUS_NOT_SUPPORTED);

  {
    auto dialect = conn.dialect.write();
    if (dialect_settled(*dialect)) {
      log_warn(conn.log, "NEGOTIATE on a connection that already negotiated; ending the connection");
      ctx.end_connection = true;
      co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
    }
    *dialect = chosen;
    conn.client_guid.set(parsed->client_guid);
    conn.capabilities.store(kServerCapabilities, std::memory_order_release);
    conn.is_smb3.store(*chosen != Dialect::Smb202 && *chosen != Dialect::Smb210, std::memory_order_release);
  }

  NegotiateAnswer answer;
  answer.dialect = static_cast<uint16_t>(*chosen);
  answer.server_guid = conn.server_guid;
  answer.max_read = conn.max_read.load(std::memory_order_acquire);
  answer.max_write = conn.max_write.load(std::memory_order_acquire);
  answer.system_time = now_filetime();
  answer.server_start_time = ctx.state->start_time;
  answer.token = spnego::encode_init_response();
  if (*chosen == Dialect::Smb311) fill_random(answer.salt);

  HandlerResponse response;
  if (auto written = write_negotiate_answer(answer, response.body); !written.ok()) {
    log_error(conn.log, "encode NEGOTIATE response", {field("error", written.error().display())});
    co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }
  log_info(conn.log, "NEGOTIATE complete", {field("dialect", dialect_name(*chosen))});
  response.no_signing = true;
  co_return response;
}

}  // namespace pelk::smb

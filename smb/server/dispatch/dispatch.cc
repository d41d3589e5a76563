#include "smb/server/dispatch/dispatch.h"

#include <chrono>
#include <map>

#include <asio/experimental/awaitable_operators.hpp>
#include <fmt/format.h>

#include "smb/protocol/auth/signing.h"
#include "smb/protocol/filetime.h"
#include "smb/server/dispatch/compound.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/preauth_chain.h"
#include "smb/server/dispatch/request_watch.h"
#include "smb/server/dispatch/smb1_negotiate.h"
#include "smb/server/dispatch/stitch.h"
#include "smb/server/handlers/command_handler.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/negotiate.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/response_bytes.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using namespace asio::experimental::awaitable_operators;

LogContext request_span(const Connection& conn, const Smb2Header& h) {
  const auto* sync = std::get_if<SyncForm>(&h.form);
  return conn.log.with({field("cmd", command_name(h.command)), field("mid", h.message_id),
                        field("sid", h.session_id), field("tid", sync ? sync->tree_id : 0)});
}

// The signature check of a request over its bytes as received: the status it is refused with, if
// any. NEGOTIATE and SessionId 0 carry no signature to check; an unsigned request on a known
// session goes on, and its handler answers for what it asks.
asio::awaitable<std::optional<uint32_t>> refused_by_signature(Connection& conn, const LogContext& log,
                                                              const Smb2Header& header,
                                                              std::span<const uint8_t> received) {
  if (header.command == Command::Negotiate || header.session_id == 0) co_return std::nullopt;
  const bool signed_request = header.flags & kFlagSigned;
  auto session = lookup_session(conn, header.session_id);
  if (!session.ok()) co_return signed_request ? std::optional<uint32_t>(STATUS_USER_SESSION_DELETED) : std::nullopt;
  if (!signed_request) co_return std::nullopt;
  auto held = co_await (*session)->read();
  if (held->identity.kind == Identity::Kind::Anonymous) co_return std::nullopt;
  auto checked = sign::verify(received, held->signing_key.bytes(), conn.is_smb3.load(std::memory_order_acquire));
  if (checked.ok()) co_return std::nullopt;
  log_warn(log, "request signature verification failed", {field("error", checked.error().display())});
  co_return STATUS_ACCESS_DENIED;
}

// CANCEL answers nothing itself: the held CHANGE_NOTIFY requests it names are completed with
// STATUS_CANCELLED (cancel_held_notifies).
asio::awaitable<void> cancel_held_requests(Connection& conn, const LogContext& log, const Smb2Header& header) {
  const size_t completed = co_await cancel_held_notifies(conn, header);
  log_debug(log, "CANCEL received; no response", {field("completed", completed)});
}

// The SMB1 NEGOTIATE a client may open with, answered with an SMB2 NEGOTIATE response. "SMB 2.002"
// alone settles the connection on 2.0.2 (the client goes on in it without an SMB2 NEGOTIATE);
// the wildcard leaves it waiting for one.
asio::awaitable<FrameReply> handle_smb1_multi_protocol(RequestContext& ctx, Dialect chosen) {
  Connection& conn = *ctx.conn;
  const LogContext& log = conn.log;
  log_debug(log, "SMB1 multi-protocol negotiate", {field("chosen", fmt::format("0x{:04x}", uint16_t(chosen)))});
  {
    auto dialect = conn.dialect.write();
    if (dialect_settled(*dialect)) {
      // As for a second SMB2 NEGOTIATE: the dialect is not changed under live sessions.
      co_return FrameReply{.end_connection = true};
    }
    *dialect = chosen;
    conn.capabilities.store(kMultiProtocolCapabilities, std::memory_order_release);
    conn.is_smb3.store(false, std::memory_order_release);
  }
  MultiProtocolOffer offer{.dialect = chosen,
                           .server_guid = ctx.state->config.server_guid,
                           .max_read = conn.max_read.load(std::memory_order_relaxed),
                           .max_write = conn.max_write.load(std::memory_order_relaxed),
                           .system_time = now_filetime(),
                           .server_start_time = ctx.state->start_time};
  HandlerResponse response;
  if (auto body = multi_protocol_body(offer); body.ok()) {
    response.body = std::move(*body);
    response.no_signing = true;
    log_info(log, "SMB1 multi-protocol -> SMB2", {field("chosen", fmt::format("0x{:04x}", uint16_t(chosen)))});
  } else {
    log_error(log, "encode multi-protocol NEGOTIATE response", {field("error", body.error().display())});
    response = HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }
  Smb2Header made_up;
  made_up.command = Command::Negotiate;
  made_up.form = SyncForm{0, 0x0000FFFF};
  // One credit granted, as the request asks none: without it the client cannot send the SMB2
  // NEGOTIATE (or, on 2.0.2, the SESSION_SETUP) that follows.
  made_up.credits = 1;
  std::vector<ResponseParts> parts;
  parts.push_back(co_await build_response(conn, made_up, std::move(response)));
  co_return FrameReply{.reply = stitch_responses(std::move(parts), [](size_t, std::span<uint8_t>, std::span<const uint8_t>,
                                                                      std::span<const uint8_t>) {})};
}

// Joins the responses and signs each signed one again whose NextCommand, padding or form changed
// since it was signed, with the key it was signed with as it was built.
WireMessage stitch_signed(const Connection& conn, std::vector<ResponseParts> chain) {
  std::vector<std::optional<SecretKey>> keys;
  keys.reserve(chain.size());
  for (const auto& r : chain) keys.push_back(r.signing_key);
  const bool aes = conn.is_smb3.load(std::memory_order_acquire);
  return stitch_responses(std::move(chain), [&](size_t index, std::span<uint8_t> head, std::span<const uint8_t> payload,
                                                std::span<const uint8_t> padding) {
    const auto& key = keys[index];
    if (!key) return;
    if (auto signed_ok = sign::sign(head, payload, padding, key->bytes(), aes); !signed_ok.ok()) {
      log_error(conn.log, "failed to sign compound response", {field("error", signed_ok.error().display())});
    }
  });
}

// The first response of a frame answered pending becomes its final async response.
void make_final_async(ResponseParts& response, uint64_t first_message_id, uint64_t async_id) {
  Bytes& head = response.head;
  if (head.size() < kHeaderSize || le64(head.data() + kMessageId) != first_message_id) return;
  put32(head.data() + kFlags, le32(head.data() + kFlags) | kFlagAsyncCommand);
  put16(head.data() + kCredits, 0);
  put64(head.data() + kAsyncId, async_id);
  response.signature_current = false;
}

}  // namespace

asio::awaitable<FrameReply> dispatch_frame_given(RequestContext& ctx, std::optional<uint64_t> earlier_async_id,
                                                 std::span<const uint8_t> frame, const PendingAnswers& pending) {
  if (auto offered = smb1_offered_dialect(frame)) co_return co_await handle_smb1_multi_protocol(ctx, *offered);
  if (frame.size() < kHeaderSize) {
    // Nothing in it can be answered, and what follows it cannot be trusted to be a frame.
    log_warn(ctx.conn->log, "frame too short for SMB2 header", {field("len", frame.size())});
    co_return FrameReply{.end_connection = true};
  }
  // Saves land at a CLOSE or FLUSH, which may take long: the client hears STATUS_PENDING
  // meanwhile. A frame the reader already answered pending goes on being answered so.
  const auto first = Smb2Header::parse(frame);
  std::optional<std::vector<ResponseParts>> responses;
  std::optional<uint64_t> answered_under;
  const bool may_pend = first.ok() && (earlier_async_id || first->header.command == Command::Close ||
                                       first->header.command == Command::Flush);
  if (may_pend) {
    answered_under = co_await answer_pending_while(ctx, pending, first->header, earlier_async_id,
                                                   [&]() -> asio::awaitable<void> {
                                                     responses = co_await dispatch_chain(ctx, frame);
                                                   });
  } else {
    responses = co_await dispatch_chain(ctx, frame);
  }
  if (ctx.end_connection) co_return FrameReply{.end_connection = true};
  if (!responses || responses->empty()) co_return FrameReply{};
  if (answered_under) make_final_async(responses->front(), first->header.message_id, *answered_under);
  co_return FrameReply{.reply = stitch_signed(*ctx.conn, std::move(*responses))};
}

asio::awaitable<std::optional<std::vector<ResponseParts>>> dispatch_chain(RequestContext& ctx,
                                                                          std::span<const uint8_t> frame) {
  Connection& conn = *ctx.conn;
  auto requests = split_compound(frame);
  if (!requests.ok()) {
    const auto& fault = requests.error();
    switch (fault.kind) {
      case CompoundFault::TailTooShort:
        log_warn(conn.log, fault.message(), {field("remaining", fault.remaining)});
        break;
      case CompoundFault::BadHeader:
        log_warn(conn.log, fault.message(), {field("error", fault.error)});
        break;
      case CompoundFault::BadNextCommand:
        log_warn(conn.log, fault.message(), {field("next", fault.next), field("remaining", fault.remaining)});
        break;
    }
    ctx.end_connection = true;
    co_return std::nullopt;
  }
  std::vector<ResponseParts> responses;
  responses.reserve(requests->size());
  RelatedIds related;
  for (auto& request : *requests) {
    Smb2Header header = request.header;
    related.inherit(header);
    std::optional<ResponseParts> response;
    if (!request.known_command) {
      response = co_await build_response(conn, header, HandlerResponse::err(STATUS_INVALID_PARAMETER));
    } else {
      Bytes storage;
      const auto rewritten = related.rewritten(header, request.bytes, storage);
      related.saw_request(header.command, rewritten);
      response = co_await dispatch_one(ctx, header, request.bytes, rewritten);
    }
    if (ctx.end_connection) co_return std::nullopt;
    if (!response) continue;
    if (header.command == Command::Create) related.saw_create_response(response->head);
    responses.push_back(std::move(*response));
  }
  if (responses.empty()) co_return std::nullopt;
  co_return responses;
}

asio::awaitable<std::optional<ResponseParts>> dispatch_one(RequestContext& ctx, const Smb2Header& header,
                                                   std::span<const uint8_t> received,
                                                   std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  const LogContext log = request_span(conn, header);
  log_debug(log, "dispatch start");

  if (auto refused = co_await refused_by_signature(conn, log, header, received)) {
    co_return co_await build_response(conn, header, HandlerResponse::err(*refused));
  }
  if (header.command == Command::Cancel) {
    co_await cancel_held_requests(conn, log, header);
    co_return std::nullopt;
  }

  const auto dialect = conn.dialect.get();
  const bool smb311 = dialect == Dialect::Smb311;
  std::optional<PreauthIntegrity> session_preauth;
  if (header.command == Command::Negotiate) {
    fold_into_connection_preauth(conn, received);
  } else if (header.command == Command::SessionSetup && smb311) {
    session_preauth = take_session_preauth(conn, header.session_id, received);
  }

  const auto started = std::chrono::steady_clock::now();
  auto raced = co_await (dispatch_command(ctx, header, request) || in_flight_watchdog(log, header, kInFlightWarning));
  HandlerResponse response = std::move(std::get<0>(raced));
  note_request_time(log, header, response.status, std::chrono::steady_clock::now() - started,
                    request_timing_enabled());

  if (response.preauth_session && session_preauth) {
    co_await finish_session_preauth(conn, *response.preauth_session, *session_preauth);
  }
  ResponseParts parts = co_await build_response(conn, header, std::move(response));
  // NEGOTIATE and SESSION_SETUP answers carry no payload: their bytes are the head.
  if (header.command == Command::Negotiate) {
    fold_into_connection_preauth(conn, parts.head);
  } else if (session_preauth) {
    keep_session_preauth(conn, header.session_id, std::move(*session_preauth), parts.head);
  }
  co_return parts;
}

asio::awaitable<HandlerResponse> dispatch_command(RequestContext& ctx, const Smb2Header& header,
                                                  std::span<const uint8_t> request) {
  co_return co_await run_command_handler(ctx, header, request);
}

asio::awaitable<Bytes> interim_bytes(Connection& conn, const Smb2Header& request, uint64_t async_id) {
  HandlerResponse interim = HandlerResponse::err(STATUS_PENDING);
  interim.async_id = async_id;
  co_return co_await build_response_bytes(conn, request, interim);
}

}  // namespace pelk::smb

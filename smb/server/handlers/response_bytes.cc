/*
 * Turns a handler's answer into a response message. build_response copies the request's header,
 * rewrites the fields that differ in an answer, looks for a signing key when the answer is to be
 * signed, then encodes the header and body and signs them together with the payload. The key has
 * to be known before the header is written, because kFlagSigned is part of the bytes the signature
 * covers. build_response_bytes takes the same path and returns one buffer.
 */
#include "smb/server/handlers/response_bytes.h"

#include <algorithm>
#include <optional>

#include "smb/protocol/auth/signing.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {
namespace {

constexpr uint16_t kSessionFlagIsGuest = 0x0001;

bool all_zero(std::span<const uint8_t> b) {
  // An empty span counts as all zero too, since std::all_of is true of an empty range.
  return std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; });
}

// The key a response to this session is signed with, or none when the session does not sign.
asio::awaitable<std::optional<SecretKey>> signing_key_of(Connection& conn, uint64_t session_id, SharedSession known) {
  // A caller that passes the session skips the table lookup, so an answer can be signed even after
  // its session has left the table, as a LOGOFF answer must be.
  if (!known) {
    auto session = lookup_session(conn, session_id);
    if (!session.ok()) co_return std::nullopt;
    known = *session;
  }
  auto s = co_await known->read();
  if (s->identity.kind == Identity::Kind::Anonymous || all_zero(s->signing_key.bytes())) co_return std::nullopt;
  co_return s->signing_key;
}

}  // namespace

Bytes ResponseParts::joined() const {
  Bytes out;
  out.reserve(size());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

asio::awaitable<ResponseParts> build_response(Connection& conn, const Smb2Header& request, HandlerResponse r) {
  Smb2Header h = request;
  // Both bits are cleared whatever the request had, and set again below only for an async answer
  // or once a key is found.
  h.flags = (request.flags | kFlagServerToRedir) & ~(kFlagAsyncCommand | kFlagSigned);
  if (r.async_id) {
    h.flags |= kFlagAsyncCommand;
    h.form = AsyncForm{*r.async_id};
  } else {
    const auto* sync = std::get_if<SyncForm>(&request.form);
    // A tree id from the handler wins over the request's. A request in async form carries no tree
    // id, so the answer then gets 0.
    h.form = SyncForm{0, r.tree_id ? *r.tree_id : sync ? sync->tree_id : 0};
  }
  h.next_command = 0;
  h.status = r.status;
  h.signature = {};
  // Must come before the signing decision, which looks the key up under the answer's SessionId and
  // not the request's.
  if (r.session_id) h.session_id = *r.session_id;

  // The first leg answers STATUS_MORE_PROCESSING_REQUIRED, so it does not count as completing the
  // logon.
  const bool completes_logon = request.command == Command::SessionSetup && r.status == STATUS_SUCCESS;
  std::optional<SecretKey> key;
  if (!r.no_signing && h.session_id != 0 && ((request.flags & kFlagSigned) || completes_logon)) {
    // The session flags are the little-endian 16-bit field at offset 2 of the SESSION_SETUP
    // response body, so the guest bit is in byte 2. The size test keeps the read within a short
    // body.
    const bool guest = completes_logon && r.body.size() >= 4 && (r.body[2] & kSessionFlagIsGuest);
    if (!guest) key = co_await signing_key_of(conn, h.session_id, r.signed_by);
  }
  if (key) h.flags |= kFlagSigned;

  ResponseParts out;
  out.head.reserve(kHeaderSize + r.body.size());
  if (auto written = h.write(out.head); !written.ok()) {
    log_error(conn.log, "failed to encode response header", {field("error", written.error().display())});
    co_return ResponseParts{};
  }
  out.head.insert(out.head.end(), r.body.begin(), r.body.end());
  out.payload = std::move(r.payload);
  if (key) {
    (void)sign::sign(out.head, out.payload, {}, key->bytes(), conn.is_smb3.load(std::memory_order_acquire));
    out.signing_key = std::move(key);
    out.signature_current = true;
  }
  co_return out;
}

asio::awaitable<Bytes> build_response_bytes(Connection& conn, const Smb2Header& request, const HandlerResponse& r) {
  ResponseParts parts = co_await build_response(conn, request, r);
  // Without a payload the head is moved out and nothing is copied. A header that failed to encode
  // also ends here, as an empty buffer.
  if (parts.payload.empty()) co_return std::move(parts.head);
  co_return parts.joined();
}

}  // namespace pelk::smb

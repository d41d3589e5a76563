// Whole frames through dispatch on a connection with one user's session (SessionId 5, tree 1, a
// known signing key) over a backend that serves nothing. The input is a selector byte and then
// Direct-TCP frames, dispatched in turn as one connection's reader would hand them over.
// Selector bit 0: sign each request of a frame with the session's key first, so the fuzzer gets
// past the signature check; bits 1-2: the dialect already negotiated (none, 2.1, 3.0, 3.1.1).
//
// What must hold: a frame that ends the connection has no reply; a reply is a chain of server
// responses, no more of them than the frame had requests, each with the server-to-client flag.
#include <cstring>

#include "smb/server/dispatch/compound.h"
#include "smb/server/dispatch/fuzz/fuzz_session.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/smb1_negotiate.h"
#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/server/runtime/smb_log.h"
#include "testing/fuzz.h"

namespace {

using namespace pelk::smb;
using namespace pelk::smb::message_fields;

using namespace pelk::smb::fuzz_dispatch;

// Signs every request a well-formed compound holds; anything else is left as it came.
void sign_requests(Bytes& frame, bool aes) {
  auto requests = split_compound(frame);
  if (!requests.ok()) return;
  for (const auto& r : *requests) {
    const size_t at = size_t(r.bytes.data() - frame.data());
    testing::client_sign(std::span<uint8_t>(frame).subspan(at, r.bytes.size()), session_key(), aes);
  }
}

size_t request_count(std::span<const uint8_t> frame) {
  auto requests = split_compound(frame);
  return requests.ok() ? requests->size() : 0;
}

void check_reply(std::span<const uint8_t> frame, const Bytes& reply) {
  const auto responses = testing::responses_of(reply);
  pelk::fuzz::check(!responses.empty(), "a reply holds no response");
  const size_t requests = smb1_offered_dialect(frame) ? 1 : request_count(frame);
  pelk::fuzz::check(responses.size() <= requests, "more responses than requests");
  size_t total = 0;
  for (const auto& r : responses) {
    pelk::fuzz::check(r.size() >= kHeaderSize && r[0] == 0xFE && r[1] == 'S' && r[2] == 'M' && r[3] == 'B',
                      "a response without an SMB2 header");
    pelk::fuzz::check(r[kFlags] & kFlagServerToRedir, "a response without SERVER_TO_REDIR");
    total += r.size();
  }
  pelk::fuzz::check(total == reply.size(), "the responses do not cover the reply");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    set_log_level(LogLevel::Off);
    return true;
  }();
  (void)quiet;
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  testing::DispatchFixture f;
  const Dialect dialects[] = {Dialect::Smb2Wildcard, Dialect::Smb210, Dialect::Smb300, Dialect::Smb311};
  const Dialect dialect = dialects[(selector >> 1) & 3];
  if (dialect != Dialect::Smb2Wildcard) {
    f.set_dialect(dialect);
    f.add_session(fuzz_dispatch::kSessionId, session_key(), fuzz_dispatch::kTreeId);
  }
  size_t at = 0;
  while (at + 4 <= rest.size()) {
    const size_t length = size_t(rest[at + 1]) << 16 | size_t(rest[at + 2]) << 8 | rest[at + 3];
    if (rest[at] != 0 || at + 4 + length > rest.size()) break;
    Bytes frame(rest.begin() + at + 4, rest.begin() + at + 4 + length);
    at += 4 + length;
    if (selector & kSignRequests) sign_requests(frame, f.conn->is_smb3.load());
    auto reply = f.dispatch(frame);
    if (reply.end_connection) {
      pelk::fuzz::check(!reply.reply, "a frame that ends the connection has a reply");
      break;
    }
    if (reply.reply) check_reply(frame, *reply.reply);
  }
  return 0;
}

/*
 * Puts a connection into the state a test needs without a logon, then runs single frames through
 * dispatch to their end. `set_dialect` and `add_session` write straight into the connection, so
 * they belong before the `dispatch` that relies on them. Each reply comes back as one buffer,
 * which `responses_of` can split.
 */
#include "smb/server/dispatch/testing/dispatch_fixture.h"

#include "smb/server/dispatch/message_fields.h"
#include "smb/server/ipc/ipc_backend.h"
#include "smb/server/state/session.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb::testing {

// Members are initialised in the order the class declares them: `conn` needs `rig`, and `share_`
// needs `backend`, so that order must be kept.
DispatchFixture::DispatchFixture()
    : conn(rig.first().conn),
      backend(std::make_shared<CountingBackend>(std::make_shared<IpcBackend>([] { return std::vector<srvsvc::ShareEntry>{}; }))),
      share_(ShareBindings::make("work", backend, ShareAccess::Restricted, {kBenchUser}, false)) {}

void DispatchFixture::set_dialect(Dialect dialect) {
  conn->dialect.set(dialect);
  // Any value other than 2.0.2 and 2.1 counts as SMB3 here, even the wildcard, so pass a settled
  // dialect.
  conn->is_smb3 = dialect != Dialect::Smb202 && dialect != Dialect::Smb210;
}

void DispatchFixture::add_session(uint64_t session_id, const SecretKey& key, uint32_t tree_id) {
  auto session = make_session(Identity{Identity::Kind::User, kBenchUser, "WORKGROUP"}, session_id, key, key);
  session->unguarded().trees.write()->emplace(tree_id, make_tree(tree_id, share_, true));
  // A second call with the same id replaces the session, along with its key and trees.
  conn->sessions.write()->insert_or_assign(session_id, std::move(session));
}

bool DispatchFixture::has_session(uint64_t session_id) const { return conn->sessions.read()->count(session_id) != 0; }

DispatchFixture::Reply DispatchFixture::dispatch(std::span<const uint8_t> frame,
                                                 std::optional<uint64_t> earlier_async_id) {
  RequestContext ctx{conn, rig.state()};
  FrameReply got = rig.await(dispatch_frame_given(ctx, earlier_async_id, frame));
  Reply out{.end_connection = got.end_connection};
  // No reply stays distinct from an empty one.
  if (got.reply) out.reply = got.reply->flatten();
  return out;
}

std::vector<Bytes> responses_of(std::span<const uint8_t> reply) {
  using namespace message_fields;
  std::vector<Bytes> out;
  size_t at = 0;
  while (at + 64 <= reply.size()) {
    const uint32_t next = le32(reply.data() + at + kNextCommand);
    // NextCommand 0 marks the last response, which runs to the end; an earlier one keeps its
    // padding, so 89 bytes come back as 96.
    const size_t length = next == 0 ? reply.size() - at : next;
    out.emplace_back(reply.begin() + at, reply.begin() + at + length);
    if (next == 0) break;
    at += next;
  }
  return out;
}

}  // namespace pelk::smb::testing

#include "smb/server/dispatch/testing/dispatch_fixture.h"

#include "smb/server/dispatch/message_fields.h"
#include "smb/server/state/ipc_backend.h"
#include "smb/server/state/session.h"
#include "smb/server/state/tree_connect.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb::testing {
namespace {

ServerConfig test_config() {
  ServerConfig config;
  config.server_name = "SMBSERVER";
  config.server_guid.fill(0x5A);
  config.max_read = 65536;
  config.max_write = 65536;
  return config;
}

}  // namespace

DispatchFixture::DispatchFixture()
    : backend(std::make_shared<CountingBackend>(std::make_shared<IpcBackend>(std::weak_ptr<ServerState>()))),
      share_(ShareBindings::make("work", backend, ShareAccess::Restricted, {"bench"}, false)) {
  ntlm::Users users;
  users.emplace("bench", ntlm::UserCreds::from_password("bench-password"));
  state = ServerState::make(test_config(), std::move(users), {share_});
  conn = Connection::make(state->config.server_guid, state->config.max_read, state->config.max_write);
  auto [sender, receiver] = WriterChannel::make();
  conn->writer.set(sender.downgrade());
  sender_.emplace(std::move(sender));
  receiver_.emplace(std::move(receiver));
}

void DispatchFixture::set_dialect(Dialect dialect) {
  conn->dialect.set(dialect);
  conn->is_smb3 = dialect != Dialect::Smb202 && dialect != Dialect::Smb210;
}

void DispatchFixture::add_session(uint64_t session_id, const SecretKey& key, uint32_t tree_id) {
  signing_key = key;
  auto session = make_session(Identity{Identity::Kind::User, "bench", "WORKGROUP"}, session_id, key, key);
  session->unguarded().trees.write()->emplace(tree_id, make_tree(tree_id, share_, true));
  conn->sessions.write()->insert_or_assign(session_id, std::move(session));
}

bool DispatchFixture::has_session(uint64_t session_id) const { return conn->sessions.read()->count(session_id) != 0; }

FrameReply DispatchFixture::dispatch(std::span<const uint8_t> frame, std::optional<uint64_t> earlier_async_id) {
  RequestContext ctx{conn, state};
  return run_awaitable(dispatch_frame_given(ctx, earlier_async_id, frame));
}

std::vector<Bytes> DispatchFixture::sent() {
  std::vector<Bytes> out;
  const size_t ready = receiver_->queued();
  for (size_t i = 0; i < ready; ++i) {
    auto message = run_awaitable(receiver_->receive());
    if (message) out.push_back(std::move(*message));
  }
  return out;
}

std::vector<Bytes> responses_of(std::span<const uint8_t> reply) {
  using namespace message_fields;
  std::vector<Bytes> out;
  size_t at = 0;
  while (at + 64 <= reply.size()) {
    const uint32_t next = le32(reply.data() + at + kNextCommand);
    const size_t length = next == 0 ? reply.size() - at : next;
    out.emplace_back(reply.begin() + at, reply.begin() + at + length);
    if (next == 0) break;
    at += next;
  }
  return out;
}

}  // namespace pelk::smb::testing

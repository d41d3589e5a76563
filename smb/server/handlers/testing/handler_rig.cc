#include "smb/server/handlers/testing/handler_rig.h"

#include <gtest/gtest.h>


#include "smb/server/handlers/command_handler.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/response_bytes.h"
#include "smb/server/handlers/testing/logon_client.h"

namespace pelk::smb::testing {

std::vector<Bytes> HandlerRig::take_sent(RigConnection& on) {
  std::vector<Bytes> out;
  // Lets parked senders that a receive made room for move on before each look.
  auto settle = [&] {
    io_.restart();
    io_.poll();
  };
  for (settle(); on.receiver && on.receiver->queued() > 0; settle()) {
    auto next = await(on.receiver->receive());
    if (!next) break;
    out.push_back(next->flatten());
  }
  return out;
}

void HandlerRig::run_until(const std::function<bool()>& done) {
  io_.restart();
  while (!done()) {
    if (io_.poll_one() == 0) {
      ADD_FAILURE() << "the awaited task stopped short: everything on the runtime waits";
      return;
    }
  }
}

HandlerRig::HandlerRig(bool public_share, size_t writer_capacity) {
  ntlm::Users users;
  users.emplace(kBenchUser, ntlm::UserCreds::from_password(kBenchPassword));
  std::vector<std::shared_ptr<ShareBindings>> shares;
  Share work{"Work", nullptr};
  if (public_share) work.public_read_write(); else work.user(kBenchUser);
  shares.push_back(ShareBindings::from_share(std::move(work)));
  ServerConfig config;
  config.server_name = "SMBSERVER";
  state_ = ServerState::make(config, std::move(users), std::move(shares));
  add_connection(writer_capacity);
}

RigConnection& HandlerRig::add_connection(size_t writer_capacity) {
  auto rc = std::make_unique<RigConnection>();
  rc->conn = Connection::make(state_->config.server_guid, state_->config.max_read, state_->config.max_write);
  auto [tx, rx] = WriterChannel::make(writer_capacity);
  rc->conn->writer.set(tx.downgrade());
  rc->sender.emplace(std::move(tx));
  rc->receiver.emplace(std::move(rx));
  state_->connections.add(rc->conn);
  connections_.push_back(std::move(rc));
  return *connections_.back();
}

HandlerRig::Answer HandlerRig::run(std::span<const uint8_t> request, RigConnection* on) {
  RigConnection& rc = on ? *on : first();
  auto parsed = Smb2Header::parse(request);
  EXPECT_TRUE(parsed.ok());
  const Smb2Header header = parsed->header;
  // With a record, as a CLOSE or FLUSH chain runs, so that the test sees the handler's mark.
  RequestContext ctx{rc.conn, state_, false, std::make_shared<Committing>()};
  return await([&]() -> asio::awaitable<Answer> {
    HandlerResponse r = co_await run_command_handler(ctx, header, request);
    Bytes bytes = co_await build_response_bytes(*rc.conn, header, r);
    co_return Answer{std::move(r), std::move(bytes), ctx.end_connection, ctx.committing->marked()};
  }());
}

uint64_t HandlerRig::log_on(uint16_t dialect, RigConnection* on, bool anonymous) {
  const uint16_t dialects[] = {dialect};
  run(request({.command = Command::Negotiate, .message_id = 0}, negotiate_body(dialects)), on);
  LogonClient client(anonymous ? "" : kBenchUser, anonymous ? "" : kBenchPassword);
  Answer first = run(request({.command = Command::SessionSetup, .message_id = next_message_id_++},
                             session_setup_body(client.first_token())), on);
  const uint64_t sid = *first.response.session_id;
  const Bytes challenge = security_buffer_of(first.response.body);
  Bytes second = anonymous ? client.anonymous_token(challenge) : client.second_token(challenge);
  Answer done = run(request({.command = Command::SessionSetup, .message_id = next_message_id_++, .session_id = sid},
                            session_setup_body(second)), on);
  EXPECT_EQ(done.response.status, STATUS_SUCCESS);
  return sid;
}

void HandlerRig::add_tree(RigConnection& on, uint64_t session_id, uint32_t tree_id,
                          std::vector<std::pair<uint64_t, bool>> opens) {
  SharedSession session = on.conn->sessions.read()->at(session_id);
  SharedTree tree = make_tree(tree_id, nullptr, true);
  for (auto [id, is_directory] : opens) {
    // As CREATE of a directory does.
    if (is_directory) await(record_directory_open(*on.conn, FileId{id, id}));
    Open open;
    open.file_id = FileId{id, id};
    open.is_directory = is_directory;
    tree->unguarded().opens.write()->emplace(open.file_id, make_open(std::move(open)));
  }
  session->unguarded().trees.write()->emplace(tree_id, tree);
}

SharedTree HandlerRig::connect_tree(RigConnection& on, uint64_t session_id, uint32_t tree_id,
                                    std::shared_ptr<ShareBackend> backend, bool writable) {
  SharedSession session = on.conn->sessions.read()->at(session_id);
  auto share = ShareBindings::make("Files", std::move(backend), ShareAccess::Public, {}, false);
  SharedTree tree = make_tree(tree_id, std::move(share), writable);
  session->unguarded().trees.write()->emplace(tree_id, tree);
  return tree;
}

}  // namespace pelk::smb::testing

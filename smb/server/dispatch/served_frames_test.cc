// Frames through the frame task on a connection served end to end over loopback: what the peer
// reads back, and that a refused frame ends the connection.
#include <gtest/gtest.h>

#include "smb/server/dispatch/frame_task.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/ipc/ipc_backend.h"
#include "smb/server/testing/counting_backend.h"
#include "smb/server/testing/served_connection.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using pelk::testing::eventually;
using testing::RequestFields;

// The id under which `Served` stores its session and which `on_session` puts in requests; the two
// must agree for a request to reach a handler.
constexpr uint64_t kSession = 5;

// A well-formed offer of 2.0.2 and 2.1, so a refusal comes from the state of the connection and
// not from the message.
Bytes negotiate(uint64_t mid) {
  const uint16_t dialects[] = {0x0202, 0x0210};
  return testing::request(RequestFields{.command = Command::Negotiate, .message_id = mid},
                          testing::negotiate_body(dialects));
}

// Tree 1 is the one `Served` adds to the session, so these requests need no logon or TREE_CONNECT
// first.
Bytes on_session(Command command, uint64_t mid, Bytes body) {
  return testing::request(
      RequestFields{.command = command, .message_id = mid, .session_id = kSession, .tree_id = 1}, body);
}

// A connection that is already past its logon: 2.1 settled, one user session, one tree. The
// constructor only prepares it; each test calls `serve` itself, so it can still change the
// server's state before then, as the byte-range test does.
struct Served : testing::ServedConnection {
  Served() {
    config.reader.runner = run_frame;
    conn->dialect.set(Dialect::Smb210);
    auto session = make_session(Identity{Identity::Kind::User, "bench", ""}, kSession, SecretKey(), SecretKey());
    // The trees can be filled through `unguarded` because the session is not yet in the
    // connection's table, so nothing else can reach it.
    session->unguarded().trees.write()->emplace(
        1, make_tree(1, ShareBindings::make("work", backend, ShareAccess::Restricted, {"bench"}, false), true));
    conn->sessions.write()->emplace(kSession, std::move(session));
  }
  // This initializer runs before the constructor's body, which already hands the backend to the
  // share.
  std::shared_ptr<testing::CountingBackend> backend = std::make_shared<testing::CountingBackend>(
      std::make_shared<IpcBackend>([] { return std::vector<srvsvc::ShareEntry>{}; }));
};

TEST(ServedFrames, ANegotiateOnceADialectIsSetClosesTheConnection) {
  Served s;
  s.serve();
  // The connection negotiated 2.1 already.
  s.send(testing::framed(negotiate(0)));
  // Nothing is read before the end of the stream: the refusal sends no error response.
  EXPECT_TRUE(s.read_to_end().empty());
}

TEST(ServedFrames, ABadSecondNextCommandClosesTheConnectionAndNothingRuns) {
  Served s;
  s.serve();
  Bytes frame = testing::compound({on_session(Command::Logoff, 1, {4, 0, 0, 0}), on_session(Command::Echo, 2, {4, 0, 0, 0}),
                                   on_session(Command::Echo, 3, {4, 0, 0, 0})});
  // The first NextCommand leads to the second header, whose own NextCommand now points 4096 bytes
  // on, far past the end of three short messages. The first link stays valid, so the fault shows
  // only when the chain is followed.
  put32(frame.data() + le32(frame.data() + kNextCommand) + kNextCommand, 4096);
  s.send(testing::framed(frame));
  EXPECT_TRUE(s.read_to_end().empty());
  // The LOGOFF in front is well formed and would have removed the session. That the session and
  // its tree are still there shows the whole chain is checked before the first message runs.
  EXPECT_EQ(s.conn->sessions.read()->count(kSession), 1u);
  EXPECT_EQ(s.backend->trees_gone(), 0u);
}

TEST(ServedFrames, ALockAndAnUnknownCommandGetTwoAnswersInOneReply) {
  Served s;
  s.serve();
  // A range of an open the tree does not have.
  auto lock = on_session(Command::Lock, 1,
                         testing::lock_body(FileId{1, 1}, {{.offset = 0, .length = 1, .flags = kLockFlagShared}}));
  auto unknown = on_session(static_cast<Command>(0xFF), 2, Bytes(9, 0));
  s.send(testing::framed(testing::compound({lock, unknown})));
  auto replies = s.read_to_end(1);
  // Both answers arrive in one frame, and `responses_of` splits it at NextCommand.
  ASSERT_EQ(replies.size(), 1u);
  const auto responses = testing::responses_of(replies[0]);
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(testing::status_of(responses[0]), STATUS_FILE_CLOSED);
  EXPECT_EQ(testing::status_of(responses[1]), STATUS_INVALID_PARAMETER);
}

TEST(ServedFrames, TheRangesOfAConnectionsOpensAreFreeOnceItEnds) {
  Served s;
  const LockedFile file{"WORK", uint64_t{1}, ""};
  // Because the test holds the open beyond the connection's life, the range cannot be freed by the
  // open going away; the end of the connection has to free it.
  auto open = std::make_shared<int>(0);  // the connection's open; the test keeps it alive
  auto elsewhere = std::make_shared<int>(0);
  ASSERT_TRUE(s.state->byte_ranges.lock(file, {s.conn, open}, std::vector{ByteRange{0, 10, true}}).ok());
  // This owner is not the served connection, and its range does not meet the first one, so both
  // locks are granted.
  ASSERT_TRUE(s.state->byte_ranges.lock(file, {elsewhere, elsewhere}, std::vector{ByteRange{20, 10, true}}).ok());
  s.serve();
  std::error_code ec;
  s.sockets.client.close(ec);
  // The connection ends on the server's side some time after the client closes, so the ranges are
  // counted only once `served` is set.
  ASSERT_TRUE(eventually([&] { return s.served.load(); }));
  EXPECT_EQ(s.state->byte_ranges.held_on(file), 1u) << "another connection's range stays";
}

}  // namespace
}  // namespace pelk::smb

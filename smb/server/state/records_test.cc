// The records' counters and slots: what handlers rely on when they take ids and fill slots.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include "smb/server/runtime/writer_channel.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_config.h"
#include "smb/server/state/session.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {
namespace {

// Session and async ids come from separate counters, so the first async id is 1 even after two
// session ids were taken.
TEST(RecordIds, SessionsTreesAndOpensAreNumberedFromOne) {
  auto conn = Connection::make({}, kDefaultMaxRead, kDefaultMaxWrite);
  EXPECT_EQ(conn->take_session_id(), 1u);
  EXPECT_EQ(conn->take_session_id(), 2u);
  EXPECT_EQ(conn->take_async_id(), 1u);

  auto session = make_session(Identity{}, 1, SecretKey{}, SecretKey{});
  EXPECT_EQ(session->unguarded().take_tree_id(), 1u);
  EXPECT_EQ(session->unguarded().take_tree_id(), 2u);

  auto tree = make_tree(1, nullptr, true);
  // One number fills both the persistent and the volatile half of a FileId.
  EXPECT_EQ(tree->unguarded().take_file_id(), (FileId{1, 1}));
  EXPECT_EQ(tree->unguarded().take_file_id(), (FileId{2, 2}));
}

TEST(SetOnceSlots, ASecondFillKeepsTheFirstValue) {
  asio::io_context io;  // outlives the channels the connection keeps
  auto conn = Connection::make({}, kDefaultMaxRead, kDefaultMaxWrite);
  auto [first, first_rx] = WriterChannel::make();
  auto [second, second_rx] = WriterChannel::make();
  EXPECT_TRUE(conn->writer.set(first.downgrade()));
  EXPECT_FALSE(conn->writer.set(second.downgrade()));
  // The slot still reaches the first channel: a message sent through it arrives there.
  auto kept = conn->writer.get()->upgrade();
  // The slot was given a downgraded sender, which has to be upgraded before it can send; first is
  // still in scope here.
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->offer({1, 2, 3}).status, OfferOutcome::Status::Sent);
  EXPECT_EQ(first_rx.queued(), 1u);
  // The refused second set must not redirect the slot, so the other channel stays empty.
  EXPECT_EQ(second_rx.queued(), 0u);

  auto first_ids = make_detach_channel(io.get_executor());
  auto second_ids = make_detach_channel(io.get_executor());
  EXPECT_TRUE(conn->detach_tx.set(DetachSender(first_ids)));
  EXPECT_FALSE(conn->detach_tx.set(DetachSender(second_ids)));
  EXPECT_TRUE(conn->detach_tx.get()->send(42));
  uint64_t received = 0;
  EXPECT_TRUE(first_ids->try_receive([&](std::error_code, uint64_t id) { received = id; }));
  EXPECT_FALSE(second_ids->try_receive([](std::error_code, uint64_t) {}));
  io.poll();
  // Checked only after the poll, so the result holds whether the handler ran inside try_receive or
  // was queued on io.
  EXPECT_EQ(received, 42u);

  SetOnce<int> slot;
  // get returns a pointer, so an unfilled slot reads as null and cannot be mistaken for a stored
  // zero.
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_TRUE(slot.set(7));
  EXPECT_FALSE(slot.set(8));
  EXPECT_EQ(*slot.get(), 7);
}

}  // namespace
}  // namespace pelk::smb

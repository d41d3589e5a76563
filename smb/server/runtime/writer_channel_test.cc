// The writer channel: room for 64 messages, nothing dropped or reordered, the end seen only after
// what was queued, and senders released when the writer goes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/runtime/writer_channel.h"

namespace pelk::smb {
namespace {

// Two bytes, n and its complement, so message(1) holds 0x01 and 0xFE and no two values of n give
// equal messages. The cast is needed because n ^ 0xFF is an int, which braces would not narrow to
// a byte.
WireMessage message(uint8_t n) { return WireMessage{n, static_cast<uint8_t>(n ^ 0xFF)}; }

struct Runtime {
  asio::io_context io;
  // Runs whatever is ready and returns without blocking, so a coroutine still waiting on the
  // channel simply stays suspended. restart comes first because an io_context that has run out of
  // work is stopped, and a stopped one would run nothing on the next poll.
  void settle() {
    io.restart();
    io.poll();
  }
};

// Receives one message (or the end) into `out`.
asio::awaitable<void> receive_one(WriterReceiver& rx, std::optional<std::optional<WireMessage>>& out) {
  // The outer optional tells whether the receive has finished, the inner one what it gave: empty
  // outside means still waiting, set outside but empty inside means the end of the channel.
  out = co_await rx.receive();
}

TEST(WriterChannel, SendersWaitAtSixtyFourAndNothingIsDroppedOrReordered) {
  Runtime rt;
  auto [tx, rx] = WriterChannel::make();
  // Two more than the capacity of 64, so that sends 64 and 65, counted from 0, have to wait.
  std::vector<bool> sent(66, false);
  for (uint8_t i = 0; i < 66; ++i) {
    // i is captured by value because the coroutine first runs in settle, after the loop has ended.
    asio::co_spawn(rt.io, [&, i, tx = tx]() -> asio::awaitable<void> { sent[i] = co_await tx.send(message(i)); },
                   asio::detached);
  }
  rt.settle();
  EXPECT_EQ(rx.queued(), kWriterChannelCapacity);
  EXPECT_FALSE(sent[64] || sent[65]) << "the 65th and 66th sends wait for room";
  // An offer never waits, so a full channel shows at once in its status.
  EXPECT_EQ(tx.offer(message(99)).status, OfferOutcome::Status::Full);

  std::vector<WireMessage> got;
  for (int i = 0; i < 66; ++i) {
    std::optional<std::optional<WireMessage>> one;
    asio::co_spawn(rt.io, receive_one(rx, one), asio::detached);
    // One settle runs the receive and any waiting sender that its room lets in.
    rt.settle();
    ASSERT_TRUE(one && *one) << i;
    got.push_back(std::move(**one));
  }
  for (uint8_t i = 0; i < 66; ++i) EXPECT_EQ(got[i], message(i)) << int(i);
  // Checked after the drain, since the two waiting sends can complete only once a receive has made
  // room.
  for (uint8_t i = 0; i < 66; ++i) EXPECT_TRUE(sent[i]) << int(i);
}

TEST(WriterChannel, TheLastOwningSenderGoneEndsTheChannelAfterWhatIsQueued) {
  Runtime rt;
  auto [tx, rx] = WriterChannel::make();
  // The weak sender does not count as an owner, so it alone cannot keep the channel open.
  WeakWriterSender weak = tx.downgrade();
  {
    // A second owning sender that goes at the end of this block. The channel must stay open after
    // it, because tx still owns it, which the next offer proves.
    auto copy = *weak.upgrade();
    EXPECT_EQ(copy.offer(message(1)).status, OfferOutcome::Status::Sent);
  }
  EXPECT_EQ(tx.offer(message(2)).status, OfferOutcome::Status::Sent);
  { auto gone = std::move(tx); }
  EXPECT_FALSE(weak.upgrade()) << "a non-owning sender cannot revive a finished channel";

  std::vector<std::optional<WireMessage>> got;
  // Two receives take the queued messages and the third gets the end, so nothing queued is lost
  // when the last sender goes.
  for (int i = 0; i < 3; ++i) {
    std::optional<std::optional<WireMessage>> one;
    asio::co_spawn(rt.io, receive_one(rx, one), asio::detached);
    rt.settle();
    ASSERT_TRUE(one);
    got.push_back(*one);
  }
  EXPECT_EQ(got, (std::vector<std::optional<WireMessage>>{message(1), message(2), std::nullopt}));
}

TEST(WriterChannel, AReceiverWaitingOnAnEmptyChannelHearsTheEnd) {
  Runtime rt;
  auto [tx, rx] = WriterChannel::make();
  std::optional<std::optional<WireMessage>> one;
  asio::co_spawn(rt.io, receive_one(rx, one), asio::detached);
  rt.settle();
  // Still empty on the outside: the receive is suspended and has not reported an end.
  EXPECT_FALSE(one);
  { auto gone = std::move(tx); }
  // The waiting coroutine resumes only when the context is polled again.
  rt.settle();
  ASSERT_TRUE(one);
  EXPECT_FALSE(*one);
}

TEST(WriterChannel, TheReceiverGoneReleasesWaitingSendersAndRefusesTheRest) {
  Runtime rt;
  auto [tx, rx_made] = WriterChannel::make();
  // Held through a pointer so that reset can destroy the receiver in the middle of the test, while
  // tx lives on.
  auto rx = std::make_unique<WriterReceiver>(std::move(rx_made));
  for (uint8_t i = 0; i < kWriterChannelCapacity; ++i) ASSERT_EQ(tx.offer(message(i)).status, OfferOutcome::Status::Sent);
  std::optional<bool> waiting_send;
  // The channel already holds 64 messages, so this send suspends.
  asio::co_spawn(rt.io, [&, tx = tx]() -> asio::awaitable<void> { waiting_send = co_await tx.send(message(200)); },
                 asio::detached);
  rt.settle();
  EXPECT_FALSE(waiting_send);

  rx.reset();
  rt.settle();
  ASSERT_TRUE(waiting_send);
  // The released send reports false: its message was not taken.
  EXPECT_FALSE(*waiting_send);
  EXPECT_FALSE(tx.is_open());
  auto refused = tx.offer(message(7));
  EXPECT_EQ(refused.status, OfferOutcome::Status::Closed);
  EXPECT_EQ(refused.returned, message(7)) << "a refused offer hands its bytes back";
  std::optional<bool> late;
  asio::co_spawn(rt.io, [&, tx = tx]() -> asio::awaitable<void> { late = co_await tx.send(message(8)); },
                 asio::detached);
  rt.settle();
  // An empty optional would also fail this comparison, so it shows both that the late send
  // completed without waiting and that it was refused.
  EXPECT_EQ(late, false);
}

TEST(WriterChannel, AnOfferNeverOvertakesAWaitingSender) {
  Runtime rt;
  // With a capacity of 1, message 1 fills the channel and message 2 has to wait behind it.
  auto [tx, rx] = WriterChannel::make(1);
  ASSERT_EQ(tx.offer(message(1)).status, OfferOutcome::Status::Sent);
  asio::co_spawn(rt.io, [tx = tx]() -> asio::awaitable<void> { co_await tx.send(message(2)); }, asio::detached);
  rt.settle();
  std::optional<std::optional<WireMessage>> one;
  asio::co_spawn(rt.io, receive_one(rx, one), asio::detached);
  rt.settle();
  ASSERT_EQ(*one, message(1));
  // The room that opened went to the waiting sender.
  auto offered = tx.offer(message(3));
  EXPECT_EQ(offered.status, OfferOutcome::Status::Full);
  EXPECT_EQ(offered.returned, message(3));
  // Cleared so that the message from the first receive cannot pass for the result of the second.
  one.reset();
  asio::co_spawn(rt.io, receive_one(rx, one), asio::detached);
  rt.settle();
  EXPECT_EQ(*one, message(2));
}

// Many senders on a pool of threads against one slow receiver: every message arrives once, and each
// sender's messages arrive in the order it sent them.
TEST(WriterChannelConcurrency, EveryMessageArrivesOnceInEachSendersOrder) {
  constexpr int kSenders = 8;
  constexpr int kEach = 500;
  asio::thread_pool pool(4);
  auto [tx, rx] = WriterChannel::make();
  // The sequence number expected next from each sender. These plain variables need no lock: only
  // the receiving coroutine changes them, and the test reads them after join.
  std::vector<int> next(kSenders, 0);
  bool in_order = true;
  int received = 0;
  bool ended = false;
  asio::co_spawn(pool, [&, rx = std::move(rx)]() mutable -> asio::awaitable<void> {
    while (auto m = co_await rx.receive()) {
      const auto bytes = m->first();
      int sender = bytes[0];
      // The low byte comes first: 300 is sent as 0x2C, 0x01 and read back as 44 | 256.
      int seq = bytes[1] | (bytes[2] << 8);
      // A lost, repeated or reordered message makes seq differ from the expected number, which
      // moves on in either case.
      if (seq != next[sender]++) in_order = false;
      ++received;
      // Requeues the receiver after every 64 messages, so the pool can run other work while the
      // senders fill the channel.
      if (received % 64 == 0) co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    }
    ended = true;
  }, asio::detached);
  for (int s = 0; s < kSenders; ++s) {
    asio::co_spawn(pool, [s, tx = tx]() -> asio::awaitable<void> {
      for (int i = 0; i < kEach; ++i) {
        WireMessage m{static_cast<uint8_t>(s), static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8)};
        // Offers where there is room, waiting sends where there is not: both paths keep the order.
        if (i % 3 == 0) {
          auto offered = tx.offer(std::move(m));
          if (offered.status == OfferOutcome::Status::Sent) continue;
          // The offer took m by move, so the refused bytes must be taken back before the waiting
          // send can use them.
          m = std::move(offered.returned);
        }
        co_await tx.send(std::move(m));
      }
    }, asio::detached);
  }
  { auto last = std::move(tx); }
  // The receiver's loop ends only when the last owning sender has gone, so the test's own tx is
  // dropped before waiting for the pool.
  pool.join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(received, kSenders * kEach);
}

}  // namespace
}  // namespace pelk::smb

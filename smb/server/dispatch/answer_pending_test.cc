// answer_pending_while over a chain that lands a save on the test's clock, with a writer channel
// of one message the test keeps full or empties: when the interim goes out, and when the reader
// hears that the request left its lane.
#include "smb/server/dispatch/answer_pending.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include "smb/server/dispatch/message_fields.h"
#include "smb/server/handlers/committing.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/server_state.h"
#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using namespace std::chrono_literals;
using pelk::testing::eventually;

constexpr uint64_t kTaskId = 42;

Smb2Header close_header() {
  Smb2Header h;
  h.command = Command::Close;
  h.message_id = 9;
  h.credits = 2;
  h.form = SyncForm{0, 1};
  return h;
}

// One connection whose writer channel holds one message, on a runtime thread of its own.
class PendingRig {
  // First, so that it goes last: the detach channel the connection keeps must go before it.
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{io_.get_executor()};

 public:
  PendingRig() {
    auto [tx, rx] = WriterChannel::make(1);
    conn->writer.set(tx.downgrade());
    tx_.emplace(std::move(tx));
    rx_.emplace(std::move(rx));
    detach_ = make_detach_channel(io_.get_executor());
    conn->detach_tx.set(DetachSender(detach_));
    thread_ = std::thread([this] { io_.run(); });
  }
  ~PendingRig() {
    work_.reset();
    io_.stop();
    thread_.join();
  }

  // Runs a CLOSE chain that marks its request committing at once and ends at `ends` on the clock.
  std::future<std::optional<uint64_t>> run(std::optional<uint64_t> earlier_async_id, std::chrono::milliseconds ends) {
    auto done = std::make_shared<std::promise<std::optional<uint64_t>>>();
    auto result = done->get_future();
    asio::co_spawn(
        asio::make_strand(io_),
        [this, earlier_async_id, ends, done]() -> asio::awaitable<void> {
          RequestContext ctx{conn, state};
          const PendingAnswers how{clock, kTaskId};
          auto answered = co_await answer_pending_while(ctx, how, close_header(), earlier_async_id,
                                                        [&]() -> asio::awaitable<void> {
                                                          committing(ctx);
                                                          co_await wait_until(*clock, clock->kStart + nanos(ends));
                                                        });
          done->set_value(answered);
        },
        asio::detached);
    return result;
  }

  bool fill() { return tx_->offer(WireMessage{0xEE}).status == OfferOutcome::Status::Sent; }
  size_t queued() const { return rx_->queued(); }
  // The next message in the writer channel; none (and a failure) when nothing comes within a
  // bound no machine reaches.
  WireMessage take() {
    auto got = std::make_shared<std::promise<WireMessage>>();
    auto message = got->get_future();
    asio::co_spawn(
        io_,
        [this, got]() -> asio::awaitable<void> { got->set_value((co_await rx_->receive()).value_or(WireMessage{})); },
        asio::detached);
    if (message.wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << "nothing reached the writer";
      return {};
    }
    return message.get();
  }
  // The task ids the reader has been told of so far.
  std::vector<uint64_t> reported() {
    std::vector<uint64_t> ids;
    while (detach_->try_receive([&](std::error_code, uint64_t id) { ids.push_back(id); })) {
    }
    return ids;
  }
  void at(std::chrono::milliseconds t) {
    ASSERT_TRUE(clock->await_alarm(t)) << t.count() << " ms";
    clock->advance_to(t);
  }

  std::shared_ptr<testing::ManualTimerClock> clock = testing::ManualTimerClock::make();
  std::shared_ptr<ServerState> state = ServerState::make(ServerConfig{"TEST", {}, {}, 1 << 20, 1 << 20}, {}, {});
  std::shared_ptr<Connection> conn = Connection::make({}, 1 << 20, 1 << 20);

 private:
  static int64_t nanos(std::chrono::milliseconds d) { return std::chrono::nanoseconds(d).count(); }

  std::optional<WriterSender> tx_;
  std::optional<WriterReceiver> rx_;
  std::shared_ptr<DetachChannel> detach_;
  std::thread thread_;
};

TEST(AnswerPending, AFullChannelDelaysTheInterimIn50msStepsAndTheCommitWaitsForIt) {
  testing::LogCapture log;
  PendingRig h;
  ASSERT_TRUE(h.fill());
  auto answered = h.run(std::nullopt, 20s);
  h.at(250ms);
  h.at(300ms);
  ASSERT_TRUE(h.clock->await_alarm(350ms)) << "offered again 50 ms on";
  EXPECT_EQ(h.queued(), 1u) << "only the message that fills the channel";
  EXPECT_TRUE(h.reported().empty()) << "committing, but not yet answered pending";
  EXPECT_EQ(h.take(), WireMessage{0xEE});
  h.at(350ms);

  const Bytes interim = h.take().flatten();
  ASSERT_GE(interim.size(), kHeaderSize);
  EXPECT_EQ(le32(interim.data() + kStatus), STATUS_PENDING);
  EXPECT_EQ(le64(interim.data() + kMessageId), 9u);
  EXPECT_EQ(le16(interim.data() + kCredits), 2u);
  const uint64_t async_id = le64(interim.data() + kAsyncId);
  ASSERT_TRUE(eventually([&] { return log.count("committing; left the lane") == 1; }));
  EXPECT_EQ(h.reported(), std::vector<uint64_t>{kTaskId});
  EXPECT_EQ(log.count("WARN still running after 350ms; answered STATUS_PENDING cmd=Close mid=9 async_id=" +
                      std::to_string(async_id)),
            1u);

  // The repeats keep their 15 s beat from 0.25 s, however late the first went out.
  h.at(15'250ms);
  EXPECT_EQ(h.take(), interim) << "the same interim again";
  h.at(20s);
  EXPECT_EQ(answered.get(), async_id);
  EXPECT_TRUE(h.reported().empty()) << "reported once";
}

TEST(AnswerPending, AFrameAnsweredPendingBeforeIsReportedAtOnceAndAnsweredAgainOnlyAfter15s) {
  testing::LogCapture log;
  PendingRig h;
  auto answered = h.run(7, 20s);
  ASSERT_TRUE(eventually([&] { return h.reported() == std::vector<uint64_t>{kTaskId}; }));
  ASSERT_TRUE(h.clock->await_alarm(15s));
  EXPECT_EQ(h.clock->alarms(), (std::vector<std::chrono::nanoseconds>{15s, 20s})) << "no interim due at 250 ms";
  EXPECT_EQ(h.queued(), 0u);
  h.at(15s);
  const Bytes interim = h.take().flatten();
  ASSERT_GE(interim.size(), kHeaderSize);
  EXPECT_EQ(le64(interim.data() + kAsyncId), 7u);
  h.at(20s);
  EXPECT_EQ(answered.get(), 7u);
  EXPECT_EQ(log.count("still running after"), 0u);
}

}  // namespace
}  // namespace pelk::smb

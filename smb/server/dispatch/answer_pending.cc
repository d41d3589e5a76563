#include "smb/server/dispatch/answer_pending.h"

#include <mutex>
#include <string>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "platform/text.h"
#include "smb/server/dispatch/dispatch.h"

namespace pelk::smb {
namespace {

int64_t nanos(std::chrono::milliseconds d) { return std::chrono::nanoseconds(d).count(); }

using WakeChannel = asio::experimental::concurrent_channel<void(std::error_code, bool)>;

// What the chain and the waits beside it share. `answered` and `done` change under `mu`, and an
// interim is offered only under it, so that once the chain has ended the caller reads a final
// answer: no interim can go out after it decided on a sync response.
struct PendingRun {
  std::mutex mu;
  bool done = false;
  std::optional<uint64_t> answered;  // the AsyncId of an interim the client has
  std::shared_ptr<WakeChannel> wake;
  // Any number of wakes before the waits look again count as one.
  void wake_up() { wake->try_send(std::error_code{}, true); }
};

class InterimAnswers {
 public:
  InterimAnswers(RequestContext& ctx, const PendingAnswers& how, const Smb2Header& first,
                 std::shared_ptr<PendingRun> run, std::shared_ptr<Committing> record)
      : conn_(ctx.conn),
        timers_(how.timers),
        task_id_(how.task_id),
        first_(first),
        run_(std::move(run)),
        record_(std::move(record)) {}

  asio::awaitable<void> serve(std::optional<uint64_t> earlier_async_id) {
    auto ex = co_await asio::this_coro::executor;
    const int64_t started = timers_->now();
    uint64_t async_id = 0;
    std::optional<WireMessage> waiting;
    if (earlier_async_id) {
      async_id = *earlier_async_id;
      std::lock_guard lock(run_->mu);
      run_->answered = async_id;
    } else {
      auto first_due = timers_->alarm(ex, started + nanos(kFirstInterimAfter), [run = run_] { run->wake_up(); });
      while (timers_->now() < started + nanos(kFirstInterimAfter)) {
        if (finished()) co_return;
        co_await next_wake();
      }
      if (finished()) co_return;
      async_id = conn_->take_async_id();
      waiting = co_await interim_bytes(*conn_, first_, async_id);
    }
    const Bytes repeat = co_await interim_bytes(*conn_, first_, async_id);
    int64_t next_tick = timers_->now() + nanos(kInterimAgainAfter);
    std::unique_ptr<Alarm> tick;
    bool reported = false;
    while (true) {
      if (waiting && !offer_now(waiting, async_id, started)) break;
      if (!reported && answered() && record_->marked()) {
        report_commit(async_id);
        reported = true;
      }
      if (!tick) tick = timers_->alarm(ex, next_tick, [run = run_] { run->wake_up(); });
      std::unique_ptr<Alarm> retry;
      if (waiting) retry = timers_->alarm(ex, timers_->now() + nanos(kOfferAgainAfter), [run = run_] { run->wake_up(); });
      co_await next_wake();
      if (finished()) break;
      if (timers_->now() >= next_tick) {
        waiting = repeat;
        next_tick += nanos(kInterimAgainAfter);
        tick.reset();
      }
    }
  }

 private:
  bool finished() {
    std::lock_guard lock(run_->mu);
    return run_->done;
  }
  bool answered() {
    std::lock_guard lock(run_->mu);
    return run_->answered.has_value();
  }

  asio::awaitable<void> next_wake() {
    std::error_code ec;
    co_await run_->wake->async_receive(asio::redirect_error(asio::use_awaitable, ec));
  }

  // Offers the waiting interim unless the chain has ended; false once it has. The bytes stay
  // waiting only while the channel is full.
  bool offer_now(std::optional<WireMessage>& waiting, uint64_t async_id, int64_t started) {
    std::lock_guard lock(run_->mu);
    if (run_->done) return false;
    OfferOutcome offered = offer(*conn_, std::move(*waiting));
    waiting.reset();
    switch (offered.status) {
      case OfferOutcome::Status::Sent:
        if (!run_->answered) {
          run_->answered = async_id;
          log_warn(conn_->log,
                   fmt::format("still running after {}; answered STATUS_PENDING", platform::duration_text(std::chrono::nanoseconds(timers_->now() - started))),
                   {field("cmd", command_name(first_.command)), field("mid", first_.message_id), field("async_id", async_id)});
        }
        break;
      case OfferOutcome::Status::Full:
        waiting = std::move(offered.returned);
        break;
      case OfferOutcome::Status::Closed:
        break;
    }
    return true;
  }

  void report_commit(uint64_t async_id) {
    if (task_id_ != 0) {
      if (const DetachSender* detach = conn_->detach_tx.get()) detach->send(task_id_);
    }
    log_debug(conn_->log, "committing; left the lane",
              {field("cmd", command_name(first_.command)), field("mid", first_.message_id), field("async_id", async_id)});
  }

  std::shared_ptr<Connection> conn_;
  std::shared_ptr<TimerClock> timers_;
  uint64_t task_id_;
  Smb2Header first_;
  std::shared_ptr<PendingRun> run_;
  std::shared_ptr<Committing> record_;
};

}  // namespace

OfferOutcome offer(const Connection& conn, WireMessage message) {
  const WeakWriterSender* weak = conn.writer.get();
  std::optional<WriterSender> writer = weak ? weak->upgrade() : std::nullopt;
  if (!writer) return OfferOutcome{OfferOutcome::Status::Closed, std::move(message)};
  return writer->offer(std::move(message));
}

asio::awaitable<std::optional<uint64_t>> answer_pending_while(RequestContext& ctx, const PendingAnswers& how,
                                                              const Smb2Header& first,
                                                              std::optional<uint64_t> earlier_async_id,
                                                              std::function<asio::awaitable<void>()> chain) {
  auto ex = co_await asio::this_coro::executor;
  auto run = std::make_shared<PendingRun>();
  run->wake = std::make_shared<WakeChannel>(ex, 1);
  auto record = std::make_shared<Committing>([run] { run->wake_up(); });
  // The waits run beside the chain and own what they use, so they may outlive this frame by a
  // wake-up; they end at the first wake after the chain.
  auto answers = std::make_shared<InterimAnswers>(ctx, how, first, run, record);
  asio::co_spawn(
      ex, [answers, earlier_async_id]() -> asio::awaitable<void> { co_await answers->serve(earlier_async_id); },
      asio::detached);

  // Whatever way the chain ends (an abort included), the waits are told.
  struct EndOfChain {
    RequestContext& ctx;
    PendingRun& run;
    std::optional<uint64_t> finish() {
      std::lock_guard lock(run.mu);
      run.done = true;
      return run.answered;
    }
    ~EndOfChain() {
      ctx.committing.reset();
      finish();
      run.wake_up();
    }
  } end{ctx, *run};
  ctx.committing = record;
  co_await chain();
  co_return end.finish();
}

}  // namespace pelk::smb

// The pre-staging task. It runs on a strand of its own, so that abort() can hand the cancellation
// to it there: the cancellation signal, the finished mark and the coroutine only change
// on that strand. The task and every handle share one record, so neither dangles when the other
// goes first; the task keeps running when the last handle is dropped.
#include "smb/adapter/staging/pre_stage.h"

#include <atomic>
#include <exception>
#include <optional>
#include <utility>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/server/runtime/watch.h"

namespace pelk::smb::adapter {
namespace {

// What one offer came to: ok with the staged end, or not ok.
struct Offered {
  bool ok = false;
  uint64_t end = 0;
};

class PreStagingTask final : public PreStaging, public std::enable_shared_from_this<PreStagingTask> {
 public:
  PreStagingTask(asio::any_io_executor runtime, std::string scratch_path, std::shared_ptr<Daemon> link,
                 SharedStager stager)
      : strand_(asio::make_strand(std::move(runtime))),
        scratch_path_(std::move(scratch_path)),
        link_(std::move(link)),
        stager_(std::move(stager)) {}

  void start(Stager::Range first) {
    asio::co_spawn(strand_, run(shared_from_this(), first),
                   asio::bind_cancellation_slot(signal_.slot(), [self = shared_from_this()](std::exception_ptr) {
                     // On the strand: an abort that comes later finds the task finished and emits
                     // nothing into a slot whose coroutine is gone.
                     self->signal_.slot().clear();
                     self->finished_.store(true);
                     self->ended_.send(true);
                   }));
  }

  void abort() override {
    aborted_.store(true);
    asio::post(strand_, [self = shared_from_this()] {
      if (!self->finished_.load()) self->signal_.emit(asio::cancellation_type::terminal);
    });
  }

  bool finished() const override { return finished_.load(); }

  asio::awaitable<void> ended() override {
    WatchReceiver<bool> ended = ended_.subscribe();
    while (!ended.get()) {
      if (!co_await ended.changed()) co_return;
    }
  }

 private:
  // Offers each range in turn until the Stager gives no next one. A cancelled request throws out
  // of its co_await; the range then stays in flight, so its prefix is never reused.
  static asio::awaitable<void> run(std::shared_ptr<PreStagingTask> self, Stager::Range range) {
    for (;;) {
      if (self->aborted_.load()) co_return;
      uint64_t session = 0;
      bool closing = false;
      {
        auto stager = self->stager_->lock();
        session = stager->session;
        closing = stager->closing;
      }
      const Offered offered = co_await self->offer(session, range, closing);
      std::optional<Stager::Range> next;
      {
        auto stager = self->stager_->lock();
        stager->landed(offered.ok, offered.end);
        next = stager->next_range();
      }
      if (!next) co_return;
      range = *next;
    }
  }

  // One stage, and when it fails, the question of where the session stands (a stage of an empty
  // range), whose answer then counts as the stage's result.
  asio::awaitable<Offered> offer(uint64_t session, Stager::Range range, bool closing) {
    std::atomic<bool> reached{false};
    auto staged = co_await link_->stage(session, range.from, range.to, scratch_path_, closing, reached);
    if (staged) co_return Offered{true, *staged};
    const std::string failure = error_text(staged.error());
    std::atomic<bool> asked{false};
    auto polled = co_await link_->stage(session, range.from, range.from, scratch_path_, closing, asked);
    if (polled) {
      log_line(fmt::format("pelkos-smb: a stage of {} from byte {} did not come back ({}); the daemon has it staged "
                           "to byte {}",
                           scratch_path_, range.from, failure, *polled));
      co_return Offered{true, *polled};
    }
    log_line(fmt::format("pelkos-smb: pre-staging {} stopped at byte {}: {}, and asking where it stands failed too "
                         "({}); it commits whole on CLOSE",
                         scratch_path_, range.from, failure, error_text(polled.error())));
    co_return Offered{false, 0};
  }

  asio::strand<asio::any_io_executor> strand_;
  const std::string scratch_path_;
  const std::shared_ptr<Daemon> link_;
  const SharedStager stager_;
  asio::cancellation_signal signal_;  // on the strand only
  std::atomic<bool> aborted_{false};
  std::atomic<bool> finished_{false};
  // Set once when the task ends; ended() waits for it.
  WatchSender<bool> ended_{false};
};

}  // namespace

std::shared_ptr<PreStaging> maybe_stage(asio::any_io_executor runtime, std::string scratch_path,
                                        std::shared_ptr<Daemon> link, SharedStager stager, Stager::Range first) {
  auto task = std::make_shared<PreStagingTask>(std::move(runtime), std::move(scratch_path), std::move(link),
                                               std::move(stager));
  task->start(first);
  return task;
}

}  // namespace pelk::smb::adapter

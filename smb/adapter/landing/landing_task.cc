#include "smb/adapter/landing/landing_task.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include <asio/experimental/awaitable_operators.hpp>
#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/board/board_row.h"
#include "smb/adapter/landing/land.h"
#include "smb/adapter/landing/registry.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "smb/adapter/scratch/make_safe.h"

namespace pelk::smb::adapter {
namespace {

using namespace asio::experimental::awaitable_operators;

// The landing's promise to tell its end. The task's frame holds it from the moment the task is
// made, so a frame destroyed before the end (a runtime that went, a task never run) still tells
// every waiter that the landing ended without a version.
class EndOwed {
 public:
  explicit EndOwed(std::shared_ptr<Landing> landing) : landing_(std::move(landing)) {}
  EndOwed(EndOwed&& other) noexcept : landing_(std::move(other.landing_)) {}
  EndOwed& operator=(EndOwed&&) = delete;
  ~EndOwed() {
    if (landing_) landing_->finish(LandingOutcome::ended());
  }

  void tell(LandingOutcome outcome) {
    landing_->finish(outcome);
    landing_.reset();
  }

 private:
  std::shared_ptr<Landing> landing_;
};

// Until the delay has passed on the clock or the landing's wake-up comes, whichever is first.
asio::awaitable<void> retry_wait(Landing& landing, TimerClock& clock, std::chrono::seconds delay) {
  const int64_t now = clock.now();
  const int64_t by = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  const int64_t at = by > INT64_MAX - now ? INT64_MAX : now + by;
  co_await (landing.wake().wait() || wait_until(clock, at));
}

// Rewrites the copy's intent under its commit lock, without the staging session: with the
// "unknown" line exactly while the outcome-unknown flag is set.
asio::awaitable<SmbResult<void>> rewrite_intent(Scratch& scratch) {
  auto held = co_await scratch.commit_lock.lock();
  co_return make_safe(scratch, false);
}

asio::awaitable<void> run(SaveParts parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark,
                          std::shared_ptr<Landing> landing, EndOwed end) {
  Daemon& link = *parts.link;
  Board* board = parts.board.get();
  const std::string& share = link.share_name();
  const std::string& name = scratch->name();
  const uint64_t id = scratch->file_id.load(std::memory_order_acquire);

  std::chrono::seconds delay = kFirstRetry;
  bool was_waiting = false;
  bool asking_again = false;
  bool keep_aside = false;
  std::optional<uint64_t> outcome;
  std::string reason;

  // A stopped landing gives its save up: nothing is owed any more, unless an answer is unknown.
  auto give_up_when_stopped = [&] {
    if (landing->stopping() && !scratch->outcome_unknown.load()) scratch->set_dirty(false);
  };

  for (;;) {
    if (landing->stopping()) {
      give_up_when_stopped();
      break;
    }
    if (was_waiting) {
      was_waiting = false;
      if (board) board->mark(share, id, RowState::Finishing, "");
    }

    LandAnswer answer = co_await land(link, *scratch, *landing, asking_again);
    if (answer) {
      outcome = *answer;
      if (!outcome) give_up_when_stopped();
      break;
    }
    const SmbError failure = std::move(answer).error();

    if (scratch->outcome_unknown.load()) {
      // The answer was lost: record the save as unsettled, then ask again at the same base.
      if (board) board->mark(share, id, RowState::Unsure, kAnswerLost);
      if (auto marked = co_await rewrite_intent(*scratch); !marked) {
        log_line(fmt::format("pelkos-smb: could NOT record that the save of {} is unsettled ({}); a run that ends "
                             "before it settles lands it as an ordinary save, which can keep a second copy beside it",
                             name, error_text(marked.error())));
      }
      scratch->outcome_unknown.store(false);
      asking_again = true;
      reason = fmt::format("whether it landed is UNKNOWN ({}); its copy is safe on this Mac and the drive is asked "
                           "again, at the version it started from, so it cannot land twice",
                           error_text(failure));
    } else if (asking_again) {
      auto item = co_await link.metadata(id);
      if (item) {
        log_line(fmt::format("pelkos-smb: the save of {} whose answer was lost was refused when asked again ({}; the "
                             "drive holds {} bytes at version {}); asked again as an ordinary save: if the drive "
                             "already holds these bytes it is answered as landed, otherwise it is kept beside the file "
                             "as a conflict copy",
                             name, error_text(failure), item->size, item->version));
        asking_again = false;
        if (auto cleared = co_await rewrite_intent(*scratch); !cleared) {
          log_line(fmt::format("pelkos-smb: could not clear the unsettled mark beside {} ({})", scratch->path(),
                               error_text(cleared.error())));
        }
        continue;
      }
      if (item.error().io_detail<NoItem>() && !landing->stopping()) {
        log_line(fmt::format("pelkos-smb: the save of {} whose answer was lost was refused when asked again ({}), and "
                             "the drive has no file {} at all ({})",
                             name, error_text(failure), id, error_text(item.error())));
        keep_aside = true;
        break;
      }
      reason = fmt::format("whether it landed is still UNKNOWN: asked again ({}), and could not ask the drive ({})",
                           error_text(failure), error_text(item.error()));
    } else {
      if (!landing->stopping()) {
        auto item = co_await link.metadata(id);
        if (!item && item.error().io_detail<NoItem>()) {
          log_line(fmt::format("pelkos-smb: the save of {} was refused ({}), and the drive has no file {} at all ({})",
                               name, error_text(failure), id, error_text(item.error())));
          keep_aside = true;
          break;
        }
      }
      was_waiting = true;
      if (board) board->waits(share, id, failure);
      reason = fmt::format("it has not landed on the drive ({})", error_text(failure));
    }

    log_line(fmt::format("pelkos-smb: the save of {}: {}; its bytes are safe on this Mac at {} and it is tried again "
                         "in {} s",
                         name, reason, scratch->path(), delay.count()));
    co_await retry_wait(*landing, link.clock(), delay);
    delay = std::min(delay * 2, std::chrono::seconds(kLongestRetry));
  }

  // The end. Whatever this landing held of the save before it goes first; a version it landed at
  // is said before the next save of the file is looked for (Landing::mark_landed).
  landing->let_go_of_earlier();
  if (outcome) landing->mark_landed(*outcome);
  std::optional<std::string> kept_path;
  if (keep_aside) {
    auto kept = keep_for_person(*scratch);
    if (kept) {
      kept_path = std::move(kept).value();
      scratch->set_dirty(false);
    } else {
      log_line(fmt::format("pelkos-smb: could NOT move the save of {} aside ({}); it is left at {} with its intent, "
                           "and the next start asks again",
                           name, kept.error().text, scratch->path()));
    }
  }
  // A save that landed while the next save of the file waits for it keeps its copy and intent for
  // that one, which lets go of them once its own intent names the version this one made: until
  // then a run that ends would resume the next save against the version it was opened at, and
  // the daemon would keep it beside the file as a conflict copy.
  const std::shared_ptr<Landing> next = outcome ? next_landing(link, id, landing) : nullptr;
  if ((!keep_aside || kept_path) && !next && scratch->intent_written.exchange(false)) {
    (void)::unlink(intent_path(scratch->path()).c_str());
  }
  const std::optional<uint64_t> pending = deregister_landing(link, id, landing);
  if (board && !scratch->outcome_unknown.load()) {
    board->drop_row(share, id);
    if (kept_path) board->kept(share, id, name, landing->size(), *kept_path, RowState::Kept);
  }
  if (outcome && pending) {
    if (auto set = co_await link.set_mtime(id, *pending); !set) {
      log_line(fmt::format("pelkos-smb: {} landed but NOT the content time a client set after it closed ({}); it is "
                           "stamped with when this Mac installed it",
                           name, error_text(set.error())));
    }
  }
  if (next) next->hold_earlier(std::shared_ptr<Scratch>(std::move(scratch)));
  end.tell(outcome ? LandingOutcome::landed(*outcome) : LandingOutcome::ended());
  scratch.reset();
  mark.reset();
}

}  // namespace

asio::awaitable<void> landing_task(SaveParts parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark,
                                   std::shared_ptr<Landing> landing) {
  EndOwed end(landing);
  return run(std::move(parts), std::move(scratch), std::move(mark), std::move(landing), std::move(end));
}

}  // namespace pelk::smb::adapter

/*
 * Takes a CLOSE's copy and open mark into a detached task that waits for a change of the tree-gone
 * counter or for the hold to run out. A change drops the copy unlanded; otherwise the copy is made
 * safe under its commit lock and passed to a landing, or dropped with a line if that fails. The
 * task owns the copy and the mark throughout, so the CLOSE must not touch them once they are
 * handed over.
 */
#include "smb/adapter/landing/eject_hold.h"

#include <utility>
#include <variant>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/strand.hpp>
#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/make_safe.h"

namespace pelk::smb::adapter {
namespace {

using namespace asio::experimental::awaitable_operators;

constexpr std::string_view kEjected = "its volume was ejected before it was finished";

// Whether the counter changed within the hold; a deadline the clock cannot hold means no deadline.
asio::awaitable<bool> tree_went(TimerClock& clock, WatchReceiver<uint64_t>& subscription) {
  const int64_t now = clock.now();
  const int64_t hold = std::chrono::duration_cast<std::chrono::nanoseconds>(kEjectHold).count();
  // Tested by subtraction because now + hold would overflow a signed 64-bit value here; the wait
  // then ends only with the subscription.
  if (now > INT64_MAX - hold) co_return co_await subscription.changed();
  auto raced = co_await (subscription.changed() || wait_until(clock, now + hold));
  // Index 0 is the counter's side of the race. It is checked first because std::get<0> throws when
  // the timer won, and a changed() that ended with false does not count as a tree gone.
  co_return raced.index() == 0 && std::get<0>(raced);
}

// The lock is released when this coroutine ends, before the landing starts, since each landing
// attempt takes the same lock.
asio::awaitable<SmbResult<void>> made_safe(Scratch& scratch) {
  auto held = co_await scratch.commit_lock.lock();
  co_return make_safe(scratch, true);
}

}  // namespace

asio::awaitable<void> hold_for_eject(SaveParts parts, std::unique_ptr<Scratch> scratch,
                                     WatchReceiver<uint64_t> subscription, std::optional<OpenMark> mark) {
  if (co_await tree_went(parts.link->clock(), subscription)) {
    mark.reset();
    log_line(fmt::format("pelkos-smb: {} was cut off mid-write ({}): NOT saved; the file stays its last saved version "
                         "and the cut-off bytes are kept in recovery/",
                         scratch->name(), kEjected));
    scratch.reset();
    co_return;
  }
  if (auto safe = co_await made_safe(*scratch); !safe) {
    log_line(fmt::format("pelkos-smb: SAVE NOT SAFE: {} could not be made safe on this Mac after its eject was refused "
                         "({}); it is kept in recovery/",
                         scratch->name(), error_text(safe.error())));
    scratch.reset();
    mark.reset();
    co_return;
  }
  (void)start_landing(parts, std::move(scratch), std::move(mark));
}

void spawn_eject_hold(const SaveParts& parts, std::unique_ptr<Scratch> scratch, WatchReceiver<uint64_t> subscription,
                      std::optional<OpenMark> mark) {
  // On a strand of its own, as a landing is: the hold races the eject's outcome against a timer.
  asio::co_spawn(asio::make_strand(parts.runtime),
                 hold_for_eject(parts, std::move(scratch), std::move(subscription), std::move(mark)), asio::detached);
}

bool hold_close_under_eject_mark(const SaveParts& parts, std::unique_ptr<Scratch>& scratch,
                                 std::optional<OpenMark>& mark, const WallMillis& now) {
  if (!scratch || !scratch->under_eject_mark(now)) return false;
  log_line(fmt::format("pelkos-smb: the CLOSE of {} came under an eject's mark; it is held until the eject's outcome "
                       "is known",
                       scratch->name()));
  // Subscribed before the task is spawned, so a tree that goes before the task first runs still
  // counts.
  WatchReceiver<uint64_t> subscription = parts.link->tree_gone().subscribe();
  std::optional<OpenMark> held_mark = std::move(mark);
  // Moving from an optional leaves it engaged, so it is emptied here for the caller to see that
  // the mark is gone.
  mark.reset();
  spawn_eject_hold(parts, std::move(scratch), std::move(subscription), std::move(held_mark));
  return true;
}

}  // namespace pelk::smb::adapter

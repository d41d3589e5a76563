/*
 * Lets a test stall or fail backend operations before they run. An operation awaits enter, which
 * copies its plan under the script's mutex and then carries it out unlocked, so other threads can
 * go on scripting meanwhile. A Hold in the plan parks each caller on a channel of its own until
 * release closes them.
 */
#include "smb/server/testing/operation_script.h"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace pelk::smb::testing {

void Hold::release() {
  std::vector<std::weak_ptr<Gate>> gates;
  {
    std::lock_guard lock(mu_);
    released_ = true;
    // Taken out under the lock but closed after it, since a resumed pass locks the same mutex to
    // lower waiting_.
    gates.swap(gates_);
  }
  // A closed channel answers its waiting receiver, and any later one, at once.
  for (auto& g : gates) {
    // The waiting coroutine owns its gate; one that has been destroyed leaves an expired pointer,
    // which is skipped.
    if (auto gate = g.lock()) gate->close();
  }
}

size_t Hold::waiting() const {
  std::lock_guard lock(mu_);
  return waiting_;
}

bool Hold::await_waiting(size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mu_);
  return arrived_.wait_for(lock, bound, [&] { return waiting_ >= n; });
}

asio::awaitable<void> Hold::pass() {
  auto gate = std::make_shared<Gate>(co_await asio::this_coro::executor);
  {
    std::lock_guard lock(mu_);
    // Checked under the same lock that registers the gate, so a concurrent release either is seen
    // here or finds the gate in its list; no waiter is left behind.
    if (released_) co_return;
    gates_.push_back(gate);
    ++waiting_;
  }
  arrived_.notify_all();
  asio::error_code closed;
  // The close arrives as an error; redirecting it keeps it from throwing past the decrement below.
  co_await gate->async_receive(asio::redirect_error(asio::use_awaitable, closed));
  std::lock_guard lock(mu_);
  --waiting_;
}

void OperationScript::delay(BackendOp op, std::chrono::milliseconds d) {
  std::lock_guard lock(mu_);
  plans_[op].delay = d;
}

void OperationScript::fail(BackendOp op, SmbError error) {
  std::lock_guard lock(mu_);
  plans_[op].fault = std::move(error);
}

std::shared_ptr<Hold> OperationScript::hold(BackendOp op) {
  auto h = std::make_shared<Hold>();
  std::lock_guard lock(mu_);
  plans_[op].hold = h;
  return h;
}

void OperationScript::use_clock(std::shared_ptr<TimerClock> timers) {
  std::lock_guard lock(mu_);
  timers_ = std::move(timers);
}

void OperationScript::clear(BackendOp op) {
  std::lock_guard lock(mu_);
  plans_.erase(op);
}

asio::awaitable<SmbResult<void>> OperationScript::enter(BackendOp op) {
  Plan plan;
  std::shared_ptr<TimerClock> timers;
  {
    std::lock_guard lock(mu_);
    timers = timers_;
    auto it = plans_.find(op);
    if (it == plans_.end()) co_return SmbResult<void>{};
    // A copy, so a clear or a new fault reaches later calls and not one already under way.
    plan = it->second;
  }
  if (plan.delay) {
    co_await wait_until(*timers, timers->now() + std::chrono::nanoseconds(*plan.delay).count());
  }
  if (plan.hold) co_await plan.hold->pass();
  if (plan.fault) co_return Err(*plan.fault);
  co_return SmbResult<void>{};
}

}  // namespace pelk::smb::testing

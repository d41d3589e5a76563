// first_of: `a || b` of asio's awaitable operators, run on a strand of its own made over the
// caller's executor.
//
// The operator spawns both waits on the caller's executor and, when one of them ends, cancels the
// other from the thread the first ended on. On a multi-threaded executor the loser may be ending on
// another thread at that very moment, clearing the cancellation slot that the winner is emitting
// into, and asio's cancellation signals and slots are not safe across threads. On the strand the
// two never run at once, so the race is sound whatever executor the caller awaits it on.
//
// Thread-safety: what `a` and `b` touch must be safe for them to run one after the other on any
// of the executor's threads; the caller may be on any executor, a strand or not.
#pragma once

#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace pelk::smb {
namespace first_of_detail {
using namespace asio::experimental::awaitable_operators;
template <class A, class B>
using Raced = decltype(std::declval<asio::awaitable<A>>() || std::declval<asio::awaitable<B>>());
template <class A, class B>
Raced<A, B> race(asio::awaitable<A> a, asio::awaitable<B> b) {
  return std::move(a) || std::move(b);
}
}  // namespace first_of_detail

// A variant holding the result of the one that ended first (std::monostate for a void wait).
template <class A, class B>
first_of_detail::Raced<A, B> first_of(asio::awaitable<A> a, asio::awaitable<B> b) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, first_of_detail::race(std::move(a), std::move(b)), asio::use_awaitable);
}

}  // namespace pelk::smb

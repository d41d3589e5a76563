// Result<T, E>: an answer or the error that stands in its place. Failures travel as values up to
// the caller; nothing here throws. Result<void, E> carries only the error.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace pelk {

template <class E>
struct Failure {
  E error;
};

// Err(e) builds the failing side of any Result whose error type E can be made from e.
template <class E>
Failure<std::decay_t<E>> Err(E&& e) {
  return Failure<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Result(Failure<F> f) : v_(std::in_place_index<1>, E(std::move(f.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { assert(!ok()); return std::get<1>(v_); }
  const E& error() const& { assert(!ok()); return std::get<1>(v_); }
  E&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

  // Passes the error on unchanged as another Result's failure.
  Failure<E> failure() && { return Failure<E>{std::move(error())}; }
  Failure<E> failure() const& { return Failure<E>{error()}; }

  T value_or(T other) const& { return ok() ? value() : std::move(other); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  Result(Failure<F> f) : failed_(true), e_(std::move(f.error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok()); }

  E& error() & { assert(!ok()); return e_; }
  const E& error() const& { assert(!ok()); return e_; }
  E&& error() && { assert(!ok()); return std::move(e_); }
  Failure<E> failure() && { return Failure<E>{std::move(e_)}; }
  Failure<E> failure() const& { return Failure<E>{e_}; }

 private:
  bool failed_ = false;
  E e_{};
};

}  // namespace pelk

// PELK_TRY(expr): evaluates a Result-valued expression; on failure returns its error from the
// enclosing function (which must answer a Result with a compatible error type).
#define PELK_TRY(expr)                                  \
  do {                                                  \
    auto pelk_try_r_ = (expr);                          \
    if (!pelk_try_r_.ok()) return std::move(pelk_try_r_).failure(); \
  } while (0)

// PELK_CO_TRY(expr): the same inside a coroutine, which answers with co_return.
#define PELK_CO_TRY(expr)                                  \
  do {                                                     \
    auto pelk_try_r_ = (expr);                             \
    if (!pelk_try_r_.ok()) co_return std::move(pelk_try_r_).failure(); \
  } while (0)

#define PELK_CONCAT_INNER(a, b) a##b
#define PELK_CONCAT(a, b) PELK_CONCAT_INNER(a, b)

// PELK_ASSIGN(lhs, expr): lhs = the value of a Result-valued expression, or return its error.
#define PELK_ASSIGN(lhs, expr) PELK_ASSIGN_IMPL(PELK_CONCAT(pelk_assign_r_, __LINE__), lhs, expr)
#define PELK_ASSIGN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                    \
  if (!tmp.ok()) return std::move(tmp).failure();       \
  lhs = std::move(tmp).value()

// AdoptError: why a convergence pass could not take in other Macs' changes, one case per way it
// fails, each shown by its fixed sentence.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "daemon/core/index/error.h"
#include "platform/result.h"

namespace pelk::adopt {

struct AdoptError {
  // A failure of the drive index, shown by its own text.
  struct Index { index::IndexError error; };
  // A manifest a batch needs could not be fetched.
  struct Fetch { std::string public_id; uint64_t version = 0; std::string reason; };
  // A page does not start right after the cursor.
  struct Gap { uint64_t cursor_seq = 0; uint64_t first_seq = 0; };
  // The feed was restored under another incarnation than this index converged under.
  struct Incarnation { uint64_t index = 0; uint64_t feed = 0; };
  // A heads walk is running (true) or is not (false) when the other was needed.
  struct Walking { bool running = false; };
  struct WalkRefused {};
  struct BadCursor { std::string text; };

  using Case = std::variant<Index, Fetch, Gap, Incarnation, Walking, WalkRefused, BadCursor>;

  Case what;

  AdoptError() = default;
  AdoptError(index::IndexError e) : what(Index{std::move(e)}) {}
  template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&> &&
                                              !std::is_same_v<std::decay_t<C>, AdoptError>>>
  AdoptError(C&& c) : what(std::forward<C>(c)) {}

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }

  // The exact display text.
  std::string display() const;
};

template <class T>
using AdoptResult = Result<T, AdoptError>;

}  // namespace pelk::adopt

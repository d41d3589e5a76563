// The result of one convergence pass: the heads walks it began, what it applied, and why it stopped
// early, if it did.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "daemon/core/fetch/reach/fault.h"
#include "daemon/core/publication/adopt/applied.h"

namespace pelk::adopt {

struct Halt {
  // The source failed (changes or heads).
  struct Feed { reach::Fault fault = reach::Fault::Content; std::string message; };
  // A change's manifest was refused; nothing after it is applied.
  struct Refused { adopt::Refused change; };
  // A manifest a batch needs could not be fetched.
  struct Fetch { std::string text; };
  // A page does not start right after the cursor.
  struct Gap { uint64_t cursor_seq = 0; uint64_t first_seq = 0; };

  std::variant<Feed, Refused, Fetch, Gap> what;

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }
};

struct Synced {
  std::vector<std::string> walks;  // the reason of every heads walk begun in the pass, in order
  Applied applied;                 // totals of the pass
  std::optional<Halt> halt;
  bool walking = false;            // a heads walk is still unfinished when the pass ends
};

}  // namespace pelk::adopt

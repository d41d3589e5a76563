// Why the op in flight for a file is not being sent: the authority fenced it (it is parked until
// the drive's incarnation walk decides what it should expect), or the sender recorded a refusal
// no retry changes. Parked wins over refused.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace pelk::outbox {

struct Waiting {
  struct NotWaiting {
    bool operator==(const NotWaiting&) const = default;
  };
  struct Parked {
    uint64_t incarnation = 0;  // the drive's current incarnation
    bool operator==(const Parked&) const = default;
  };
  struct Refused {
    std::string text;
    bool operator==(const Refused&) const = default;
  };

  std::variant<NotWaiting, Parked, Refused> what;
  bool waiting() const { return !std::holds_alternative<NotWaiting>(what); }
  bool operator==(const Waiting&) const = default;
};

}  // namespace pelk::outbox

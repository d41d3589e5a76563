// What applying the authority's answer to an op did: the op was accepted at a version, lost to
// another Mac's version, parked behind a newer incarnation, dropped because packs it names are
// missing, or left in flight while its packs are still being promoted.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pelk::outbox {

struct Settled {
  struct Accepted {
    uint64_t version = 0;
    bool operator==(const Accepted&) const = default;
  };
  struct Lost {
    uint64_t winner = 0;
    bool operator==(const Lost&) const = default;
  };
  struct Parked {
    uint64_t incarnation = 0;
    bool operator==(const Parked&) const = default;
  };
  struct Missing {
    std::vector<std::string> packs;
    bool operator==(const Missing&) const = default;
  };
  struct Promoting {
    uint64_t promoted = 0;
    uint64_t total = 0;
    bool operator==(const Promoting&) const = default;
  };

  std::variant<Accepted, Lost, Parked, Missing, Promoting> what;
  bool operator==(const Settled&) const = default;
};

}  // namespace pelk::outbox

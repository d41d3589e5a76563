// The advice shown when a save waits for room: what the person can free, in the order to offer it
// (the automatic cache, then items kept offline, then the rest of this device), and each step's words.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pelk::app {

struct PinsOverLimit {
  struct Pin {
    uint64_t id = 0;
    uint64_t bytes = 0;
    std::string path;
    bool operator==(const Pin&) const = default;
  };
  uint64_t missing = 0;
  uint64_t free = 0;
  uint64_t automatic = 0;
  bool stale = false;
  std::vector<Pin> over;
  bool operator==(const PinsOverLimit&) const = default;
};

struct FreeUpSpace {
  struct AutomaticCache {
    uint64_t bytes = 0;
    bool operator==(const AutomaticCache&) const = default;
  };
  struct KeptOffline {
    std::vector<PinsOverLimit::Pin> pins;
    bool operator==(const KeptOffline&) const = default;
  };
  struct RestOfThisMac {
    uint64_t bytes = 0;
    bool operator==(const RestOfThisMac&) const = default;
  };
  using Step = std::variant<AutomaticCache, KeptOffline, RestOfThisMac>;
  struct Wording {
    std::string sentence;
    std::string action;
    bool operator==(const Wording&) const = default;
  };

  std::vector<Step> steps;
  bool operator==(const FreeUpSpace&) const = default;

  static FreeUpSpace make(const PinsOverLimit& figures);
  static Wording wording(const Step& step);
};

// A byte count in decimal units, file-size style: "512 bytes", "3 GB", "1.5 GB", "12.3 MB".
std::string byteCountText(uint64_t bytes);

}  // namespace pelk::app

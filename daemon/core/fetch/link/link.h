// Link: how fast the object store delivers blocks to one drive, smoothed over busy windows of at
// least 250 ms, and the class of the link that caps read-ahead, in-flight bytes and the tail an
// opening takes.
//
// Thread-safety: every member may be called from any thread. The estimator and the record of the
// last announcement have their own mutexes; no call holds both, and none calls out under a lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::link {

// A higher number is a faster class.
enum class LinkClass : uint8_t { Unknown = 0, Metered = 1, Slow = 2, Medium = 3, Fast = 4 };

// "Unknown", "Metered", "Slow", "Medium" or "Fast".
std::string_view class_name(LinkClass c);

// The class an estimate in bytes per second falls in, without hysteresis.
LinkClass classify(double estimate);

// The hysteresis step: the class to move to from `current` at `estimate`, or none to stay.
std::optional<LinkClass> reclassify(LinkClass current, double estimate);

inline constexpr uint64_t kUncapped = UINT64_MAX;

struct Budget {
  uint64_t readahead = kUncapped;
  uint64_t in_flight = kUncapped;
  uint64_t opening_tail = kUncapped;
  bool operator==(const Budget&) const = default;
};

// The caps of a class; the tail cap stays uncapped until the reading has `samples` of at least 4.
Budget budget_for(LinkClass c, uint32_t samples);

class Link {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Link(Clock::time_point now = Clock::now());
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // One completed read of `bytes` at `now`, with `in_flight` runs out and `busy` telling whether
  // requests were still queued. Answers the new class when this report changed it.
  std::optional<LinkClass> landed(uint64_t bytes, uint64_t in_flight, bool busy, Clock::time_point now);

  LinkClass link_class() const;
  // Bytes per second; none before the first accepted sample.
  std::optional<double> goodput() const;
  Budget budget() const;
  uint32_t samples() const;

  // The log line (without the "pelkos-core: " prefix) for `c` at the current estimate, or none
  // when there is no estimate yet or the line would repeat the last one.
  std::optional<std::string> announce(LinkClass c);

 private:
  struct Inner {
    std::optional<double> estimate;
    Clock::time_point window_start;
    Clock::time_point last_landing;
    uint64_t window_bytes = 0;
    uint64_t window_peak = 0;
    bool window_busy = true;
    uint32_t samples = 0;
    LinkClass link_class = LinkClass::Unknown;
  };
  struct Announced {
    LinkClass link_class;
    double estimate;
  };

  mutable std::mutex mu_;  // guards inner_
  Inner inner_;
  std::mutex announce_mu_;  // guards announced_
  std::optional<Announced> announced_;
};

}  // namespace pelk::link

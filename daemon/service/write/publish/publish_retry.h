// The wait before a deferred publication is sent again: the authority's own retry hint when its
// 503 carried one (1-60 s), otherwise 15 s, 30 s, then 60 s, each stretched by up to 1023/8192
// of itself so that Macs deferred together do not come back together.
//
// Thread-safety: publish_retry is pure; jitter draws from a key pair of the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace pelk::service::publish {

struct Retry {
  std::chrono::nanoseconds delay{};
  bool from_server = false;
};

Retry publish_retry(std::string_view text, uint32_t attempts, uint64_t jitter);

// A 64-bit pseudo-random number: SipHash-1-3 of the empty message under a per-thread key pair
// drawn once from the system's random source, whose first half grows by one after every draw.
uint64_t jitter();

// SipHash-1-3 of the empty message under (k0, k1).
uint64_t siphash13_empty(uint64_t k0, uint64_t k1);

}  // namespace pelk::service::publish

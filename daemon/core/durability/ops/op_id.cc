/*
 * Builds operation ids from a tag fixed at first use and a shared atomic counter.
 */
#include "daemon/core/durability/ops/op_id.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace pelk::ops {
namespace {

std::atomic<uint64_t> g_sequence{0};

uint64_t nanos_since_1970() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts as 0.
  if (since.count() < 0) return 0;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  // Unsigned arithmetic, so a far-off date wraps instead of overflowing.
  return static_cast<uint64_t>(secs.count()) * 1'000'000'000u + static_cast<uint64_t>(nanos.count());
}

}  // namespace

uint64_t run_tag_from(uint64_t nanos, uint64_t pid) {
  uint64_t x = (pid * 0x9e3779b97f4a7c15ull) ^ nanos;
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x & 0xFFFFFF;
}

uint64_t run_tag() {
  static const uint64_t tag = run_tag_from(nanos_since_1970(), static_cast<uint64_t>(::getpid()));
  return tag;
}

// Relaxed order is enough: fetch_add alone gives each caller its own number, and no other data is
// published through the counter.
OpId OpId::mint() { return of(run_tag(), g_sequence.fetch_add(1, std::memory_order_relaxed)); }

std::string OpId::display() const {
  // An id has 48 bits, so twelve digits and the terminator fit.
  char buf[24];
  std::snprintf(buf, sizeof buf, "%012llx", static_cast<unsigned long long>(value_));
  return buf;
}

}  // namespace pelk::ops

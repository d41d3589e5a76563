/*
 * Turns a deferral's text and count into a wait, and supplies the random stretch by hashing no
 * data under a key that changes at each draw.
 */
#include "daemon/service/write/publish/publish_retry.h"

#include <sys/random.h>

#include <array>

#include "daemon/remote/gateway/gateway.h"

namespace pelk::service::publish {
namespace {

// b must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

std::array<uint64_t, 2> random_keys() {
  std::array<uint64_t, 2> keys{};
  size_t got = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(keys.data());
  // getrandom can return fewer bytes than asked or fail when interrupted, so it is asked again
  // until all 16 are filled.
  while (got < sizeof(keys)) {
    ssize_t n = getrandom(bytes + got, sizeof(keys) - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return keys;
}

}  // namespace

uint64_t siphash13_empty(uint64_t k0, uint64_t k1) {
  uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  // The empty message: only the final block, its length (0) in the top byte.
  const uint64_t b = 0;
  v3 ^= b;
  sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t jitter() {
  thread_local std::array<uint64_t, 2> keys = random_keys();
  const uint64_t value = siphash13_empty(keys[0], keys[1]);
  // Without this step the same keys would give the same number at each draw.
  keys[0] += 1;
  return value;
}

Retry publish_retry(std::string_view text, uint32_t attempts, uint64_t jitter) {
  if (auto hinted = gateway::retry_after(text)) return {*hinted, true};
  const std::chrono::nanoseconds base = attempts == 0   ? std::chrono::seconds(15)
                                        : attempts == 1 ? std::chrono::seconds(30)
                                                        : std::chrono::seconds(60);
  // Multiplying before dividing keeps the fraction, and 60 s in nanoseconds times 1023 still fits
  // 64 bits. With attempts 1 and a jitter of 1023 the wait is 30 s plus about 3.75 s.
  return {base + base * static_cast<int64_t>(jitter % 1024) / 8192, false};
}

}  // namespace pelk::service::publish

// What the sealing and saving benchmarks share: 1 GiB of reproducible random bytes, made once per
// program, a fixed drive key, and one pass of the in-memory save pipeline over some bytes, so the
// commit benchmark's pipeline figure is the sealing benchmark's own.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include <benchmark/benchmark.h>

#include "daemon/core/sealing/chunk/cut.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/crypto.h"

namespace pelk::bench {

inline constexpr size_t kGiB = size_t{1} << 30;

inline const platform::Bytes& random_gib() {
  static const platform::Bytes* d = [] {
    auto* b = new platform::Bytes(kGiB);
    uint64_t x = 0x243F6A8885A308D3ULL;
    for (size_t i = 0; i < kGiB; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(b->data() + i, &x, 8);
    }
    return b;
  }();
  return *d;
}

inline cipher::Key bench_key() {
  cipher::Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i * 3 + 1);
  return k;
}

// What a save does per block in memory: cut, name by BLAKE3, seal (which checks the hash again).
inline void cut_hash_seal(const cipher::Cipher& c, std::span<const uint8_t> bytes, benchmark::State& state) {
  while (!bytes.empty()) {
    auto block = bytes.first(chunk::cut(bytes).len);
    bytes = bytes.subspan(block.size());
    auto sealed = c.seal(cipher::block_hash(block), block);
    if (!sealed.ok()) state.SkipWithError(sealed.error().text.c_str());
    benchmark::DoNotOptimize(sealed);
  }
}

}  // namespace pelk::bench

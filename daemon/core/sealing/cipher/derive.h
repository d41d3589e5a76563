// BLAKE3 in its three modes, with the standard 32-byte output: the block hash, keyed hashes and key
// derivation. Thread-safe: no state.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelk::cipher {

using Key = std::array<uint8_t, 32>;
using Hash = std::array<uint8_t, 32>;

// The block hash: BLAKE3 of the bytes.
Hash block_hash(std::span<const uint8_t> bytes);
Key keyed_hash(const Key& key, std::span<const uint8_t> message);
Key derive_key(std::string_view context, std::span<const uint8_t> material);

// Constant-time equality of two 32-byte values.
bool same(const std::array<uint8_t, 32>& a, const std::array<uint8_t, 32>& b);

}  // namespace pelk::cipher

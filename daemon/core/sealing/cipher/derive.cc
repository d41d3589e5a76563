/*
 * Runs BLAKE3 in three modes: each entry point initialises a hasher on its own stack, and finish
 * absorbs the single message and writes 32 bytes.
 */
#include "daemon/core/sealing/cipher/derive.h"

#include <blake3.h>
#include <openssl/crypto.h>

namespace pelk::cipher {
namespace {

std::array<uint8_t, 32> finish(blake3_hasher& h, std::span<const uint8_t> message) {
  blake3_hasher_update(&h, message.data(), message.size());
  std::array<uint8_t, 32> out;
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace

Hash block_hash(std::span<const uint8_t> bytes) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  return finish(h, bytes);
}

Key keyed_hash(const Key& key, std::span<const uint8_t> message) {
  blake3_hasher h;
  blake3_hasher_init_keyed(&h, key.data());
  return finish(h, message);
}

Key derive_key(std::string_view context, std::span<const uint8_t> material) {
  blake3_hasher h;
  // The raw form takes a length, so the context needs no terminator.
  blake3_hasher_init_derive_key_raw(&h, context.data(), context.size());
  return finish(h, material);
}

bool same(const std::array<uint8_t, 32>& a, const std::array<uint8_t, 32>& b) {
  // CRYPTO_memcmp's running time does not show where the values differ.
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pelk::cipher

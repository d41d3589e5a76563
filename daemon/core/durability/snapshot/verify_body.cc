/*
 * Fetches an uploaded body again and accepts it only if it is, byte for byte, what was sealed and
 * opens to the image that was copied. The checks run from the outside in: sealed length and
 * digest, decryption, header fields, then the hash of the image. Decryption happens in the fetched
 * buffer, so that buffer is wiped before the result is returned.
 */
#include "daemon/core/durability/snapshot/verify_body.h"

#include <algorithm>
#include <cstring>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::snapshot {
namespace {

// Little-endian: the bytes 01 02 followed by six zeros give 513.
uint64_t get_u64(const uint8_t* at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

// Zeroes the buffer in a way the compiler may not drop as a dead store.
void wipe(Bytes& bytes) {
  volatile uint8_t* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

bool acceptable(Bytes& bytes, const cipher::Cipher& cipher, const SealedBody& body) {
  if (bytes.size() != body.sealed_len) return false;
  if (!same_digest(cipher::block_hash(bytes), body.digest)) return false;
  std::span<const uint8_t> aad(reinterpret_cast<const uint8_t*>(body.aad.data()), body.aad.size());
  if (!cipher.open_snapshot_in_place(aad, bytes)) return false;
  // Nonce, then at least the magic, the flags and the length field.
  if (bytes.size() < 12 + 17) return false;
  // Offsets after the 12-byte nonce: magic at 12 to 19, flags at 20, length at 21 to 28.
  if (std::memcmp(bytes.data() + 12, "pelkidx2", 8) != 0) return false;
  if (bytes[20] != 0) return false;
  uint64_t n = get_u64(bytes.data() + 21);
  // The stored length must match both the bytes present and the size noted at sealing.
  if (n != bytes.size() - kBodyHeader || n != body.size) return false;
  return same_digest(cipher::block_hash(std::span<const uint8_t>(bytes).subspan(kBodyHeader, n)), body.image_hash);
}

}  // namespace

// Folds every byte's difference into `diff` without an early exit, so the running time does not
// show where two digests differ.
bool same_digest(const Digest& a, const Digest& b) {
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

SnapshotResult<void> verify_body(Store& store, const cipher::Cipher& cipher, const SealedBody& body) {
  auto fetched = store.get(body.key, body.sealed_len);
  // A failed fetch also counts as corrupt, not as a backend error.
  if (!fetched) return Err(SnapshotError::corrupt("reading back " + body.key + ": " + fetched.error().text()));
  Bytes& bytes = fetched->bytes;
  bool ok = acceptable(bytes, cipher, body);
  wipe(bytes);
  if (!ok) return Err(SnapshotError::corrupt(body.key + " read back from the backend is not the snapshot that was sealed"));
  return {};
}

}  // namespace pelk::snapshot

// The bytes of one save of a kill campaign and the digest both of its programs compare. A
// save's bytes are an endless stream from its seed (word i is splitmix64 of the seed's start plus
// i), so the driver writes them piece by piece without holding a whole save; the digest is
// SHA-256 over the bytes in order, in lower-case hex, fed piece by piece too.
//
// Thread-safety: a SaveStream is a pure function of its seed; a Digest belongs to one thread.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>

namespace pelk::campaign {

class SaveStream {
 public:
  explicit SaveStream(uint64_t seed) : seed_(seed) {}
  // Fills out with the stream's bytes from byte `offset` on.
  void fill(uint64_t offset, std::span<uint8_t> out) const;

 private:
  uint64_t seed_;
};

class Digest {
 public:
  Digest();
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void add(std::span<const uint8_t> bytes);
  // The digest of everything added; the object is spent after it.
  std::string hex();

 private:
  EVP_MD_CTX* context_;
};

// The digest of no bytes at all: what a file made empty and never saved holds.
std::string empty_digest();

}  // namespace pelk::campaign

/*
 * Makes a stream's bytes from its seed and digests bytes with SHA-256. Each word depends only on
 * the seed and its index, so any stretch can be made alone; pieces added to a Digest in order give
 * the digest of the whole.
 */
#include "tools/campaign/save_bytes.h"

#include <stdexcept>

#include "platform/crypto.h"

namespace pelk::campaign {
namespace {

uint64_t word(uint64_t seed, uint64_t i) {
  uint64_t z = seed * 0x632be59bd9b4e019ULL + i * 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

void SaveStream::fill(uint64_t offset, std::span<uint8_t> out) const {
  uint64_t at = offset;
  size_t done = 0;
  while (done < out.size()) {
    const uint64_t w = word(seed_, at / 8);
    // Only the first word may start midway: from offset 13, bytes 5 to 7 of word 1 come first,
    // then word 2 from its lowest byte.
    for (unsigned b = static_cast<unsigned>(at % 8); b < 8 && done < out.size(); ++b, ++at, ++done) {
      out[done] = static_cast<uint8_t>(w >> (8 * b));
    }
  }
}

Digest::Digest() : context_(EVP_MD_CTX_new()) {
  EVP_MD* sha = EVP_MD_fetch(platform::crypto_context(), "SHA256", nullptr);
  const bool ready = context_ != nullptr && sha != nullptr && EVP_DigestInit_ex(context_, sha, nullptr) == 1;
  EVP_MD_free(sha);
  if (!ready) {
    // A constructor that throws runs no destructor, so the context is freed here.
    EVP_MD_CTX_free(context_);
    throw std::runtime_error("SHA-256 is not available");
  }
}

Digest::~Digest() { EVP_MD_CTX_free(context_); }

void Digest::add(std::span<const uint8_t> bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::string Digest::hex() {
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(context_, out, &n);
  return platform::to_hex(std::span<const uint8_t>(out, n));
}

std::string empty_digest() { return Digest().hex(); }

}  // namespace pelk::campaign

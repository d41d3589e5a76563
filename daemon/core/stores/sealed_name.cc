/*
 * Seals and unseals block hashes by passing their 32 bytes through AES-256-ECB in one direction or
 * the other. Both directions share one routine and one cipher handle, and a failing crypto library
 * ends the process, so no caller ever receives a wrong name.
 */
#include "daemon/core/stores/sealed_name.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "platform/crypto.h"
#include "platform/log.h"

namespace pelk::stores {

namespace {

const EVP_CIPHER* aes_256_ecb() {
  // Fetched on first use and kept until the process ends; a local static is initialised once even
  // when threads arrive together.
  static EVP_CIPHER* c = [] {
    EVP_CIPHER* made = EVP_CIPHER_fetch(platform::crypto_context(), "AES-256-ECB", nullptr);
    if (made == nullptr) {
      log_line("pelkos-core: AES-256-ECB is missing from the crypto library; block files cannot be named");
      std::abort();
    }
    return made;
  }();
  return c;
}

// Both 16-byte halves, each one AES block on its own: ECB over 32 bytes is exactly that.
Hash crypt(const Key& key, const Hash& in, bool encrypt) {
  Hash out{};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  int tail = 0;
  // Padding has to be off: with it, encrypting 32 bytes would produce 48, more than out holds.
  bool ok = ctx != nullptr && EVP_CipherInit_ex2(ctx, aes_256_ecb(), key.data(), nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, out.data() + n, &tail) == 1 && n + tail == 32;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    log_line("pelkos-core: AES-256 failed on a block-file name; the crypto library is broken");
    std::abort();
  }
  return out;
}

}  // namespace

Hash seal_name(const Key& name_key, const Hash& hash) { return crypt(name_key, hash, true); }
Hash unseal_name(const Key& name_key, const Hash& sealed) { return crypt(name_key, sealed, false); }

std::string hex_of(const Hash& bytes) { return platform::to_hex(bytes); }

std::string sealed_name(const Key& name_key, const Hash& hash) { return hex_of(seal_name(name_key, hash)); }

}  // namespace pelk::stores

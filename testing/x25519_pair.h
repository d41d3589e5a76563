// An X25519 key pair held by OpenSSL alone, standing in for the app's Keychain key or a recovery
// key: tests work out the shared secret of a stanza the way the app does, independently of the
// envelope code.
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace pelk::testing {

class X25519Pair {
 public:
  using Key = std::array<uint8_t, 32>;

  X25519Pair() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("X25519 key generation failed");
    size_t len = public_.size();
    EVP_PKEY_get_raw_public_key(key_.get(), public_.data(), &len);
  }

  const Key& public_key() const { return public_; }

  // The shared secret with a stanza's sender public key.
  Key agree(const Key& sender_public) const {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, sender_public.data(), sender_public.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key_.get(), nullptr),
                                                                     EVP_PKEY_CTX_free);
    Key shared{};
    size_t len = shared.size();
    if (!peer || !ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), shared.data(), &len) != 1) {
      throw std::runtime_error("X25519 agreement failed");
    }
    return shared;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
  Key public_{};
};

}  // namespace pelk::testing

/*
 * Wraps OpenSSL's EVP key objects so that callers handle only raw bytes. Each operation rebuilds a
 * key object from those bytes, uses it once and frees it through a smart pointer, so nothing is
 * kept between calls. The two curves share the helpers for generating a key and deriving its
 * public half, and differ there only in the name or type number passed in. A failed OpenSSL step
 * becomes an empty optional, or false when verifying. The base64 pair works on plain bytes and
 * needs no key object.
 */
#include "platform/curve25519.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace pelk::platform {
namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The length is checked before OpenSSL sees the bytes. A refusal is a null Pkey that still carries
// its deleter, which is not run for null, so callers need only test the pointer.
Pkey privateKey(int type, std::span<const uint8_t> raw) {
  if (raw.size() != 32) return Pkey(nullptr, EVP_PKEY_free);
  return Pkey(EVP_PKEY_new_raw_private_key(type, nullptr, raw.data(), raw.size()), EVP_PKEY_free);
}

std::optional<Key32> newPrivate(const char* name) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, name), EVP_PKEY_free);
  if (!key) return std::nullopt;
  Key32 raw{};
  // Goes in as the room available and comes back as the bytes written, so it must be set before
  // the call and compared after it.
  size_t len = raw.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), raw.data(), &len) != 1 || len != raw.size()) {
    // A failed export may have left part of the key in the buffer. OPENSSL_cleanse is used because
    // a plain fill of a dying local could be optimised away.
    OPENSSL_cleanse(raw.data(), raw.size());
    return std::nullopt;
  }
  return raw;
}

// OpenSSL computes the public half while building the key object, so this only reads it out. The
// buffer holds nothing secret and is not wiped.
std::optional<Key32> publicOf(int type, std::span<const uint8_t> private_raw) {
  Pkey key = privateKey(type, private_raw);
  if (!key) return std::nullopt;
  Key32 pub{};
  size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &len) != 1 || len != pub.size()) return std::nullopt;
  return pub;
}

}  // namespace

std::optional<Key32> x25519NewPrivate() { return newPrivate("X25519"); }
std::optional<Key32> ed25519NewPrivate() { return newPrivate("ED25519"); }

std::optional<Key32> x25519PublicOf(std::span<const uint8_t> private_raw) { return publicOf(EVP_PKEY_X25519, private_raw); }
std::optional<Key32> ed25519PublicOf(std::span<const uint8_t> private_raw) { return publicOf(EVP_PKEY_ED25519, private_raw); }

// Both keys must load before a derivation starts. A peer key can load and still fail at the derive
// step, as the all-zero one does, and that also answers nothing.
std::optional<Key32> x25519Agree(std::span<const uint8_t> private_raw, std::span<const uint8_t> peer_public) {
  Pkey key = privateKey(EVP_PKEY_X25519, private_raw);
  if (!key || peer_public.size() != 32) return std::nullopt;
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_public.data(), peer_public.size()),
            EVP_PKEY_free);
  if (!peer) return std::nullopt;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                  EVP_PKEY_CTX_free);
  Key32 secret{};
  size_t len = secret.size();
  // The order is fixed: initialise, set the peer, then derive. The chain stops at the first
  // failure, and the wipe below covers a secret that was already written.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != secret.size()) {
    OPENSSL_cleanse(secret.data(), secret.size());
    return std::nullopt;
  }
  return secret;
}

std::optional<Signature64> ed25519Sign(std::span<const uint8_t> private_raw, std::string_view message) {
  Pkey key = privateKey(EVP_PKEY_ED25519, private_raw);
  if (!key) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Signature64 sig{};
  size_t len = sig.size();
  // No digest is named because Ed25519 does its own hashing. It also needs the message in one
  // piece, hence the one-shot EVP_DigestSign in place of update and final calls.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, reinterpret_cast<const uint8_t*>(message.data()), message.size()) !=
          1 ||
      len != sig.size())
    return std::nullopt;
  return sig;
}

bool ed25519Verify(std::span<const uint8_t> public_raw, std::string_view message, std::span<const uint8_t> signature) {
  if (public_raw.size() != 32) return false;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_raw.data(), public_raw.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The null checks come first, so the calls after them never see a missing key or context.
  // OpenSSL answers 0 for a mismatch and may answer a negative number for an error; comparing with
  // 1 turns both into false.
  return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const uint8_t*>(message.data()), message.size()) == 1;
}

std::string base64(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with missing ones left as zero, then reads four 6-bit
    // indexes from the top. The single byte "f" (0x66) gives indexes 25 and 32, so "Zg", and the
    // two missing bytes become "==".
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64Decoded(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // Checks the alphabet here because EVP_DecodeBlock alone is more lenient, for instance about
  // surrounding white space. An "=" before the final padding is refused too.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/';
    if (!letter) return std::nullopt;
  }
  // EVP_DecodeBlock writes three bytes for each four characters and counts padding as zero bytes,
  // so the buffer is sized for that and trimmed afterwards. "Zg==" decodes to 3 bytes, and
  // removing 2 leaves "f".
  std::vector<uint8_t> out(text.size() / 4 * 3);
  if (!text.empty()) {
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
  }
  out.resize(out.size() - padding);
  return out;
}

}  // namespace pelk::platform

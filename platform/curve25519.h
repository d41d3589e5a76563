// X25519 agreement and Ed25519 signing over OpenSSL 3 (and the base64 their keys travel in), on
// raw 32-byte keys: a new private key, a private key rebuilt from its raw bytes, its public half,
// an agreement and a signature. Private bytes pass through here only; every copy this file makes
// on the way is wiped.
// Thread-safety: pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::platform {

using Key32 = std::array<uint8_t, 32>;
using Signature64 = std::array<uint8_t, 64>;

// Fresh random private keys (raw representation). Never fail short of an exhausted library, which
// answers nothing.
std::optional<Key32> x25519NewPrivate();
std::optional<Key32> ed25519NewPrivate();

// The public half of a raw private key; nothing when the bytes do not form a key (not 32 bytes).
std::optional<Key32> x25519PublicOf(std::span<const uint8_t> private_raw);
std::optional<Key32> ed25519PublicOf(std::span<const uint8_t> private_raw);

// The raw X25519 shared secret, with no derivation; nothing when either key is unusable (among
// them a peer key of small order, whose secret would be all zeros).
std::optional<Key32> x25519Agree(std::span<const uint8_t> private_raw, std::span<const uint8_t> peer_public);

// The Ed25519 signature of the message; nothing when the private bytes do not form a key.
std::optional<Signature64> ed25519Sign(std::span<const uint8_t> private_raw, std::string_view message);
// Whether the signature holds for the message under the public key.
bool ed25519Verify(std::span<const uint8_t> public_raw, std::string_view message, std::span<const uint8_t> signature);

// Standard base64 with padding and no line breaks.
std::string base64(std::span<const uint8_t> bytes);
// The bytes of a standard base64 text with its padding; nothing for any other text (white space,
// the URL-safe letters or a missing "=" included).
std::optional<std::vector<uint8_t>> base64Decoded(std::string_view text);

}  // namespace pelk::platform

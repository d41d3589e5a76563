// The process's OpenSSL library context with the default and legacy providers loaded (MD4 and RC4
// live in the legacy one), and the digests and ciphers several areas share.
//
// Thread-safety: the context is made once, on first use, and is safe to share between threads.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::platform {

using Bytes = std::vector<uint8_t>;
// Byte ranges taken one after another as a single message, so a caller can hash or MAC a message
// around a hole (a signature field, a MIC) without copying it.
using ByteParts = std::initializer_list<std::span<const uint8_t>>;

// The library context every OpenSSL call of ours fetches its algorithms from.
OSSL_LIB_CTX* crypto_context();

Bytes md4(std::span<const uint8_t> data);
Bytes md5(std::span<const uint8_t> data);
std::array<uint8_t, 32> sha256(std::span<const uint8_t> data);
std::array<uint8_t, 64> sha512(ByteParts data);
std::array<uint8_t, 32> hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data);
std::array<uint8_t, 32> hmac_sha256(std::span<const uint8_t> key, ByteParts data);
std::array<uint8_t, 16> hmac_md5(std::span<const uint8_t> key, ByteParts data);
// AES-128-CMAC (RFC 4493).
std::array<uint8_t, 16> aes128_cmac(std::span<const uint8_t, 16> key, ByteParts data);
// RC4 keystream applied to data (encrypts and decrypts alike).
Bytes rc4(std::span<const uint8_t> key, std::span<const uint8_t> data);

// Known-answer checks: the MD4 digests of RFC 1320 and the first keystream bytes of RC4 for two
// keys (RFC 6229), which need the legacy provider, and one answer each of HMAC-MD5 (RFC 2202),
// HMAC-SHA-256 (RFC 4231), SHA-512 (FIPS 180-4) and AES-128-CMAC (RFC 4493), which the SMB logon
// and signing stand on. Answers the first failure's sentence, or an empty string when every
// answer matches.
std::string crypto_self_check();
// Runs the self check and, when it fails, writes the sentence and ends the process: a build whose
// legacy provider (or any checked algorithm) is missing must not serve anyone.
void require_crypto(std::string_view component);

std::span<const uint8_t> as_bytes(std::string_view s);
std::string to_hex(std::span<const uint8_t> bytes);
// Hex (either case) to bytes; false on odd length or a non-hex digit.
bool from_hex(std::string_view hex, Bytes& out);

}  // namespace pelk::platform

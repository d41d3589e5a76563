#include "platform/crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/log.h"

namespace pelk::platform {
namespace {

struct Context {
  OSSL_LIB_CTX* ctx = nullptr;
  OSSL_PROVIDER* def = nullptr;
  OSSL_PROVIDER* legacy = nullptr;
};

Context& context() {
  static Context* c = [] {
    auto* made = new Context();
    made->ctx = OSSL_LIB_CTX_new();
    if (made->ctx != nullptr) {
      made->def = OSSL_PROVIDER_load(made->ctx, "default");
      made->legacy = OSSL_PROVIDER_load(made->ctx, "legacy");
    }
    return made;
  }();
  return *c;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "pelkos-core: OpenSSL %s failed; stopping\n", what);
  std::abort();
}

Bytes digest(const char* name, std::span<const uint8_t> data) {
  EVP_MD* md = EVP_MD_fetch(crypto_context(), name, nullptr);
  if (md == nullptr) return {};
  Bytes out(static_cast<size_t>(EVP_MD_get_size(md)));
  unsigned int len = 0;
  bool ok = EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) == 1;
  EVP_MD_free(md);
  if (!ok) fail(name);
  out.resize(len);
  return out;
}

// The MAC algorithm, fetched once from our context (fetched objects are shared safely between
// threads); signing runs for every signed SMB message, so a fetch per call would be paid per message.
EVP_MAC* hmac_algorithm() {
  static EVP_MAC* m = EVP_MAC_fetch(crypto_context(), "HMAC", nullptr);
  return m;
}

// One MAC over the parts into `out`, which must be exactly the MAC's size; `choice` names the
// digest or cipher under it.
void mac(EVP_MAC* algorithm, OSSL_PARAM choice, std::span<const uint8_t> key, ByteParts data, std::span<uint8_t> out,
         const char* what) {
  OSSL_PARAM params[] = {choice, OSSL_PARAM_END};
  EVP_MAC_CTX* ctx = algorithm == nullptr ? nullptr : EVP_MAC_CTX_new(algorithm);
  bool ok = ctx != nullptr && EVP_MAC_init(ctx, key.data(), key.size(), params) == 1;
  for (auto part : data) ok = ok && EVP_MAC_update(ctx, part.data(), part.size()) == 1;
  size_t len = 0;
  ok = ok && EVP_MAC_final(ctx, out.data(), &len, out.size()) == 1 && len == out.size();
  EVP_MAC_CTX_free(ctx);
  if (!ok) fail(what);
}

template <size_t N>
std::array<uint8_t, N> hmac(const char* digest, std::span<const uint8_t> key, ByteParts data, const char* what) {
  std::array<uint8_t, N> out{};
  mac(hmac_algorithm(), OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0), key,
      data, out, what);
  return out;
}

}  // namespace

OSSL_LIB_CTX* crypto_context() { return context().ctx; }

Bytes md4(std::span<const uint8_t> data) { return digest("MD4", data); }
Bytes md5(std::span<const uint8_t> data) { return digest("MD5", data); }

std::array<uint8_t, 32> sha256(std::span<const uint8_t> data) {
  Bytes d = digest("SHA256", data);
  if (d.size() != 32) fail("SHA-256");
  std::array<uint8_t, 32> out{};
  std::copy(d.begin(), d.end(), out.begin());
  return out;
}

std::array<uint8_t, 64> sha512(ByteParts data) {
  // Fetched once: a fetched algorithm is shared safely between threads, and the preauthentication
  // chain hashes every NEGOTIATE and SESSION_SETUP message.
  static EVP_MD* md = EVP_MD_fetch(crypto_context(), "SHA512", nullptr);
  std::array<uint8_t, 64> out{};
  EVP_MD_CTX* ctx = md == nullptr ? nullptr : EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestInit_ex2(ctx, md, nullptr) == 1;
  for (auto part : data) ok = ok && EVP_DigestUpdate(ctx, part.data(), part.size()) == 1;
  unsigned int len = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, out.data(), &len) == 1 && len == out.size();
  EVP_MD_CTX_free(ctx);
  if (!ok) fail("SHA-512");
  return out;
}

std::array<uint8_t, 32> hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  return hmac_sha256(key, {data});
}

std::array<uint8_t, 32> hmac_sha256(std::span<const uint8_t> key, ByteParts data) {
  return hmac<32>("SHA256", key, data, "HMAC-SHA256");
}

std::array<uint8_t, 16> hmac_md5(std::span<const uint8_t> key, ByteParts data) {
  return hmac<16>("MD5", key, data, "HMAC-MD5");
}

namespace {

// AES-128-CMAC as CBC-MAC over bulk cipher calls. The library's own CMAC hands its cipher one
// 16-byte block per call, which costs more than the AES itself on a 1 MiB signed write; here the
// blocks go through CBC encryption a chunk at a time (each chunk's last ciphertext block is the
// chaining value the next one continues from), and only the final block, whitened by a subkey,
// is handled on its own. Each thread keeps its cipher context, so a message pays one key
// schedule and no allocation.
class Cmac {
 public:
  explicit Cmac(std::span<const uint8_t, 16> key) {
    static EVP_CIPHER* cbc = EVP_CIPHER_fetch(crypto_context(), "AES-128-CBC", nullptr);
    thread_local std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> held(EVP_CIPHER_CTX_new(),
                                                                                       &EVP_CIPHER_CTX_free);
    ctx_ = held.get();
    static constexpr uint8_t kZero[16] = {};
    if (cbc == nullptr || ctx_ == nullptr || EVP_EncryptInit_ex2(ctx_, cbc, key.data(), kZero, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1)
      fail("AES-128-CMAC");
    // The subkeys: L = AES(0), K1 = L doubled in GF(2^128), K2 = K1 doubled.
    uint8_t l[16];
    encrypt(kZero, l, 16);
    double_into(l, k1_);
    double_into(k1_, k2_);
    // Back to a zero chaining value for the message.
    if (EVP_EncryptInit_ex2(ctx_, nullptr, nullptr, kZero, nullptr) != 1) fail("AES-128-CMAC");
  }

  void update(std::span<const uint8_t> data) {
    // The last block is held back: only the end of the message tells which subkey it takes.
    if (data.empty()) return;
    if (held_ + data.size() <= 16) {
      std::memcpy(block_ + held_, data.data(), data.size());
      held_ += data.size();
      return;
    }
    if (held_ > 0) {
      const size_t fill = 16 - held_;
      std::memcpy(block_ + held_, data.data(), fill);
      data = data.subspan(fill);
      encrypt(block_, scratch_, 16);
      held_ = 0;
    }
    // Every whole block but the last goes through in chunks; 1 to 16 bytes stay held.
    size_t bulk = (data.size() - 1) / 16 * 16;
    while (bulk > 0) {
      const size_t n = std::min(bulk, sizeof scratch_);
      encrypt(data.data(), scratch_, n);
      data = data.subspan(n);
      bulk -= n;
    }
    std::memcpy(block_, data.data(), data.size());
    held_ = data.size();
  }

  std::array<uint8_t, 16> final() {
    const uint8_t* subkey = k1_;
    if (held_ < 16) {
      block_[held_] = 0x80;
      std::memset(block_ + held_ + 1, 0, 15 - held_);
      subkey = k2_;
    }
    for (int i = 0; i < 16; ++i) block_[i] ^= subkey[i];
    std::array<uint8_t, 16> out{};
    encrypt(block_, out.data(), 16);
    return out;
  }

 private:
  void encrypt(const uint8_t* in, uint8_t* out, size_t n) {
    int len = 0;
    if (EVP_EncryptUpdate(ctx_, out, &len, in, static_cast<int>(n)) != 1 || static_cast<size_t>(len) != n)
      fail("AES-128-CMAC");
  }

  static void double_into(const uint8_t* in, uint8_t* out) {
    const uint8_t carry = in[0] >> 7;
    for (int i = 0; i < 15; ++i) out[i] = static_cast<uint8_t>(in[i] << 1 | in[i + 1] >> 7);
    out[15] = static_cast<uint8_t>(in[15] << 1 ^ (carry ? 0x87 : 0));
  }

  EVP_CIPHER_CTX* ctx_ = nullptr;
  uint8_t k1_[16] = {};
  uint8_t k2_[16] = {};
  uint8_t block_[16] = {};
  size_t held_ = 0;
  uint8_t scratch_[16 * 1024];
};

}  // namespace

std::array<uint8_t, 16> aes128_cmac(std::span<const uint8_t, 16> key, ByteParts data) {
  Cmac cmac(key);
  for (auto part : data) cmac.update(part);
  return cmac.final();
}

Bytes rc4(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(crypto_context(), "RC4", nullptr);
  if (cipher == nullptr) return {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned int keylen = static_cast<unsigned int>(key.size());
  OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_KEYLEN, &keylen), OSSL_PARAM_END};
  Bytes out(data.size() + 16);
  int n = 0, m = 0;
  bool ok = ctx != nullptr && EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, params) == 1 &&
            EVP_EncryptInit_ex2(ctx, nullptr, key.data(), nullptr, nullptr) == 1 &&
            EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, out.data() + n, &m) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) return {};
  out.resize(static_cast<size_t>(n + m));
  return out;
}

std::span<const uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string to_hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool from_hex(std::string_view hex, Bytes& out) {
  if (hex.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out.clear();
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

std::string crypto_self_check() {
  struct DigestCase {
    const char* input;
    const char* md4;
  };
  // RFC 1320, appendix A.5.
  const DigestCase md4_cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
  };
  if (context().legacy == nullptr) return "the OpenSSL legacy provider could not be loaded, so MD4 and RC4 are missing";
  for (const auto& c : md4_cases) {
    if (to_hex(md4(as_bytes(c.input))) != c.md4) return std::string("MD4 of \"") + c.input + "\" does not match RFC 1320";
  }
  // RFC 6229: keystream bytes 0..15 for the 40-bit key 0102030405 and the 128-bit key
  // 0102...0f10 (encrypting zeros yields the keystream).
  struct StreamCase {
    const char* key;
    const char* stream;
  };
  const StreamCase rc4_cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97"},
  };
  for (const auto& c : rc4_cases) {
    Bytes key;
    from_hex(c.key, key);
    Bytes zeros(16, 0);
    if (to_hex(rc4(key, zeros)) != c.stream) return std::string("RC4 keystream for key ") + c.key + " does not match RFC 6229";
  }
  // One answer of each algorithm the SMB logon and signing use; the tests hold the full tables.
  const auto jefe = as_bytes("Jefe");
  const auto want = as_bytes("what do ya want for nothing?");
  if (to_hex(hmac_md5(jefe, {want})) != "750c783e6ab0b503eaa86e310a5db738") return "HMAC-MD5 does not match RFC 2202";
  if (to_hex(hmac_sha256(jefe, {want})) != "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843")
    return "HMAC-SHA-256 does not match RFC 4231";
  if (to_hex(sha512({as_bytes("abc")})) !=
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f")
    return "SHA-512 of \"abc\" does not match FIPS 180-4";
  Bytes cmac_key;
  from_hex("2b7e151628aed2a6abf7158809cf4f3c", cmac_key);
  if (to_hex(aes128_cmac(std::span<const uint8_t, 16>(cmac_key.data(), 16), {})) != "bb1d6929e95937287fa37d129b756746")
    return "AES-128-CMAC does not match RFC 4493";
  return {};
}

void require_crypto(std::string_view component) {
  std::string failed = crypto_self_check();
  if (failed.empty()) return;
  log_line(std::string(component) + ": crypto self check failed: " + failed + "; stopping");
  std::abort();
}

}  // namespace pelk::platform

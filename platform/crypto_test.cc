/*
 * Holds the shared digests, MACs, RC4 and hex conversion to published answers and to properties
 * that must hold between calls. The small builders at the top turn literals into owned byte
 * vectors, the tables pair those with lower-case hex answers, and the results are compared through
 * to_hex. Two further tests build patterned messages, cut them into parts and require the same MAC
 * or digest as for the whole. The long-message test takes its expected value from OpenSSL's own
 * CMAC, computed on the spot. The tests share no state, so their order does not matter.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <array>

namespace pelk::platform {
namespace {

// Comparing the sentence itself, not just whether there is one, makes a failed run print which
// known answer went wrong.
TEST(Crypto, SelfCheckPassesItsKnownAnswers) { EXPECT_EQ(crypto_self_check(), ""); }

TEST(Crypto, DigestsAndMacsMatchPublishedAnswers) {
  EXPECT_EQ(to_hex(md5(as_bytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(to_hex(sha256(as_bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(to_hex(hmac_sha256(as_bytes("Jefe"), as_bytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// A mistyped literal is reported with its text, and the test carries on with whatever was decoded.
// The fatal ASSERT form cannot be used here because the function returns a value.
Bytes hex(const char* h) {
  Bytes out;
  EXPECT_TRUE(from_hex(h, out)) << h;
  return out;
}

Bytes repeated(uint8_t byte, size_t n) { return Bytes(n, byte); }

// Gives 01, 02, 03 and so on, so counting_from_one(25) ends in 0x19. Past 255 the cast wraps round
// to 0.
Bytes counting_from_one(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i + 1);
  return out;
}

// Copies the view that as_bytes gives, so a table row owns its bytes. The text ends at the first
// NUL, since it arrives as a C string.
Bytes text(const char* s) {
  auto b = as_bytes(s);
  return Bytes(b.begin(), b.end());
}

// One row of a MAC table. The answer is the full tag in lower-case hex, and it doubles as the
// label printed when the row fails.
struct MacCase {
  Bytes key;
  Bytes data;
  const char* answer;
};

// The 80-byte keys are longer than MD5's 64-byte block, so HMAC must hash them down before use;
// the shorter keys are zero-padded instead. The last row also has data longer than one block.
TEST(Crypto, HmacMd5MatchesRfc2202) {
  const MacCase cases[] = {
      {repeated(0x0b, 16), text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
      {text("Jefe"), text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
      {repeated(0xaa, 16), repeated(0xdd, 50), "56be34521d144c88dbb8c733f0e8b3f6"},
      {counting_from_one(25), repeated(0xcd, 50), "697eaf0aca3a3aea3a75164746ffaa79"},
      {repeated(0x0c, 16), text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
      {repeated(0xaa, 80), text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {repeated(0xaa, 80), text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_hex(hmac_md5(c.key, {c.data})), c.answer) << c.answer;
}

TEST(Crypto, HmacSha256MatchesRfc4231) {
  const MacCase cases[] = {
      {repeated(0x0b, 20), text("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {text("Jefe"), text("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {repeated(0xaa, 20), repeated(0xdd, 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {counting_from_one(25), repeated(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {repeated(0xaa, 131), text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {repeated(0xaa, 131),
       text("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
            "to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) {
    // The braces make a one-element list and pick the ByteParts overload, while the explicit span
    // on the next line picks the single-range one. Both must give the same tag.
    EXPECT_EQ(to_hex(hmac_sha256(c.key, {c.data})), c.answer) << c.answer;
    EXPECT_EQ(to_hex(hmac_sha256(c.key, std::span<const uint8_t>(c.data))), c.answer) << c.answer;
  }
}

TEST(Crypto, Sha512MatchesFips180) {
  EXPECT_EQ(to_hex(sha512({as_bytes("abc")})),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  // These 112 bytes fit one 128-byte block, but the padding does not: with the 0x80 byte and the
  // 16-byte length they come to 129, so a second block is needed. The "abc" case above stays
  // within one block.
  EXPECT_EQ(to_hex(sha512({as_bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")})),
            "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
}

TEST(Crypto, Aes128CmacMatchesRfc4493) {
  const Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes message = hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b"
      "17ad2b417be66c3710");
  // Length counts the bytes taken from the front of the one 64-byte message.
  struct Case {
    size_t length;
    const char* answer;
  };
  // CMAC treats a complete last block differently from a partial or empty one. Lengths 16 and 64
  // end on a block boundary, 40 leaves 8 bytes over, and 0 has no block at all.
  const Case cases[] = {
      {0, "bb1d6929e95937287fa37d129b756746"},
      {16, "070a16b46b4d4144f79bdd9dd04a287c"},
      {40, "dfa66747de9ae63030ca32611497c827"},
      {64, "51f0bebf7e3b9d92fc49741779363cfe"},
  };
  // The MAC takes a span whose length of 16 is part of its type, so the vector's bytes are wrapped
  // explicitly. The span only points into key, which must outlive it.
  std::span<const uint8_t, 16> k(key.data(), 16);
  for (const auto& c : cases) {
    EXPECT_EQ(to_hex(aes128_cmac(k, {std::span(message).first(c.length)})), c.answer) << c.length;
  }
}

// Long messages (a signed 1 MiB write) go through the cipher in chunks: the MAC must still be the
// library's own CMAC, whatever the length around the chunk's edges and wherever the parts are cut.
TEST(Crypto, Aes128CmacOfLongMessagesIsTheLibrarysCmac) {
  const Bytes key = counting_from_one(16);
  std::span<const uint8_t, 16> k(key.data(), 16);
  // The extra 40 bytes make the longest message end in a partial block of 8 bytes.
  Bytes message((1 << 20) + 40);
  // The i / 251 term keeps the pattern from repeating every 256 bytes, so a chunk that is skipped,
  // repeated or swapped changes the message.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 131 + i / 251);
  // Computes the expected tag in a single update through OpenSSL's CMAC. The checks inside are
  // non-fatal, so both objects are still freed after a failed step.
  auto reference = [&](std::span<const uint8_t> m) {
    EVP_MAC* algorithm = EVP_MAC_fetch(crypto_context(), "CMAC", nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(algorithm);
    char cipher[] = "AES-128-CBC";
    // A length of 0 tells OpenSSL to measure the string itself. The array must finish with the end
    // marker, because no count is passed to EVP_MAC_init.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0), OSSL_PARAM_END};
    std::array<uint8_t, 16> out{};
    size_t len = 0;
    EXPECT_EQ(EVP_MAC_init(ctx, key.data(), key.size(), params), 1);
    EXPECT_EQ(EVP_MAC_update(ctx, m.data(), m.size()), 1);
    EXPECT_EQ(EVP_MAC_final(ctx, out.data(), &len, out.size()), 1);
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(algorithm);
    return out;
  };
  const std::span<const uint8_t> all(message);
  // The lengths sit just below, at and just above 16 KiB, with one whole AES block and one block
  // plus a byte beyond it, followed by 1 MiB and the full message.
  for (size_t length : {size_t{16 * 1024 - 1}, size_t{16 * 1024}, size_t{16 * 1024 + 1}, size_t{16 * 1024 + 16},
                        size_t{16 * 1024 + 17}, size_t{1 << 20}, message.size()}) {
    const auto m = all.first(length);
    const auto want = reference(m);
    EXPECT_EQ(aes128_cmac(k, {m}), want) << length;
    // The middle part is 9 bytes, shorter than an AES block, so the pieces do not line up with
    // block edges. A cut at length - 10 leaves a last part of a single byte.
    for (size_t cut : {size_t{7}, size_t{64}, size_t{16 * 1024 + 3}, length - 10}) {
      // Skips cuts whose middle part would run off the end: 16 KiB + 3 needs 16396 bytes, so it is
      // left out for the three shortest lengths.
      if (cut + 9 > length) continue;
      EXPECT_EQ(aes128_cmac(k, {m.first(cut), m.subspan(cut, 9), m.subspan(cut + 9)}), want) << length << " " << cut;
    }
  }
}

// A message given in parts is MACed and hashed as if whole, wherever the cuts fall (signing cuts
// around the signature field; the cuts here fall inside and across cipher and hash blocks).
TEST(Crypto, PartsAreTakenAsOneMessage) {
  Bytes message(200);
  // Multiplying by 7 gives 200 different byte values, so losing or reordering non-empty parts
  // always changes the message.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + 3);
  const Bytes key = counting_from_one(16);
  std::span<const uint8_t, 16> k(key.data(), 16);
  std::span<const uint8_t> m(message);
  const auto cmac = aes128_cmac(k, {m});
  const auto hmac = hmac_sha256(key, {m});
  const auto md5mac = hmac_md5(key, {m});
  const auto digest = sha512({m});
  for (size_t a : {0, 1, 15, 16, 17, 48, 64, 127, 128, 200}) {
    // The second cut gives an empty middle part, one of up to 16 bytes, or everything that
    // remains. With a = 0 the first part is empty, and with a = 200 only the first part has bytes.
    for (size_t b : {a, a + 16 <= 200 ? a + 16 : 200, size_t{200}}) {
      auto x = m.subspan(0, a), y = m.subspan(a, b - a), z = m.subspan(b);
      EXPECT_EQ(aes128_cmac(k, {x, y, z}), cmac) << a << " " << b;
      EXPECT_EQ(hmac_sha256(key, {x, y, z}), hmac) << a << " " << b;
      EXPECT_EQ(hmac_md5(key, {x, y, z}), md5mac) << a << " " << b;
      EXPECT_EQ(sha512({x, y, z}), digest) << a << " " << b;
    }
  }
}

// Both calls start the keystream afresh from the same key, so the second XOR cancels the first.
// State carried over between calls would break this.
TEST(Crypto, Rc4IsItsOwnInverse) {
  Bytes key{1, 2, 3, 4, 5};
  Bytes text(100, 'x');
  EXPECT_EQ(rc4(key, rc4(key, text)), text);
}

TEST(Crypto, HexRoundTripsAndRefusesBadDigits) {
  Bytes out;
  ASSERT_TRUE(from_hex("00ffAb", out));
  EXPECT_EQ(out, (Bytes{0x00, 0xff, 0xab}));
  EXPECT_EQ(to_hex(out), "00ffab");
  // Three digits fail on length alone, while "zz" has an even length and fails on its digits. What
  // out holds after a refusal is not checked.
  EXPECT_FALSE(from_hex("abc", out));
  EXPECT_FALSE(from_hex("zz", out));
}

}  // namespace
}  // namespace pelk::platform

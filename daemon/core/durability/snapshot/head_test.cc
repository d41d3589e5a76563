/*
 * Exercises the HEAD encoder and reader through an in-memory store, and check_body on bodies built
 * by hand. Defects are mostly patched into the plaintext before sealing, so the seal opens and the
 * parser itself has to refuse them; separate tests damage the seal, the size or the store's
 * answer. The HEAD tests share one cipher and one store through the fixture, and seeding again
 * replaces the object under the same key. Expected reasons are compared word for word, so changing
 * a message in the reader means changing it here.
 */
#include "daemon/core/durability/snapshot/head.h"

#include <gtest/gtest.h>

#include <cstring>

#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/crypto.h"
#include "testing/memory_store.h"

namespace pelk::snapshot {
namespace {

using testing::MemoryStore;

// Different seeds give different keys, which is how a test gets a second drive.
cipher::Cipher drive(uint8_t seed) {
  cipher::Key key{};
  key.fill(seed);
  return cipher::Cipher(key);
}

// Neighbouring entries chain: entry 5 has digest bytes 0x45 and parent bytes 0x44, the digest of
// entry 4. Only the low byte of the number reaches id, digest and parent, so numbers 256 apart
// share them.
Generation entry(uint64_t generation, uint64_t len = 1000) {
  Generation g;
  g.generation = generation;
  g.at = 1'700'000'000 + generation;
  g.len = len;
  g.id.fill(static_cast<uint8_t>(generation));
  g.digest.fill(static_cast<uint8_t>(0x40 + generation));
  g.parent.fill(static_cast<uint8_t>(0x3f + generation));
  return g;
}

std::vector<Generation> run(uint64_t first, uint64_t count) {
  std::vector<Generation> out;
  for (uint64_t g = first; g < first + count; ++g) out.push_back(entry(g));
  return out;
}

// Takes the plaintext by value because sealing rewrites the buffer. EXPECT is used since a gtest
// ASSERT cannot return from a function that has a result.
Bytes sealed(const cipher::Cipher& c, Bytes plain) {
  EXPECT_TRUE(c.seal_snapshot_in_place(platform::as_bytes(head_aad(c)), plain));
  return plain;
}

// A store that hands back whole objects whatever limit it was asked for.
class GreedyStore : public MemoryStore {
 public:
  Result<Fetched, StoreError> get(const std::string& key, uint64_t) override {
    return MemoryStore::get(key, UINT64_MAX);
  }
};

class HeadTest : public ::testing::Test {
 protected:
  SnapshotResult<HeadState> read() { return read_head(store_, "/p/", cipher_); }
  void seed(Bytes bytes) { store_.seed(head_key("/p/", cipher_), std::move(bytes)); }

  // Folds the outcome into one string for table cases to compare. Absent also comes out as
  // "readable", so a HEAD has to be seeded first.
  std::string unreadable_reason() {
    auto head = read();
    if (!head) return "error: " + head.error().text();
    if (const auto* u = std::get_if<Unreadable>(&*head)) return u->reason;
    return "readable";
  }

  cipher::Cipher cipher_ = drive(7);
  MemoryStore store_;
};

TEST_F(HeadTest, FortyEntriesRoundTripInFortyTwoHundredBytes) {
  const std::vector<Generation> generations = run(1, 40);
  // 24 header bytes, 40 x 104 bytes of entries and the 16-byte tag make 4,200.
  Bytes bytes = sealed(cipher_, encode_head(generations));
  EXPECT_EQ(bytes.size(), 4200u);
  seed(std::move(bytes));
  auto head = read();
  ASSERT_TRUE(head) << head.error().text();
  const auto* present = std::get_if<Present>(&*head);
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(present->generations, generations);
  EXPECT_FALSE(present->etag.empty());
}

TEST_F(HeadTest, EntriesAreLittleEndianAtTheirOffsets) {
  // The bytes of each number differ, so a swapped order would show: 0x0102 has to be stored as 02
  // 01.
  Generation g = entry(0x0102);
  g.len = 0x0a0b0c;
  const Bytes plain = encode_head({g});
  ASSERT_EQ(plain.size(), 24u + 104u);
  EXPECT_EQ(std::string(plain.begin() + 12, plain.begin() + 20), "pelkhed1");
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 12), Bytes(12, 0));
  EXPECT_EQ(Bytes(plain.begin() + 20, plain.begin() + 24), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Bytes(plain.begin() + 24, plain.begin() + 26), (Bytes{0x02, 0x01}));
  EXPECT_EQ(Bytes(plain.begin() + 56, plain.begin() + 59), (Bytes{0x0c, 0x0b, 0x0a}));
  EXPECT_EQ(plain[24 + 40], g.digest[0]);
  EXPECT_EQ(plain[24 + 72], g.parent[0]);
}

TEST_F(HeadTest, EveryDefectIsUnreadableWithItsReason) {
  auto with = [](std::vector<Generation> gs, auto patch) {
    Bytes plain = encode_head(gs);
    patch(plain);
    return plain;
  };
  auto keep = [](Bytes&) {};
  // Numbers the entries 1, 2 and so on, so their order is valid and only a length can be refused.
  auto lengths = [](std::initializer_list<uint64_t> lens) {
    std::vector<Generation> gs;
    uint64_t g = 1;
    for (uint64_t len : lens) gs.push_back(entry(g++, len));
    return gs;
  };
  auto generations = [](std::initializer_list<uint64_t> numbers) {
    std::vector<Generation> gs;
    for (uint64_t n : numbers) gs.push_back(entry(n));
    return gs;
  };
  // Sizes in the reasons count the opened bytes without the nonce: two entries give 8 + 4 + 208 =
  // 220, whatever the count field claims. Offset 19 is the magic's last character and 20 to 23
  // hold the count. The 23-byte plaintext is one short of a header, so it is refused before its
  // magic is compared.
  struct Case {
    std::string name;
    Bytes plain;
    std::string reason;  // empty: readable
  } cases[] = {
      {"no entries", encode_head({}), "HEAD lists 0 generations in 12 bytes"},
      {"41 entries", encode_head(run(1, 41)), "HEAD lists 41 generations in 4276 bytes"},
      {"count above the entries", with(run(1, 2), [](Bytes& b) { b[20] = 3; }), "HEAD lists 3 generations in 220 bytes"},
      {"count of four billion", with(run(1, 1), [](Bytes& b) { std::memset(b.data() + 20, 0xff, 4); }),
       "HEAD lists 4294967295 generations in 116 bytes"},
      {"a stray byte after the entries", with(run(1, 1), [](Bytes& b) { b.push_back(0); }),
       "HEAD lists 1 generations in 117 bytes"},
      {"wrong magic", with(run(1, 1), [](Bytes& b) { b[19] = '2'; }), "opens, but is not a snapshot HEAD"},
      {"too short for a magic", Bytes(12 + 11, 0), "opens, but is not a snapshot HEAD"},
      {"repeated generation", encode_head(generations({5, 5})), "HEAD generation 5 is out of order or out of range"},
      {"descending generation", encode_head(generations({6, 5})), "HEAD generation 5 is out of order or out of range"},
      {"generation 0", encode_head(generations({0})), "HEAD generation 0 is out of order or out of range"},
      {"generation 2^63", encode_head(generations({1, 9'223'372'036'854'775'808ULL})),
       "HEAD generation 9223372036854775808 is out of order or out of range"},
      {"largest generation", encode_head(generations({1, 9'223'372'036'854'775'807ULL})), ""},
      {"len 45", encode_head(lengths({1000, 45})), "HEAD generation 2 claims 45 sealed bytes"},
      {"len 16 GiB + 1", encode_head(lengths({17'179'869'185})), "HEAD generation 1 claims 17179869185 sealed bytes"},
      {"len 46 and 16 GiB", encode_head(lengths({46, 17'179'869'184})), ""},
      {"first failing entry decides", encode_head(lengths({45, 0})), "HEAD generation 1 claims 45 sealed bytes"},
      {"valid", with(run(3, 3), keep), ""},
  };
  for (Case& c : cases) {
    seed(sealed(cipher_, c.plain));
    EXPECT_EQ(unreadable_reason(), c.reason.empty() ? "readable" : c.reason) << c.name;
  }
}

TEST_F(HeadTest, AnotherKeysOrAnotherFoldersHeadDoesNotOpen) {
  const std::string reason = "HEAD does not open under this key: tampered with, truncated, or another key's";
  const cipher::Cipher other = drive(8);
  seed(sealed(other, encode_head(run(1, 2))));
  EXPECT_EQ(unreadable_reason(), reason) << "sealed under another drive key";

  // The same key's HEAD of another drive folder: sealed for another namespace.
  Bytes plain = encode_head(run(1, 2));
  // The key is right and only the associated data differs, so this fails solely because head_aad
  // takes part in the seal.
  ASSERT_TRUE(cipher_.seal_snapshot_in_place(platform::as_bytes(head_aad(other)), plain));
  seed(plain);
  EXPECT_EQ(unreadable_reason(), reason) << "sealed for another namespace";

  Bytes good = sealed(cipher_, encode_head(run(1, 2)));
  // Offset 40 is past the nonce, at the first entry's id (24 + 16); one flipped bit there has to
  // break the whole open.
  good[40] ^= 1;
  seed(good);
  EXPECT_EQ(unreadable_reason(), reason) << "a changed byte";
  // Nonce and tag alone take 12 + 16 = 28 bytes, so 27 cannot hold even an empty message.
  seed(Bytes(27, 0));
  EXPECT_EQ(unreadable_reason(), reason) << "shorter than nonce and tag";
}

TEST_F(HeadTest, AHeadOverTheFetchLimitIsUnreadableNotAnError) {
  // The plaintext needs no valid header, as both refusals come before opening. The first reason is
  // the store's own text passed through; GreedyStore ignores the limit so that read_head's own
  // size check is reached.
  Bytes huge = sealed(cipher_, Bytes(kHeadFetchLimit, 0));  // 65,536 + 16 bytes
  const std::string key = head_key("/p/", cipher_);
  seed(huge);
  EXPECT_EQ(unreadable_reason(), key + " holds 65552 bytes, above 65536");

  GreedyStore greedy;
  greedy.seed(key, huge);
  auto head = read_head(greedy, "/p/", cipher_);
  ASSERT_TRUE(head) << head.error().text();
  ASSERT_TRUE(std::holds_alternative<Unreadable>(*head));
  EXPECT_EQ(std::get<Unreadable>(*head).reason, "HEAD is 65552 bytes, over the 65536-byte limit");
}

TEST_F(HeadTest, AMissingHeadIsAbsentAndAFailingStoreAnError) {
  auto head = read();
  ASSERT_TRUE(head);
  EXPECT_TRUE(std::holds_alternative<Absent>(*head));

  // A broken connection must not look like Absent, which would tell the caller that no HEAD
  // exists.
  store_.fail(head_key("/p/", cipher_), StoreError::failed("connection reset"));
  head = read();
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().kind(), SnapshotError::Kind::Store);
  EXPECT_EQ(head.error().text(), "snapshot backend: connection reset");
}

// A sealed body of `image` for generation 5, and the HEAD entry that vouches for it.
struct Body {
  Bytes sealed;
  Generation entry;
};

// flags and n_delta put a wrong header field under a valid seal and digest, leaving only the
// header checks to refuse it. Generation and id are needed before sealing, for the associated
// data; len and digest are taken afterwards because they describe the sealed bytes.
Body make_body(const cipher::Cipher& c, std::string_view image, uint8_t flags = 0, int64_t n_delta = 0) {
  Generation g = entry(5);
  Bytes plain(12, 0);
  plain.insert(plain.end(), {'p', 'e', 'l', 'k', 'i', 'd', 'x', '2', flags});
  // A negative n_delta converts to unsigned and wraps back in the addition: 5 and -1 store 4.
  const uint64_t n = image.size() + n_delta;
  for (int i = 0; i < 8; ++i) plain.push_back(static_cast<uint8_t>(n >> (8 * i)));
  plain.insert(plain.end(), image.begin(), image.end());
  EXPECT_TRUE(c.seal_snapshot_in_place(platform::as_bytes(body_aad(c, g.generation, g.id)), plain));
  g.len = plain.size();
  g.digest = cipher::block_hash(plain);
  return {plain, g};
}

TEST(CheckBody, AnIntactBodyOpensToItsImage) {
  const cipher::Cipher c = drive(7);
  Body body = make_body(c, "X");
  // 29 header bytes, one image byte and the 16-byte tag are 46, the smallest len a HEAD entry may
  // claim.
  EXPECT_EQ(body.sealed.size(), kMinBodyBytes);
  ASSERT_TRUE(check_body(body.sealed, body.entry, c));
  EXPECT_EQ(std::string(body.sealed.begin() + kBodyHeader, body.sealed.end()), "X");
}

// Each case is built so that check_body's earlier tests still pass and the intended one refuses.
TEST(CheckBody, RefusesEveryMismatchAndZeroesTheBuffer) {
  const cipher::Cipher c = drive(7);
  struct Case {
    std::string name;
    Body body;
  };
  std::vector<Case> cases;
  {
    Body b = make_body(c, "image");
    b.sealed.push_back(0);
    cases.push_back({"one byte more than len", b});
  }
  {
    Body b = make_body(c, "image");
    b.sealed[20] ^= 1;
    cases.push_back({"a changed byte", b});
  }
  {
    // The sealed bytes still match len and digest; only the associated data computed from the
    // altered generation makes the open fail.
    Body b = make_body(c, "image");
    b.entry.generation = 6;
    cases.push_back({"renamed to another generation", b});
  }
  {
    Body b = make_body(c, "image");
    b.entry.id[0] ^= 1;
    cases.push_back({"renamed to another id", b});
  }
  {
    Body b = make_body(drive(8), "image");
    cases.push_back({"another key's", b});
  }
  cases.push_back({"flags 1", make_body(c, "image", 1)});
  // The image has five bytes, so these two store 4 and 6; n has to match exactly, not merely fit.
  cases.push_back({"n one short", make_body(c, "image", 0, -1)});
  cases.push_back({"n one long", make_body(c, "image", 0, 1)});
  {
    // A sealed plaintext too short to hold the body's header.
    Generation g = entry(5);
    // 21 bytes, eight short of the body header. Sealed they are 37 and len says so, which puts the
    // refusal after the open.
    Bytes plain(12, 0);
    plain.insert(plain.end(), {'p', 'e', 'l', 'k', 'i', 'd', 'x', '2', 0});
    ASSERT_TRUE(c.seal_snapshot_in_place(platform::as_bytes(body_aad(c, g.generation, g.id)), plain));
    g.len = plain.size();
    g.digest = cipher::block_hash(plain);
    cases.push_back({"no length field", {plain, g}});
  }
  {
    // Keeps this entry's generation and id but reseals a new plaintext, so len and digest are
    // recomputed. Flags and n = 5 are right; only the magic's last character is wrong.
    Body b = make_body(c, "image");
    Bytes plain(12, 0);
    plain.insert(plain.end(), {'p', 'e', 'l', 'k', 'i', 'd', 'x', '1', 0, 5, 0, 0, 0, 0, 0, 0, 0, 'i', 'm', 'a', 'g', 'e'});
    ASSERT_TRUE(c.seal_snapshot_in_place(platform::as_bytes(body_aad(c, b.entry.generation, b.entry.id)), plain));
    b.entry.len = plain.size();
    b.entry.digest = cipher::block_hash(plain);
    b.sealed = plain;
    cases.push_back({"wrong magic", b});
  }
  for (Case& k : cases) {
    EXPECT_FALSE(check_body(k.body.sealed, k.body.entry, c)) << k.name;
    // Holds for cases refused before decryption too, where the buffer still had ciphertext in it.
    EXPECT_EQ(std::count(k.body.sealed.begin(), k.body.sealed.end(), 0), static_cast<long>(k.body.sealed.size()))
        << k.name;
  }
}

}  // namespace
}  // namespace pelk::snapshot

/*
 * Seals small bodies in memory, seeds them into a fresh MemoryStore and asks verify_body whether
 * the store still holds what the SealedBody describes. build makes a body whose stored bytes and
 * figures agree; each rejected case then upsets one thing, so that one check has to catch it while
 * the earlier ones pass. The last test seeds nothing and looks at how the store's own error is
 * carried through.
 */
#include "daemon/core/durability/snapshot/verify_body.h"

#include <gtest/gtest.h>

#include <string>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "testing/memory_store.h"
#include "testing/snapshot_drive.h"

namespace pelk::snapshot {
namespace {

using testing::MemoryStore;
using testing::SnapshotDrive;

// A sealed body as a take builds it: header, image, sealed under `aad`, with its figures.
struct Built {
  Bytes sealed;
  SealedBody body;
};

// With the defaults the result is acceptable. A wrong `flags` or `length_field` goes in before the
// seal, so length, digest and opening still agree and only the header is off.
Built build(const cipher::Cipher& cipher, const std::string& key, const std::string& aad, const Bytes& image,
            uint8_t flags = 0, std::optional<uint64_t> length_field = std::nullopt) {
  std::string text(12, '\0');
  text += "pelkidx2";
  text += static_cast<char>(flags);
  uint64_t n = length_field.value_or(image.size());
  // Little-endian, low byte first: 300 is written as 2c 01 and six zero bytes.
  for (int i = 0; i < 8; ++i) text += static_cast<char>(n >> (8 * i));
  text.append(image.begin(), image.end());
  Bytes plain(text.begin(), text.end());
  EXPECT_TRUE(cipher.seal_snapshot_in_place(platform::as_bytes(aad), plain));
  Built b;
  // The sealed length and digest are taken after the seal, which works in place, and before
  // `plain` is moved from.
  b.body = SealedBody{key, aad, plain.size(), cipher::block_hash(plain), image.size(), cipher::block_hash(image)};
  b.sealed = std::move(plain);
  return b;
}

TEST(VerifyBody, AcceptsOnlyTheBytesThatWereSealed) {
  SnapshotDrive drive;
  const auto& cipher = drive.cipher();
  const BodyId id = SnapshotDrive::entry(3).id;
  const std::string key = body_key("", cipher, 3, id);
  const std::string aad = body_aad(cipher, 3, id);
  const Bytes image(300, 0x5a);
  Bytes other_image = image;
  other_image[7] ^= 1;

  struct Case {
    const char* name;
    std::function<Built()> make;
    bool accepted;
  };
  const Case cases[] = {
      {"the body as sealed", [&] { return build(cipher, key, aad, image); }, true},
      {"one byte more in the store",
       [&] {
         Built b = build(cipher, key, aad, image);
         b.sealed.push_back(0);
         return b;
       },
       false},
      {"a changed byte",
       [&] {
         Built b = build(cipher, key, aad, image);
         // The image starts at 12 + 8 + 1 + 8 = 29, so index 40 falls inside it. The length still
         // matches but the digest no longer does.
         b.sealed[40] ^= 1;
         return b;
       },
       false},
      {"sealed under another body's name",
       [&] {
         // Sealed for 4 but presented with the aad for 3: length and digest match, and opening is
         // what fails.
         Built b = build(cipher, key, body_aad(cipher, 4, id), image);
         b.body.aad = aad;
         return b;
       },
       false},
      {"flags 1", [&] { return build(cipher, key, aad, image, 1); }, false},
      {"a length field that is not the image's", [&] { return build(cipher, key, aad, image, 0, image.size() - 1); },
       false},
      {"another image, its own digest",
       [&] {
         Built b = build(cipher, key, aad, other_image);
         b.body.image_hash = cipher::block_hash(image);
         return b;
       },
       false},
      {"a copy of another size",
       [&] {
         Built b = build(cipher, key, aad, image);
         b.body.size = image.size() + 1;
         return b;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore store;
    Built b = c.make();
    store.seed(key, b.sealed);
    auto r = verify_body(store, cipher, b.body);
    EXPECT_EQ(r.ok(), c.accepted);
    if (!r.ok() && !c.accepted) {
      // Only the body with a byte appended is longer than sealed_len, and there the read itself
      // fails; the others are read back and then refused.
      std::string expected = b.sealed.size() > b.body.sealed_len
                                 ? "reading back " + key + ": "
                                 : key + " read back from the backend is not the snapshot that was sealed";
      // 24 is the length of "snapshot not published: ". Comparing a prefix leaves the store's own
      // wording after "reading back" unchecked.
      EXPECT_EQ(r.error().text().substr(0, 24 + expected.size()), "snapshot not published: " + expected);
    }
  }
}

TEST(VerifyBody, AMissingBodyIsCorruptWithTheStoresAnswer) {
  SnapshotDrive drive;
  MemoryStore store;
  SealedBody body{"snapshots/x/1", "aad", 100, {}, 55, {}};
  auto r = verify_body(store, drive.cipher(), body);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), SnapshotError::Kind::Corrupt);
  EXPECT_EQ(r.error().text().rfind("snapshot not published: reading back snapshots/x/1: no object at ", 0), 0u)
      << r.error().text();
}

}  // namespace
}  // namespace pelk::snapshot

/*
 * Builds sealed snapshots step by step in an in-memory store. The usual path is index_image, which
 * seeds the payload objects and returns database bytes, then put_body, which wraps, seals and
 * stores them and returns an entry, then put_head with the entries gathered so far. put_body is
 * itself made of body_plaintext, seal_body and put_sealed, so a test can alter the bytes between
 * two of them. The same cipher and prefix have to serve all steps, since keys and associated data
 * are built from them.
 */
#include "testing/snapshot_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::testing {
namespace {

// Counts up from the seed: 7 gives 7, 8, 9 and so on, wrapping past 255. The key therefore differs
// from the one SnapshotDrive makes of the same seed.
cipher::Key key_of(uint8_t seed) {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i);
  return k;
}

// ASSERT_TRUE returns from this function only: the test is marked as failed, but the caller
// carries on with its next statement.
void must(const sql::SqlResult<void>& r, const std::string& what) {
  ASSERT_TRUE(r.ok()) << what << ": " << r.error().message;
}

}  // namespace

SnapshotFixture::SnapshotFixture(uint8_t key_seed, std::string p) : cipher(key_of(key_seed)), prefix(std::move(p)) {}

// Depends on the file name alone, so a second image with a file of the same name seeds the same
// key again.
std::string SnapshotFixture::payload_key(const std::string& file) const {
  return snapshot::join(prefix, "packs/" + file);
}

snapshot::Bytes SnapshotFixture::index_image(const std::vector<FixtureFile>& files,
                                             const std::function<void(sql::Conn&)>& edit) {
  // The counter gives each call a folder of its own (source-1, source-2), so several images can be
  // made by one fixture; VACUUM INTO also refuses a target that already has content.
  const std::string source = dir.join("source-" + std::to_string(++images_));
  EXPECT_TRUE(platform::make_private_folder(source).ok());
  const std::string image_path = platform::join(source, "image.sqlite");
  {
    auto opened = index::Index::open(platform::join(source, "index.sqlite"));
    if (!opened) {
      ADD_FAILURE() << "index: " << opened.error().display();
      return {};
    }
    sql::Conn& c = opened->conn();
    // Runs on across files, so blocks of later files count as used and dirtied later.
    int64_t seq = 0;
    for (const FixtureFile& f : files) {
      uint64_t size = 0;
      for (const std::string& b : f.blocks) size += b.size();
      must(c.run("INSERT INTO files (parent, name, dir, size) VALUES (0, ?1, 0, ?2)", f.name,
                 static_cast<int64_t>(size)),
           "file");
      const int64_t id = c.last_insert_rowid();
      snapshot::Bytes payload;
      uint64_t at = 0;
      for (size_t i = 0; i < f.blocks.size(); ++i) {
        auto plain = platform::as_bytes(f.blocks[i]);
        const cipher::Hash hash = cipher::block_hash(plain);
        auto sealed = cipher.seal(hash, plain);
        EXPECT_TRUE(sealed.ok());
        must(c.run("INSERT OR IGNORE INTO objects (hash, len, resident, last_used, dirty_seq) "
                   "VALUES (?1, ?2, 1, ?3, ?3)",
                   sql::Blob{hash}, static_cast<int64_t>(plain.size()), ++seq),
             "object");
        must(c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, ?2, ?3, ?4)", id,
                   static_cast<int64_t>(i), static_cast<int64_t>(at), sql::Blob{hash}),
             "block");
        // `offset` counts sealed bytes in the payload, while byte_offset above counts plain bytes
        // in the file. For blocks "abc" and "de" the byte offsets are 0 and 3, but the second
        // block's payload offset is the sealed length of the first. The row must be written before
        // the append below, while payload.size() is still the block's start.
        must(c.run("INSERT OR IGNORE INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)",
                   sql::Blob{hash}, payload_key(f.name), static_cast<int64_t>(payload.size()),
                   static_cast<int64_t>(sealed->size())),
             "location");
        payload.insert(payload.end(), sealed->begin(), sealed->end());
        at += plain.size();
      }
      // A file without blocks gets its row with size 0 but no payload object.
      if (!payload.empty()) store.seed(payload_key(f.name), payload);
    }
    // Comes before the VACUUM so that the edits are in the image; the payloads are already stored
    // and are not made again.
    if (edit) edit(c);
    must(c.run("VACUUM INTO ?1", image_path), "vacuum");
  }
  // The index was closed at the end of the block above; the image is a separate, complete database
  // file.
  auto bytes = platform::read_file(image_path);
  EXPECT_TRUE(bytes.ok());
  return snapshot::Bytes(bytes->begin(), bytes->end());
}

snapshot::Bytes SnapshotFixture::body_plaintext(std::span<const uint8_t> image) {
  const uint64_t n = image.size();
  snapshot::Bytes out(snapshot::kBodyHeader + n, 0);
  std::memcpy(out.data() + 12, "pelkidx2", 8);
  // The length is little-endian in bytes 21 to 28, after the flags byte at 20: an image of 4096
  // bytes gives 0x00, 0x10 and then six zeros.
  for (int i = 0; i < 8; ++i) out[21 + i] = static_cast<uint8_t>(n >> (8 * i));
  // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
  if (n > 0) std::memcpy(out.data() + snapshot::kBodyHeader, image.data(), n);
  return out;
}

// Takes the plaintext by value and seals that copy in place. Generation and id go into the
// associated data, so sealing under one pair and listing under another makes a body that does not
// match its entry.
snapshot::Bytes SnapshotFixture::seal_body(uint64_t generation, const snapshot::BodyId& id,
                                           snapshot::Bytes plaintext) const {
  const std::string aad = snapshot::body_aad(cipher, generation, id);
  EXPECT_TRUE(cipher.seal_snapshot_in_place(platform::as_bytes(aad), plaintext).ok());
  return plaintext;
}

snapshot::Generation SnapshotFixture::put_sealed(uint64_t generation, const snapshot::BodyId& id,
                                                 snapshot::Bytes sealed, const snapshot::Digest& parent) {
  snapshot::Generation g;
  g.generation = generation;
  g.at = 1'760'000'000 + generation;
  g.id = id;
  g.len = sealed.size();
  // Length and digest cover the sealed bytes, not the image, and must be taken before the move
  // below empties `sealed`.
  g.digest = cipher::block_hash(sealed);
  g.parent = parent;
  store.seed(body_key(g), std::move(sealed));
  return g;
}

snapshot::Generation SnapshotFixture::put_body(uint64_t generation, std::span<const uint8_t> image,
                                               const snapshot::Digest& parent) {
  snapshot::BodyId id{};
  // Generation 2 gives an id of 0xa2 bytes. The id depends on the generation alone, so a second
  // body for the same generation lands on the same key, even with another parent.
  id.fill(static_cast<uint8_t>(0xa0 + generation));
  return put_sealed(generation, id, seal_body(generation, id, body_plaintext(image)), parent);
}

std::string SnapshotFixture::body_key(const snapshot::Generation& g) const {
  return snapshot::body_key(prefix, cipher, g.generation, g.id);
}

void SnapshotFixture::put_head(const std::vector<snapshot::Generation>& generations) {
  snapshot::Bytes head = snapshot::encode_head(generations);
  EXPECT_TRUE(cipher.seal_snapshot_in_place(platform::as_bytes(snapshot::head_aad(cipher)), head).ok());
  store.seed(snapshot::head_key(prefix, cipher), std::move(head));
}

sql::Conn SnapshotFixture::open_restored() const {
  // Without SQLITE_OPEN_CREATE, a restore that left no file shows as a failed open, not as a new
  // empty database.
  auto c = sql::Conn::open(index_path(), SQLITE_OPEN_READWRITE);
  EXPECT_TRUE(c.ok());
  EXPECT_TRUE(names::register_name_key(c->raw()).ok());
  return std::move(c).value();
}

}  // namespace pelk::testing

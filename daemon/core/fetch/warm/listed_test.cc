// Warming a listed folder's heads through a real drive cache and the fetch pool.
#include "daemon/core/fetch/warm/listed.h"

#include <gtest/gtest.h>

#include <cstring>

#include "daemon/core/cache/test_cache.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/fetch/pool/cache_drive.h"
#include "daemon/core/fetch/pool/memory_drive.h"

namespace pelk::warm {
namespace {

using cache::test::sql;
using pool::Bytes;
using pool::Hash;
using cache::test::TestBlock;
// Sixteen of these make 1 MiB, so a clip of 32 blocks is 2 MiB; the expected byte counts rest on
// that.
constexpr uint32_t kBlock = 65536;

// A block of given plaintext, sealed under the drive's key.
TestBlock block_of(Bytes plain, const cipher::Key& key) {
  // The hash is taken from the plaintext and goes into the seal, so a block whose bytes were
  // edited has to pass through here again.
  TestBlock b;
  b.plain = std::move(plain);
  b.hash = cipher::block_hash(b.plain);
  b.sealed = cipher::Cipher(key).seal(b.hash, b.plain).value();
  return b;
}

// Writes the most significant byte first, as box lengths are stored: 24 becomes 0, 0, 0, 24. The
// caller makes sure that four bytes exist from at.
void be32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A drive with one folder, id 50, and a memory backend. Clips go in before start, because start
// moves drive.cache away and clip writes its rows through it.
struct Folder {
  cache::test::Drive drive{"pelk-warm"};
  std::shared_ptr<cache::Cache> cache;
  std::shared_ptr<pool::testing::MemoryBackend> backend = std::make_shared<pool::testing::MemoryBackend>();
  std::shared_ptr<pool::Pool> pool;
  std::map<int64_t, std::vector<TestBlock>> files;

  Folder() {
    drive.open();
    sql(drive.cache->index, "INSERT INTO files (id, parent, name, dir, size) VALUES (50, 0, 'clips', 1, 0)");
  }
  // The body runs before the members are destroyed, so release happens while the pool still
  // exists.
  ~Folder() { backend->release(); }

  // A clip of 32 blocks whose first block starts with an "ftyp" box and a 1 MiB "moov" box.
  void clip(int64_t id, const std::string& name, int64_t mtime) {
    std::vector<TestBlock> blocks;
    for (uint32_t i = 0; i < 32; ++i) {
      // id * 100 + i differs for each block of each clip, as i stays below 100. Equal blocks would
      // share a hash and blur the resident counts.
      Bytes plain = cache::test::make_block(static_cast<uint32_t>(id * 100 + i), kBlock, drive.key).plain;
      if (i == 0) {
        // A box starts with four bytes of length and four of type. The "ftyp" box covers bytes 0
        // to 24, so "moov" starts at 24, has its type at 28 and ends at 1048600.
        be32(plain, 0, 24);
        std::memcpy(&plain[4], "ftyp", 4);
        be32(plain, 24, 1'048'576);
        std::memcpy(&plain[28], "moov", 4);
      }
      blocks.push_back(block_of(std::move(plain), drive.key));
    }
    (void)drive.add_file(id, blocks);
    // add_file has to come first: an UPDATE on a missing row would change nothing. The mtime
    // decides which clip counts as newest.
    sql(drive.cache->index, "UPDATE files SET parent = 50, name = '" + name + "', mtime = " + std::to_string(mtime) +
                                " WHERE id = " + std::to_string(id));
    std::vector<std::pair<Hash, Bytes>> sealed;
    for (const TestBlock& b : blocks) sealed.emplace_back(b.hash, b.sealed);
    backend->put_sealed("pack-" + std::to_string(id), sealed);
    files[id] = blocks;
  }
  void start() {
    cache = std::shared_ptr<cache::Cache>(std::move(drive.cache));
    {
      // The lock ends with the inner block, before the pool is given the cache.
      std::lock_guard lock(cache->mu);
      cache->set_readahead_reserve(64ull << 20);
    }
    auto made = pool::Pool::with_config(std::make_shared<pool::CacheDrive>(cache), backend, 8, 2,
                                        opening::OpeningConfig{});
    ASSERT_TRUE(made.ok());
    pool = std::move(made).value();
  }
  int64_t resident_blocks(int64_t id) {
    // The pool's threads share this cache, so its index is queried under the lock.
    std::lock_guard lock(cache->mu);
    return cache::test::sql_int(cache->index, "SELECT count(*) FROM objects o JOIN blocks b ON b.hash = o.hash WHERE "
                                              "o.resident = 1 AND b.file_id = " + std::to_string(id));
  }
};

TEST(WarmListed, NewestClipsHeadTailAndMovieBoxWithinTheCaps) {
  Folder f;
  f.clip(1, "a.MOV", 300);
  f.clip(2, "b.mp4", 100);
  f.clip(3, "notes.txt", 200);
  f.start();
  opening::OpeningConfig config;
  // One file only: "a.MOV" is the newest and wins, "b.mp4" exceeds the file cap, and "notes.txt"
  // is no media file although it is newer than "b.mp4".
  config.warm_heads_files = 1;
  // A head of one block leaves most of the movie box to the second stage.
  config.warm_heads_head_bytes = kBlock;
  Heads heads(config, 64ull << 20);
  auto index = index::Index::open(platform::join(f.drive.root, "index.sqlite"));
  ASSERT_TRUE(index.ok());
  const auto now = Heads::Clock::now();
  auto warmed = listed(heads, *f.pool, *index, 50, std::nullopt, now);
  ASSERT_TRUE(warmed);
  ASSERT_TRUE(warmed->ok()) << warmed->error().display();
  const FolderWarmed& w = warmed->value();
  EXPECT_EQ(w.files, 1u);
  // First stage: the last MiB and the first block; second: the movie box up to the last MiB.
  EXPECT_EQ(w.bytes, 32u * kBlock);
  EXPECT_EQ(f.resident_blocks(1), 32);
  EXPECT_EQ(f.resident_blocks(2), 0);
  EXPECT_FALSE(w.message) << *w.message;
  const std::string l = line(w, "/clips");
  // rfind from position 0 tests for a prefix. The text is checked in two pieces because the ms
  // value between them varies.
  EXPECT_EQ(l.rfind("warm-heads: folder=/clips files=1 bytes=2097152 ms=", 0), 0u) << l;
  EXPECT_NE(l.find(" skipped=2 failed=0 (not-media=1 over-file-cap=1 over-byte-cap=0 already-local=0)"),
            std::string::npos)
      << l;
  EXPECT_FALSE(listed(heads, *f.pool, *index, 50, std::nullopt, now + std::chrono::seconds(59)))
      << "taken up again only after 60 s";
  auto again = listed(heads, *f.pool, *index, 50, std::string("the drive's backend is Offline"),
                      now + std::chrono::seconds(60));
  ASSERT_TRUE(again && again->ok());
  EXPECT_EQ(*again->value().message, "nothing fetched: the drive's backend is Offline");
  // A refusal returns before the elapsed time is filled in.
  EXPECT_EQ(again->value().ms, 0u);
}

TEST(WarmListed, AFailedFetchStopsTheWarmAndSaysWhere) {
  Folder f;
  f.clip(4, "c.m4v", 1);
  // Each get fails, so the first stage already ends the warm and no movie box is looked for.
  f.backend->behave([](uint64_t, const pool::testing::MemoryBackend::Get&) {
    return pool::testing::Behaviour{.fail = std::string("403 AccessDenied")};
  });
  f.start();
  Heads heads(opening::OpeningConfig{}, 64ull << 20);
  auto index = index::Index::open(platform::join(f.drive.root, "index.sqlite"));
  ASSERT_TRUE(index.ok());
  auto warmed = listed(heads, *f.pool, *index, 50, std::nullopt, Heads::Clock::now());
  // The result is still ok: a failed fetch shows up in message and failed, not as an index error.
  ASSERT_TRUE(warmed && warmed->ok());
  const FolderWarmed& w = warmed->value();
  ASSERT_TRUE(w.message);
  EXPECT_EQ(w.message->rfind("the warm stopped, the rest of these clips stay cold: block ", 0), 0u) << *w.message;
  EXPECT_GT(w.failed, 0u);
}

}  // namespace
}  // namespace pelk::warm

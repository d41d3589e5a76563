// Fixtures the block cache tests share: a drive root in a temporary folder with a real index and
// store set under a made-up key, blocks of known bytes with their sealed forms, and rows written
// straight into the index so each test states what it starts from.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/stage_test_drive.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/index/index.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/crash.h"
#include "testing/temp_dir.h"

namespace pelk::cache::test {

inline cipher::Key test_key(uint8_t seed = 7) {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i * 3);
  return k;
}

// One block of made-up bytes: its plaintext, hash and sealed form under a key.
struct TestBlock {
  Bytes plain;
  Hash hash{};
  Bytes sealed;
};

// `len` bytes that differ for every n.
inline TestBlock make_block(uint32_t n, uint32_t len, const cipher::Key& key = test_key()) {
  TestBlock b;
  b.plain.resize(len);
  uint64_t x = 0x9e3779b97f4a7c15ull * (n + 1);
  for (uint32_t i = 0; i < len; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b.plain[i] = static_cast<uint8_t>(x);
  }
  b.hash = cipher::block_hash(b.plain);
  auto sealed = cipher::Cipher(key).seal(b.hash, b.plain);
  if (!sealed) ADD_FAILURE() << "seal failed: " << sealed.error().text;
  b.sealed = sealed.ok() ? *sealed : Bytes{};
  return b;
}

inline std::string blob(const Hash& h) { return "x'" + platform::to_hex(h) + "'"; }

inline void sql(index::Index& idx, const std::string& q) {
  auto r = idx.conn().exec(q);
  ASSERT_TRUE(r.ok()) << q << ": " << r.error().message;
}

inline int64_t sql_int(index::Index& idx, const std::string& q) {
  auto v = idx.conn().query_int(q);
  if (!v) {
    ADD_FAILURE() << q << ": " << v.error().message;
    return -1;
  }
  return v->value_or(-1);
}

// A drive root with "blocks", "tmp" and an index, and its cache opened on demand.
struct Drive {
  explicit Drive(std::string tag = "pelk-cache") : dir(tag) {}

  testing::TempDir dir;
  std::string root = dir.path();
  cipher::Key key = test_key();
  std::unique_ptr<Cache> cache;

  Cache& open(uint64_t limit = 1ull << 40) {
    auto c = Cache::open(root, limit, key);
    if (!c) ADD_FAILURE() << "open failed: " << c.error().text();
    cache = std::move(c).value();
    // A test machine's disk need not have the free space a user's Mac keeps before it caches: the
    // fixture keeps none, and the tests of the floor set their own.
    cache->stores.mac.floor = 0;
    return *cache;
  }

  // Object rows (not resident unless said), one file holding them in order, and a backend
  // location for each; answers the file's rows as the index reads them.
  std::vector<index::BlockRow> add_file(int64_t id, const std::vector<TestBlock>& blocks, bool unsent = false,
                                        bool resident = false) {
    index::Index& idx = cache->index;
    uint64_t offset = 0;
    sql(idx, "INSERT INTO files (id, parent, name, dir, size) VALUES (" + std::to_string(id) + ", 0, 'f" +
                 std::to_string(id) + "', 0, 0)");
    std::vector<index::BlockRow> rows;
    for (uint32_t i = 0; i < blocks.size(); ++i) {
      const TestBlock& b = blocks[i];
      sql(idx, "INSERT OR IGNORE INTO objects (hash, len, resident, last_used, dirty_seq) VALUES (" + blob(b.hash) +
                   ", " + std::to_string(b.plain.size()) + ", " + (resident ? "1" : "0") + ", 0, " +
                   (unsent ? "1" : "NULL") + ")");
      sql(idx, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(id) + ", " +
                   std::to_string(i) + ", " + std::to_string(offset) + ", " + blob(b.hash) + ")");
      if (!unsent) {
        sql(idx, "INSERT OR IGNORE INTO locations (hash, okey, offset, sealed_len) VALUES (" + blob(b.hash) +
                     ", 'c/s/p/pack', " + std::to_string(offset) + ", " + std::to_string(b.sealed.size()) + ")");
      }
      index::BlockRow r;
      r.file_id = id;
      r.idx = i;
      r.byte_offset = offset;
      r.len = static_cast<uint32_t>(b.plain.size());
      r.hash = b.hash;
      r.unsent = unsent;
      r.resident = resident;
      rows.push_back(r);
      offset += b.plain.size();
    }
    sql(idx, "UPDATE files SET size = " + std::to_string(offset) + " WHERE id = " + std::to_string(id));
    return rows;
  }

  bool resident_in_index(const Hash& h) {
    return sql_int(cache->index, "SELECT resident FROM objects WHERE hash = " + blob(h)) == 1;
  }
  // The block's sealed file in this Mac's store, or "" when there is none.
  std::string sealed_file(const Hash& h) const {
    auto bytes = platform::read_file(cache->stores.mac.sharded(h));
    return bytes.ok() ? *bytes : std::string();
  }
};

// Another process holding one of the drive's lock files (flock `mode`) until told to let go, or
// for 10 s at most.
class OtherProcess {
 public:
  OtherProcess(const std::string& path, int mode) {
    if (::pipe(ready_) != 0 || ::pipe(go_) != 0) throw std::runtime_error("pipe");
    child_ = std::thread([this, path, mode] {
      end_ = pelk::testing::run_child([&] {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, mode) != 0) ::_exit(3);
        char c = 'r';
        if (::write(ready_[1], &c, 1) != 1) ::_exit(4);
        pollfd p{go_[0], POLLIN, 0};
        ::poll(&p, 1, 10000);
      });
    });
    char c;
    pollfd p{ready_[0], POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1 || ::read(ready_[0], &c, 1) != 1) {
      let_go();
      throw std::runtime_error("the other process did not take its lock");
    }
  }
  ~OtherProcess() { let_go(); }
  void let_go() {
    if (!child_.joinable()) return;
    char c = 'g';
    (void)!::write(go_[1], &c, 1);
    child_.join();
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) ::close(fd);
  }
  const pelk::testing::ChildEnd& end() const { return end_; }

 private:
  int ready_[2]{-1, -1};
  int go_[2]{-1, -1};
  std::thread child_;
  pelk::testing::ChildEnd end_;
};

// ---- Helpers for trimming and eviction tests ----

// A block hash made from a number, apart from every made-up block's content hash.
inline Hash numbered(uint32_t n) {
  Hash h{};
  h[0] = 0xE7;
  for (int i = 0; i < 4; ++i) h[28 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
  return h;
}

enum class BlockIs {
  Clean,     // reclaimable: mapped by no file, nothing owed
  Unsent,    // owed to the object store
  Pinned,    // a block of a file kept offline
  Located,   // mapped by a plain file, with a backend location: reclaimable, and fetched again if lost
};

// A resident block as the index holds it, with a file of `len` bytes in this Mac's store (unless
// with_file is false). File 900 is the plain file and 901 the pinned one that map blocks.
inline void resident_block(Drive& d, const Hash& h, uint32_t len, int64_t stamp, BlockIs held = BlockIs::Clean,
                           bool with_file = true) {
  index::Index& idx = d.cache->index;
  sql(idx, "INSERT OR IGNORE INTO files (id, parent, name, dir, size) VALUES (900, 0, 'plain', 0, 0)");
  sql(idx, "INSERT OR IGNORE INTO files (id, parent, name, dir, size, pinned) VALUES (901, 0, 'kept', 0, 0, 1)");
  sql(idx, "INSERT INTO objects (hash, len, resident, last_used, dirty_seq) VALUES (" + blob(h) + ", " +
               std::to_string(len) + ", 1, " + std::to_string(stamp) + ", " + (held == BlockIs::Unsent ? "1" : "NULL") +
               ")");
  if (held == BlockIs::Pinned || held == BlockIs::Located) {
    std::string file = held == BlockIs::Pinned ? "901" : "900";
    sql(idx, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + file +
                 ", (SELECT count(*) FROM blocks WHERE file_id = " + file + "), 0, " + blob(h) + ")");
    sql(idx, "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + blob(h) + ", 'c/s/p/pack', 0, " +
                 std::to_string(len + 28) + ")");
  }
  if (!with_file) return;
  const stores::Store& mac = d.cache->stores.mac;
  std::string tmp = mac.tmp(h);
  auto fd = mac.open_tmp(tmp);
  ASSERT_TRUE(fd.ok());
  ASSERT_TRUE(platform::write_all(fd->get(), std::string(len, 's'), tmp).ok());
  ASSERT_TRUE(mac.place(tmp, h, false).ok());
}

// `count` resident blocks of a pinned file, never reclaimable, stamps first_stamp onwards, without
// files: rows that eviction pages show and trims read past.
inline void pinned_filler(Drive& d, uint32_t count, int64_t first_stamp, uint32_t len = 1) {
  index::Index& idx = d.cache->index;
  sql(idx, "INSERT OR IGNORE INTO files (id, parent, name, dir, size, pinned) VALUES (901, 0, 'kept', 0, 0, 1)");
  sql(idx, "BEGIN");
  for (uint32_t i = 0; i < count; ++i) {
    Hash h{};
    h[0] = 0xF1;
    for (int b = 0; b < 4; ++b) h[28 + b] = static_cast<uint8_t>(i >> (24 - 8 * b));
    ASSERT_TRUE(idx.conn()
                    .run("INSERT INTO objects (hash, len, resident, last_used) VALUES (?1, ?2, 1, ?3)", pelk::sql::Blob{h},
                         len, first_stamp + static_cast<int64_t>(i))
                    .ok());
    ASSERT_TRUE(idx.conn()
                    .run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (901, ?1, 0, ?2)",
                         static_cast<int64_t>(100000 + i), pelk::sql::Blob{h})
                    .ok());
  }
  sql(idx, "COMMIT");
}

inline bool has_file(const Drive& d, const Hash& h) { return d.cache->stores.mac.holds(h); }

// ---- Helpers for staging and install tests ----

}  // namespace pelk::cache::test

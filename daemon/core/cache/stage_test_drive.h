// A small drive for the staging, install and scrub tests: a drive root in a temporary folder with
// its block stores opened for a key, a real index.sqlite, and helpers that state the index rows and
// block files a test starts from.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/cache/stage_at.h"
#include "daemon/core/cache/stage_write.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/index/index.h"
#include "daemon/core/stores/stores.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::cache::test {

inline cipher::Key drive_key(uint8_t seed = 7) {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + 3 * i);
  return k;
}

inline platform::Bytes bytes_of(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

inline SaveChunk chunk_of(std::string_view text, uint64_t offset = 0) {
  platform::Bytes b = bytes_of(text);
  return SaveChunk{chunk::Block{cipher::block_hash(b), offset, static_cast<uint32_t>(b.size())}, b};
}

inline struct timespec wall_now() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

inline struct timespec shifted(struct timespec t, int64_t seconds) {
  t.tv_sec += seconds;
  return t;
}

inline void set_mtime(const std::string& path, const struct timespec& when) {
  struct timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class TestDrive {
 public:
  explicit TestDrive(cipher::Key key = drive_key()) : key(key), cipher(key) {
    auto s = stores::Stores::open(dir.path(), key);
    if (!s) ADD_FAILURE() << s.error().text;
    stores = std::move(s).value();
    reopen_index();
  }

  void reopen_index() {
    auto i = index::Index::open(index_path());
    if (!i) ADD_FAILURE() << i.error().display();
    index.emplace(std::move(i).value());
  }

  const std::string& root() const { return dir.path(); }
  std::string index_path() const { return dir.join("index.sqlite"); }

  void sql(const std::string& statement) {
    auto r = index->conn().exec(statement);
    ASSERT_TRUE(r.ok()) << statement << ": " << r.error().display();
  }

  // A file row, so the index is not empty.
  void file_row(int64_t id, uint64_t size = 0) {
    sql("INSERT INTO files (id, parent, name, dir, size) VALUES (" + std::to_string(id) + ", 0, 'f" +
        std::to_string(id) + "', 0, " + std::to_string(size) + ")");
  }

  // An objects row for the block of `c`.
  void object_row(const SaveChunk& c, bool resident) {
    sql("INSERT INTO objects (hash, len, resident, last_used) VALUES (x'" + platform::to_hex(c.block.hash) + "', " +
        std::to_string(c.block.len) + ", " + (resident ? "1" : "0") + ", 1)");
  }

  // Writes the block's sealed file into this Mac's store (sealed under `sealer`, named under the
  // drive key) and answers its path.
  std::string put_block(const SaveChunk& c, const cipher::Cipher* sealer = nullptr) {
    auto r = stage_at(stores.mac, sealer ? *sealer : cipher, c.block.hash, c.block.len, c.bytes, false);
    if (!r) ADD_FAILURE() << r.error().text();
    return stores.mac.sharded(c.block.hash);
  }

  std::string put_tmp(std::string_view name) {
    std::string p = dir.join(std::string("tmp/") + std::string(name));
    auto fd = platform::open_file(p, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!fd) ADD_FAILURE() << fd.error().text;
    else if (auto w = platform::write_all(fd->get(), std::string_view("partial"), p); !w) ADD_FAILURE() << w.error().text;
    return p;
  }

  testing::TempDir dir{"pelk-cache"};
  cipher::Key key;
  cipher::Cipher cipher;
  stores::Stores stores;
  std::optional<index::Index> index;
};

// The temporary files of block writes and moves a store folder holds: those beside the blocks in
// its shard folders, then those in tmp/.
inline std::vector<std::string> temporaries_in(const std::string& store_folder) {
  auto beside = stores::shard_temporaries(store_folder);
  EXPECT_TRUE(beside.ok()) << (beside.ok() ? "" : beside.error().text);
  std::vector<std::string> out = beside.ok() ? *beside : std::vector<std::string>{};
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(store_folder + "/tmp", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) out.push_back(it->path().string());
  }
  return out;
}

}  // namespace pelk::cache::test

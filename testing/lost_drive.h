// A drive root whose index is lost, for tests of bringing it back: this Mac's block store with
// block files sealed under the drive key, per-file manifests in a store held in memory that can be
// told not to answer, restores that succeed (by building from those manifests) or fail as chosen,
// and a wall clock that stands still.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/durability/rebuild/ensure.h"
#include "daemon/core/publication/manifest/names.h"
#include "daemon/core/publication/manifest/rebuild.h"
#include "daemon/core/publication/manifest/row.h"
#include "daemon/core/stores/store.h"
#include "daemon/core/stores/stores.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/memory_store.h"
#include "testing/temp_dir.h"

namespace pelk::rebuild::test {

// A memory store whose reachability probe can be made to fail.
class ProbedStore : public testing::MemoryStore {
 public:
  std::optional<snapshot::StoreError> unreachable;
  Result<void, snapshot::StoreError> reachable(std::chrono::milliseconds) override {
    if (unreachable) return Err(*unreachable);
    return {};
  }
};

// A block file this Mac holds.
struct Held {
  cipher::Hash hash{};
  uint32_t len = 0;
  uint64_t sealed_len = 0;
  std::string name;  // its file name
  std::string path;
};

// The drive root and its backend; LostDrive is the same as a test fixture.
class LostRoot {
 public:
  static constexpr int64_t kNow = 1700000000;
  const std::string kPrefix = "drv/";

  testing::TempDir dir{"lost"};
  std::string root = dir.join("drive");
  cipher::Key key = [] {
    cipher::Key k{};
    for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(3 + i);
    return k;
  }();
  cipher::Cipher cipher{key};
  ProbedStore store;
  Restore restore = failing_restore(snapshot::SnapshotError::no_snapshots(0));

  LostRoot() {
    auto made = stores::Stores::open(root, key);
    EXPECT_TRUE(made.ok()) << made.error().text;
  }

  std::string index_path() const { return root + "/index.sqlite"; }
  Backend backend() { return Backend{&store, kPrefix, restore}; }
  static WallSeconds clock() {
    return [] { return kNow; };
  }

  // Seals the text as a block into this Mac's store, or into another store folder.
  Held hold(std::string_view text) const { return hold_in(root, text); }
  Held hold_in(const std::string& store_folder, std::string_view text) const {
    const auto bytes = platform::as_bytes(text);
    Held h;
    h.hash = cipher::block_hash(bytes);
    h.len = static_cast<uint32_t>(text.size());
    auto sealed = cipher.seal(h.hash, bytes);
    EXPECT_TRUE(sealed.ok());
    const stores::Stores set = stores::Stores::fresh(store_folder, key);
    h.path = set.mac.sharded(h.hash);
    h.name = platform::last_component(h.path);
    h.sealed_len = sealed->size();
    std::filesystem::create_directories(platform::folder_of(h.path));
    EXPECT_TRUE(platform::replace_file(h.path, std::string(sealed->begin(), sealed->end())).ok());
    return h;
  }

  // Block files in this Mac's store.
  uint64_t block_files() const {
    auto walk = stores::files(root);
    EXPECT_TRUE(walk.ok());
    uint64_t n = 0;
    while (walk->next()) ++n;
    return n;
  }

  // A file in the root whose blocks are the held ones, each shipped or not.
  static manifest::ManifestRow file_row(int64_t id, std::string name, const std::vector<std::pair<Held, bool>>& blocks) {
    manifest::ManifestRow r;
    r.id = id;
    r.name = std::move(name);
    uint64_t offset = 0;
    for (const auto& [held, shipped] : blocks) {
      manifest::ManifestBlock b;
      b.idx = static_cast<uint32_t>(r.blocks.size());
      b.byte_offset = offset;
      b.hash = held.hash;
      b.len = held.len;
      if (shipped) {
        b.location = manifest::BlockLocation{"drv/c/dev/p/" + std::string(64, 'c'), offset,
                                             static_cast<uint32_t>(held.sealed_len)};
      }
      offset += held.len;
      r.blocks.push_back(b);
    }
    r.size = static_cast<int64_t>(offset);
    return r;
  }

  // Seals the row's manifest into the store.
  void publish(const manifest::ManifestRow& row) {
    const std::string ad = manifest::aad(cipher, row.id);
    auto sealed = cipher.seal_snapshot(platform::as_bytes(ad), manifest::encode(row));
    ASSERT_TRUE(sealed.ok());
    store.seed(manifest::key(kPrefix, cipher, row.id), *sealed);
  }

  static Restore failing_restore(snapshot::SnapshotError e) {
    return [e](snapshot::Store&, const std::string&, const cipher::Cipher&, const std::string&)
               -> snapshot::SnapshotResult<Restored> { return Err(e); };
  }
  // A restore that installs what the manifests hold, as a snapshot of that generation would.
  static Restore restore_from_manifests(uint64_t generation, std::optional<int64_t> taken_at) {
    return [=](snapshot::Store& s, const std::string& prefix, const cipher::Cipher& c,
               const std::string& at) -> snapshot::SnapshotResult<Restored> {
      auto built = manifest::rebuild(s, prefix, c, at);
      if (!built) return Err(snapshot::SnapshotError::io(IoError::other(built.error().display())));
      return Restored{generation, taken_at, built->rows, {}};
    };
  }

  static std::string read(const std::string& path) {
    auto t = platform::read_file(path);
    return t.ok() ? *t : "(missing)";
  }
};

class LostDrive : public ::testing::Test, public LostRoot {};

}  // namespace pelk::rebuild::test

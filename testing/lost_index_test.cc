// A drive whose index file is deleted, against a real object store: the next open brings the
// index back from a snapshot the drive took or, with none, from the per-file manifests it
// published, and every file reads whole again through the locations the new index holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/durability/rebuild/ensure.h"
#include "daemon/core/durability/rebuild/snapshot_restore.h"
#include "daemon/core/durability/snapshot/take.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/manifest/publish.h"
#include "daemon/core/stores/stores.h"
#include "daemon/remote/lease/stores.h"
#include "platform/crypto.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"

namespace pelk::rebuild {
namespace {

const std::string kPrefix = "drv/";

class LostIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    moto = testing::MotoServer::start(&why);
    ASSERT_TRUE(moto) << why;
    ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
    store = std::make_unique<lease::R2Store>(
        std::make_shared<const s3::R2>(s3::R2("127.0.0.1:" + std::to_string(moto->port()), "pelk", "k", "s")));
    ASSERT_TRUE(stores::Stores::open(root, key).ok());
  }

  // Puts a pack holding the file's content cut into blocks of `block` bytes, and records the file's
  // block map and the blocks' places in that pack, as a save that shipped would leave them.
  void shipped(index::Index& ix, int64_t id, const std::string& content, size_t block) {
    std::string pack;
    std::vector<index::LocationRecord> records;
    auto& c = ix.conn();
    for (size_t at = 0, idx = 0; at < content.size(); at += block, ++idx) {
      const std::string part = content.substr(at, block);
      const cipher::Hash hash = cipher::block_hash(platform::as_bytes(part));
      auto sealed = cipher.seal(hash, platform::as_bytes(part));
      ASSERT_TRUE(sealed.ok());
      records.push_back({hash, pack.size(), static_cast<uint32_t>(sealed->size())});
      pack.append(sealed->begin(), sealed->end());
      ASSERT_TRUE(c.run("INSERT OR IGNORE INTO objects (hash, len) VALUES (?1, ?2)",
                        sql::Blob{std::span<const uint8_t>(hash)}, static_cast<int64_t>(part.size())).ok());
      ASSERT_TRUE(c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, ?2, ?3, ?4)", id,
                        static_cast<int64_t>(idx), static_cast<int64_t>(at), sql::Blob{std::span<const uint8_t>(hash)})
                      .ok());
    }
    char name[65];
    std::snprintf(name, sizeof name, "%064llx", static_cast<unsigned long long>(id));
    const std::string okey = kPrefix + "c/dev/p/" + name;
    ASSERT_TRUE(store->put(okey, platform::as_bytes(pack)).ok());
    ASSERT_TRUE(ix.record_locations(okey, records).ok());
    ASSERT_TRUE(c.run("UPDATE files SET size = ?1, generation = generation + 1 WHERE id = ?2",
                      static_cast<int64_t>(content.size()), id).ok());
  }

  // A file's bytes read back through its block map and the object store.
  std::string read_back(index::Index& ix, int64_t id) {
    auto blocks = ix.blocks_from(id, 0, 1000);
    EXPECT_TRUE(blocks.ok());
    std::string out;
    for (const index::BlockRow& b : *blocks) {
      auto at = ix.location(b.hash);
      EXPECT_TRUE(at.ok() && *at) << "block " << b.idx << " of file " << id << " has no location";
      if (!at.ok() || !*at) return out;
      auto sealed = store->get_range((*at)->key, (*at)->offset, (*at)->sealed_len);
      EXPECT_TRUE(sealed.ok()) << sealed.error().text();
      auto plain = cipher.open(b.hash, *sealed);
      EXPECT_TRUE(plain.ok());
      out.append(plain->begin(), plain->end());
    }
    return out;
  }

  // Files in /Docs whose blocks shipped to packs in the store, and their manifests published.
  void saved_and_published() {
    auto opened = index::Index::open(root + "/index.sqlite");
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    index::Index& ix = *opened;
    auto docs = ix.mkdir_in(0, "Docs");
    ASSERT_TRUE(docs.ok());
    for (const auto& [name, content] : contents) {
      auto id = ix.create_file(*docs, name);
      ASSERT_TRUE(id.ok()) << id.error().display();
      shipped(ix, *id, content, 4096);
    }
    auto published = manifest::publish(ix, *store, kPrefix, cipher, 1000);
    ASSERT_TRUE(published.ok()) << published.error().display();
    EXPECT_EQ(published->written, contents.size() + 1);
  }

  void lose_the_index() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(root + "/index.sqlite" + suffix);
  }

  void every_file_reads_whole() {
    auto ix = index::Index::open(root + "/index.sqlite");
    ASSERT_TRUE(ix.ok());
    for (const auto& [name, content] : contents) {
      SCOPED_TRACE(name);
      auto id = ix->conn().query_int(
          "SELECT f.id FROM files f JOIN files d ON f.parent = d.id WHERE d.name = 'Docs' AND f.name = ?1", name);
      ASSERT_TRUE(id.ok() && *id);
      EXPECT_EQ(read_back(*ix, **id), content);
    }
  }

  const std::map<std::string, std::string> contents = {
      {"notes.txt", std::string(10000, 'n') + "end of notes"},
      {"photo.raw", std::string(70000, '\x7f') + std::string(123, '\x01')},
      {"empty", ""},
  };
  std::unique_ptr<testing::MotoServer> moto;
  std::unique_ptr<lease::R2Store> store;
  testing::TempDir dir{"lost-index"};
  std::string root = dir.join("drive");
  cipher::Key key = [] {
    cipher::Key k{};
    k.fill(0x5a);
    return k;
  }();
  cipher::Cipher cipher{key};
};

TEST_F(LostIndex, ADeletedIndexComesBackFromTheManifestsWithEveryFileReadable) {
  saved_and_published();
  lose_the_index();
  // No snapshot was ever taken: the restore finds none and the manifests are used.
  auto r = ensure(root, Backend{store.get(), kPrefix, snapshot_restore()}, key);
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r) << "the lost index must come back before the drive is served";
  EXPECT_EQ((*r)->source, Source::Manifests);
  EXPECT_EQ((*r)->fallback, "the backend holds no index snapshot for this key");
  EXPECT_EQ((*r)->files, contents.size() + 1);
  every_file_reads_whole();
}

TEST_F(LostIndex, ADeletedIndexComesBackFromTheSnapshotWithEveryFileReadable) {
  saved_and_published();
  snapshot::TakeOptions options;
  options.floor = 0;  // the test is not about this machine's free space
  auto taken = snapshot::take(root + "/index.sqlite", cipher, *store, kPrefix, 1'700'000'000, options);
  ASSERT_TRUE(taken.ok()) << taken.error().text();
  lose_the_index();

  auto r = ensure(root, Backend{store.get(), kPrefix, snapshot_restore()}, key);
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r) << "the lost index must come back before the drive is served";
  EXPECT_EQ((*r)->source, Source::Snapshot);
  EXPECT_EQ((*r)->generation, taken->generation);
  EXPECT_EQ((*r)->files, contents.size());
  every_file_reads_whole();
}

// A layout-2 Mac's snapshots lie in its own workspace; those an earlier build took lie under the
// drive prefix. A lost index comes back from the workspace when it holds any, from the drive
// prefix when only that does, and from the manifests when neither does.
TEST_F(LostIndex, ALayoutTwoMacsIndexComesBackFromItsOwnWorkspaceFirst) {
  const std::string workspace = kPrefix + "w/dev/";
  struct Case {
    std::string what;
    bool under_drive_prefix;  // an earlier build took a snapshot there
    bool under_workspace;     // this Mac took one in its workspace (after the earlier one, if any)
    Source source;
    uint64_t generation;      // of the snapshot installed
  };
  const std::vector<Case> cases = {
      {"snapshots only in this Mac's workspace", false, true, Source::Snapshot, 1},
      {"snapshots only under the drive prefix, taken by an earlier build", true, false, Source::Snapshot, 1},
      {"the workspace continuing the lineage begun under the drive prefix", true, true, Source::Snapshot, 2},
      {"no snapshot anywhere", false, false, Source::Manifests, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const std::string bucket = "own-first-" + std::to_string(++n);
    ASSERT_TRUE(moto->create_bucket(bucket, &why)) << why;
    store = std::make_unique<lease::R2Store>(
        std::make_shared<const s3::R2>(s3::R2("127.0.0.1:" + std::to_string(moto->port()), bucket, "k", "s")));
    root = dir.join("drive-" + std::to_string(n));
    ASSERT_TRUE(stores::Stores::open(root, key).ok());
    saved_and_published();
    snapshot::TakeOptions options;
    options.floor = 0;
    for (const auto& [taken_here, prefix] :
         {std::pair{c.under_drive_prefix, kPrefix}, std::pair{c.under_workspace, workspace}}) {
      if (!taken_here) continue;
      auto taken = snapshot::take(root + "/index.sqlite", cipher, *store, prefix, 1'700'000'000, options);
      ASSERT_TRUE(taken.ok()) << taken.error().text();
    }
    lose_the_index();

    auto r = ensure(root, Backend{store.get(), kPrefix, own_snapshots_first(snapshot_restore(), workspace)}, key);
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_TRUE(*r) << "the lost index must come back before the drive is served";
    EXPECT_EQ((*r)->source, c.source);
    if (c.source == Source::Snapshot) {
      EXPECT_EQ((*r)->generation, c.generation);
    }
    every_file_reads_whole();
  }
}

}  // namespace
}  // namespace pelk::rebuild

// Rebuilding an index from the manifests in a store: what is fetched, what is left out and said,
// when there is nothing to rebuild from, and what the drive root holds afterwards.
#include "daemon/core/publication/manifest/rebuild.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/index/locks.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/manifest/names.h"
#include "daemon/core/publication/manifest/row.h"
#include "testing/log_capture.h"
#include "testing/memory_store.h"
#include "testing/temp_dir.h"

namespace pelk::manifest {
namespace {

using index::test::int_of;

const std::string kPrefix = "drv/";

// A file row gets one 5-byte block whose hash begins with the id and whose sealed bytes sit at id
// * 40. Row 2 takes 80 to 112 and row 3 starts at 120, so the 33-byte extents never overlap. A
// folder has neither size nor blocks.
ManifestRow row(int64_t id, int64_t parent, std::string name, bool dir = false) {
  ManifestRow r;
  r.id = id;
  r.parent = parent;
  r.name = std::move(name);
  r.dir = dir;
  if (!dir) {
    r.size = 5;
    ManifestBlock b;
    b.len = 5;
    b.hash[0] = static_cast<uint8_t>(id);
    b.location = BlockLocation{"drv/c/dev/p/" + std::string(64, 'b'), static_cast<uint64_t>(id) * 40, 33};
    r.blocks.push_back(b);
  }
  return r;
}

// A store whose listing says one object is larger than it is.
class Inflating : public testing::MemoryStore {
 public:
  std::string big;
  Result<std::vector<snapshot::Entry>, snapshot::StoreError> list(const std::string& prefix) override {
    auto r = MemoryStore::list(prefix);
    if (!r) return r;
    for (auto& e : *r) {
      // Only the listed size changes; the stored object stays small and would open. A manifest
      // left out because of this size was therefore judged by the listing, not by its bytes.
      if (e.key == big) e.size = kLargestManifest + 1;
    }
    return r;
  }
};

// GoogleTest builds a new fixture for each test, so rows sealed into the store by one test are not
// seen by the next.
class Rebuild : public ::testing::Test {
 protected:
  testing::TempDir dir{"rebuild"};
  std::string root = dir.join("drive");
  const cipher::Cipher cipher{cipher::Key{7}};
  Inflating store;

  // Both the associated data and the object key are derived from the cipher and the row id, so the
  // bytes open only with that cipher and for that id. The tests break one of these ties at a time
  // to get a manifest that fails.
  void seal_into(const cipher::Cipher& c, const ManifestRow& r) {
    const std::string ad = aad(c, r.id);
    auto sealed = c.seal_snapshot(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ad.data()), ad.size()),
                                  encode(r));
    // A failed ASSERT returns from this helper only; the calling test goes on without the object.
    ASSERT_TRUE(sealed.ok());
    store.seed(key(kPrefix, c, r.id), *sealed);
  }
};

// Forty manifests are good: folder 1 and files 2 to 40, which makes 40 rows and 39 blocks.
// Manifests 41, 42 and 43 each fail in their own way and must be reported without failing the
// rebuild.
TEST_F(Rebuild, InstallsTheBuiltIndexLeavingOutManifestsItCannotRead) {
  seal_into(cipher, row(1, 0, "docs", /*dir=*/true));
  for (int64_t id = 2; id <= 40; ++id) seal_into(cipher, row(id, 1, "f" + std::to_string(id)));
  store.seed(key(kPrefix, cipher, 41), {1, 2, 3});        // does not open
  seal_into(cipher, row(42, 1, "huge"));
  store.big = key(kPrefix, cipher, 42);                    // listed past the limit
  seal_into(cipher::Cipher{cipher::Key{8}}, row(43, 1, "x"));
  // The bytes sealed under key 8 are copied to the name that key 7 gives row 43. The name then
  // passes as one of this drive's manifests and the fault shows only at decryption. The original
  // under key 8's own name is not reported, as the count of three below shows.
  store.seed(key(kPrefix, cipher, 43), *store.object(key(kPrefix, cipher::Cipher{cipher::Key{8}}, 43)));  // another key's

  testing::StderrCapture log;
  auto r = rebuild(store, kPrefix, cipher, root);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->rows, 40u);
  EXPECT_EQ(r->blocks, 39u);
  ASSERT_EQ(r->unreadable.size(), 3u);
  // The manifest refused for its listed size comes before those that fail to open. The other two
  // carry the same text, so their order does not matter to these checks.
  EXPECT_EQ(r->unreadable[0].first, key(kPrefix, cipher, 42));
  EXPECT_EQ(r->unreadable[0].second, "805306369 bytes, past the 805306368-byte limit");
  EXPECT_EQ(r->unreadable[1].second, "ciphertext failed authentication (wrong key, wrong hash, or tampered)");
  EXPECT_EQ(r->unreadable[2].second, "ciphertext failed authentication (wrong key, wrong hash, or tampered)");
  EXPECT_EQ(log.count("pelkos: manifest " + key(kPrefix, cipher, 42) +
                      " is 805306369 bytes, past the 805306368 this build will read; the file it describes is NOT in "
                      "the rebuilt index"), 1u);
  EXPECT_EQ(log.count("pelkos: manifest " + key(kPrefix, cipher, 41) +
                      " could not be read (ciphertext failed authentication (wrong key, wrong hash, or tampered)); "
                      "the file it describes is NOT in the rebuilt index"), 1u);

  // Fetched on several threads, each manifest once; the work folder is gone and the lock free.
  EXPECT_GT(store.threads_seen(), 1u);
  // The work folder's name ends in the process id. The rebuild runs inside the test process, so
  // getpid() here gives the same name.
  EXPECT_FALSE(std::filesystem::exists(root + "/.rebuild-" + std::to_string(::getpid())));
  EXPECT_TRUE(index::lifecycle_lock(root + "/index.sqlite", /*exclusive=*/true).ok());
  auto ix = index::Index::open(root + "/index.sqlite");
  ASSERT_TRUE(ix.ok());
  // The installed file is opened as a real index. The 39 children of folder 1 are files 2 to 40;
  // the folder itself has parent 0 and is not counted.
  EXPECT_EQ(int_of(ix->conn(), "SELECT COUNT(*) FROM files WHERE parent = 1"), 39);
}

// Rows 50 and 51 name each other as parent, so following parents from either one never reaches 0.
// The rebuild still succeeds and reports both, along with the file whose block has no location.
TEST_F(Rebuild, SaysWhichRowsNothingListsAndWhichFilesLostBytesThatNeverShipped) {
  seal_into(cipher, row(50, 51, "x", /*dir=*/true));
  seal_into(cipher, row(51, 50, "y", /*dir=*/true));
  ManifestRow hole = row(52, 0, "draft.txt");
  // Without a location the block is still in the row, with its hash and length, but nothing says
  // where its bytes lie. That is what makes the file a hole.
  hole.blocks[0].location.reset();
  seal_into(cipher, hole);

  testing::StderrCapture log;
  auto r = rebuild(store, kPrefix, cipher, root);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->unreachable, (std::vector<int64_t>{50, 51}));
  // A hole is reported by its path from the drive root, not by its bare name.
  EXPECT_EQ(r->holes, std::vector<std::string>{"/draft.txt"});
  for (int64_t id : {50, 51}) {
    EXPECT_EQ(log.count("pelkos: rebuilt row " + std::to_string(id) +
                        " has no path to the drive root, so nothing will list it; its blocks are held, not lost"), 1u);
  }
  EXPECT_EQ(log.count("pelkos: /draft.txt has a block that never shipped: those bytes were only ever on the Mac that "
                      "was lost"), 1u);
}

// Each foreign key stores two manifests, yet the expected count for keys 8 and 9 is 2, not 4: keys
// are counted, not objects. The one-byte bodies are no sealed manifests, so the count has to come
// from the object names.
TEST_F(Rebuild, NothingToRebuildFromCountsTheOtherKeysThatHaveManifests) {
  struct Case {
    const char* what;
    std::vector<uint8_t> other_keys;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"an empty store", {}, "the backend holds no file manifest for this key"},
      {"manifests under two other keys",
       {8, 9},
       "no file manifest was written under this key, but 2 other key(s) have manifests on this backend: this is "
       "probably not the drive's key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inflating fresh;
    for (uint8_t k : c.other_keys) {
      cipher::Cipher other{cipher::Key{k}};
      fresh.seed(key(kPrefix, other, 1), {1});
      fresh.seed(key(kPrefix, other, 2), {2});
    }
    testing::TempDir d{"rebuild"};
    auto r = rebuild(fresh, kPrefix, cipher, d.join("drive"));
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().is<ManifestError::NoManifest>());
    EXPECT_EQ(r.error().as<ManifestError::NoManifest>()->others, c.other_keys.size());
    EXPECT_EQ(r.error().display(), c.text);
    EXPECT_FALSE(std::filesystem::exists(d.join("drive/index.sqlite")));
  }
}

// A leftover log blocks the install even with no index beside it. SQLite finds a log by the
// database's file name, so an old index.sqlite-wal would be taken as belonging to the newly
// installed index.
TEST_F(Rebuild, NeverInstallsOverAnIndexOrItsLog) {
  seal_into(cipher, row(1, 0, "a"));
  for (const char* left : {"index.sqlite", "index.sqlite-wal"}) {
    SCOPED_TRACE(left);
    testing::TempDir d{"rebuild"};
    const std::string there = d.write(std::string("drive/") + left, "x");
    auto r = rebuild(store, kPrefix, cipher, d.join("drive"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), there + " exists: a rebuild installs only into an empty drive root, never over an index");
  }
  // The store is shared by both cases, so this covers the two rebuilds together: the drive root is
  // checked before the backend is asked for anything.
  EXPECT_TRUE(store.calls().empty()) << "nothing was listed or fetched";
}

TEST_F(Rebuild, AFailedBuildLeavesNoIndexAndNoWorkFolder) {
  // Folder 5 twice, the second after a file in it: the build loses the file and fails.
  seal_into(cipher, row(5, 0, "f", /*dir=*/true));
  seal_into(cipher, row(6, 5, "x"));
  ManifestRow again = row(5, 0, "f", /*dir=*/true);
  // The body says row 5, while the object name and associated data say 7. The manifest therefore
  // authenticates and decodes, and the clash with the first row 5 appears only when the index is
  // built.
  const std::string ad = aad(cipher, 7);
  store.seed(key(kPrefix, cipher, 7),
             *cipher.seal_snapshot(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ad.data()), ad.size()),
                                   encode(again)));
  auto r = rebuild(store, kPrefix, cipher, root);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is<ManifestError::NotRebuilt>()) << r.error().display();
  EXPECT_FALSE(std::filesystem::exists(root + "/index.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(root + "/.rebuild-" + std::to_string(::getpid())));
}

}  // namespace
}  // namespace pelk::manifest

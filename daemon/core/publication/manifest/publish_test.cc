// Publishing per-file manifests from a real index into a store held in memory.
#include "daemon/core/publication/manifest/publish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/manifest/names.h"
#include "daemon/core/publication/manifest/row.h"
#include "testing/memory_store.h"

namespace pelk::manifest {
namespace {

using testing::MemoryStore;

const std::string kPrefix = "drv/";

class Publish : public ::testing::Test {
 protected:
  // Declared before the index, which is opened from it, and before `c`, a reference into that
  // index; members are initialised in this order, so moving one up would use something not yet
  // built.
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  const cipher::Cipher cipher{cipher::Key{42}};
  MemoryStore store;

  // Files 1..n in the root, and nothing owed but them.
  void files(int64_t n) {
    for (int64_t id = 1; id <= n; ++id) {
      auto r = c.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, 0, ?2, 0, ?3)", id,
                     "f" + std::to_string(id), id * 100);
      ASSERT_TRUE(r.ok()) << r.error().message;
    }
    // Comes after the inserts, so whatever marks they left are wiped and the owed set is exactly
    // 1..n.
    owe_only(n);
  }
  // Replaces the whole owed set with 1..n whether or not those rows exist; n = 0 simply empties
  // it.
  void owe_only(int64_t n) {
    ASSERT_TRUE(c.exec("DELETE FROM manifest_dirty").ok());
    for (int64_t id = 1; id <= n; ++id) ASSERT_TRUE(c.run("INSERT INTO manifest_dirty (id) VALUES (?1)", id).ok());
  }
  std::string owed() {
    // The inner ORDER BY gives the ids in ascending order, so expectations can be plain text such
    // as "5,6".
    return index::test::text_of(c, "SELECT group_concat(id) FROM (SELECT id FROM manifest_dirty ORDER BY id)");
  }
  std::string key_of(int64_t id) { return key(kPrefix, cipher, id); }
  // Reads the id back from the last 16 characters of the object key as hexadecimal, so a key
  // ending in 0000000000000011 is file 17. A key with a shorter or non-hex tail would throw.
  int64_t id_of(const std::string& object) { return std::stoll(object.substr(object.size() - 16), nullptr, 16); }

  // The manifest stored for the id, opened and decoded.
  std::optional<ManifestRow> stored(int64_t id) { return stored_in(store, id); }
  // None can mean that no object is there, that it does not open under this id's associated data,
  // or that it does not decode. A value therefore proves the whole chain from sealing to row.
  std::optional<ManifestRow> stored_in(const MemoryStore& s, int64_t id) {
    auto sealed = s.object(key_of(id));
    if (!sealed) return std::nullopt;
    // Must be the same bytes `publish` sealed with for this id, or the open fails.
    const std::string ad = aad(cipher, id);
    auto plain = cipher.open_snapshot(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ad.data()), ad.size()),
                                      *sealed);
    if (!plain) return std::nullopt;
    return decode(*plain);
  }
  // Which ids each thread stored, in the order it stored them.
  std::vector<std::vector<int64_t>> ids_per_thread(const MemoryStore& s) {
    // The map is ordered by thread id, which says nothing about chunk order. Calls are appended as
    // recorded, so the order within a thread is kept, and the final sort orders the threads' lists
    // by their first id.
    std::map<std::thread::id, std::vector<int64_t>> by_thread;
    for (const MemoryStore::Call& call : s.calls()) by_thread[call.thread].push_back(id_of(call.key));
    std::vector<std::vector<int64_t>> out;
    for (auto& [thread, ids] : by_thread) out.push_back(ids);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Publish, OwedRowsAreCutIntoAtMostSixteenChunksEachOnAWorkerOfItsOwn) {
  struct Case {
    int64_t rows;
    // The chunk size is the row count divided by 16, rounded up: 17 rows give (17 + 15) / 16 = 2,
    // so eight chunks of two and a ninth holding just row 17. 512 rows give sixteen chunks of 32.
    int64_t per_worker;
  } cases[] = {{1, 1}, {16, 1}, {17, 2}, {512, 32}};
  // The index is shared by the cases, so each adds just the rows it lacks: 1, then 2 to 16, then
  // 17, then 18 to 512. This relies on the cases being in rising order.
  int64_t made = 0;
  for (const Case& k : cases) {
    // A new store per case keeps the recorded calls and objects of earlier cases out of the
    // comparison.
    MemoryStore fresh;
    for (int64_t id = made + 1; id <= k.rows; ++id) {
      ASSERT_TRUE(c.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, 0, ?2, 0, 1)", id,
                        "f" + std::to_string(id))
                      .ok());
    }
    made = std::max(made, k.rows);
    owe_only(k.rows);

    auto got = publish(ix, fresh, kPrefix, cipher, 512);
    ASSERT_TRUE(got.ok()) << got.error().display();

    std::vector<std::vector<int64_t>> want;
    // Builds the chunks in ascending order of first id, the order `ids_per_thread` sorts into. The
    // inner bound on k.rows cuts the last chunk short: for 17 rows it is {17}.
    for (int64_t first = 1; first <= k.rows; first += k.per_worker) {
      std::vector<int64_t> chunk;
      for (int64_t id = first; id < first + k.per_worker && id <= k.rows; ++id) chunk.push_back(id);
      want.push_back(chunk);
    }
    EXPECT_EQ(ids_per_thread(fresh), want) << k.rows << " rows";

    uint64_t bytes = 0;
    for (int64_t id = 1; id <= k.rows; ++id) {
      auto row = stored_in(fresh, id);
      ASSERT_TRUE(row.has_value()) << id;
      // The first dereference takes the value out of the result, the second takes the row out of
      // the optional.
      EXPECT_EQ(*row, **ix.manifest_row(id));
      bytes += fresh.object(key_of(id))->size();
    }
    EXPECT_EQ(*got, (Published{.written = static_cast<uint64_t>(k.rows), .removed = 0, .owed = 0, .bytes = bytes}));
    EXPECT_EQ(owed(), "");
  }
}

TEST_F(Publish, AFailedPutStopsOnlyItsWorker) {
  files(17);  // chunks of 2: the third holds 5 and 6
  // The failure is set for one key, so the other eight chunks run to their end.
  store.fail(key_of(5), snapshot::StoreError::failed("put drv/...: connection reset"));

  auto got = publish(ix, store, kPrefix, cipher, 512);
  ASSERT_FALSE(got.ok());
  ASSERT_TRUE(got.error().is<ManifestError::Backend>());
  EXPECT_EQ(got.error().display(), "manifest backend: put drv/...: connection reset");

  std::set<int64_t> tried;
  for (const MemoryStore::Call& call : store.calls()) tried.insert(id_of(call.key));
  // The calls recorded include the failed put, so 5 counts as tried although nothing is stored for
  // it.
  EXPECT_TRUE(tried.contains(5));
  EXPECT_FALSE(tried.contains(6)) << "the failed worker's later items are not attempted";
  for (int64_t id = 1; id <= 17; ++id) EXPECT_EQ(stored(id).has_value(), id != 5 && id != 6) << id;
  EXPECT_EQ(owed(), "5,6");

  // The next pass makes the rest good.
  store.fail(key_of(5), snapshot::StoreError::failed("still down"));
  // A store with no failure set takes the second pass. Rows 5 and 6 alone are still marked, hence
  // two written.
  MemoryStore healthy;
  auto again = publish(ix, healthy, kPrefix, cipher, 512);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->written, 2u);
  EXPECT_EQ(owed(), "");
}

TEST_F(Publish, ARowChangedDuringItsPutStaysOwed) {
  files(3);
  // The update runs while `publish` is inside a put on a worker thread, so it needs a connection
  // of its own; the index's own connection belongs to the calling thread.
  sql::Conn other = d.raw();
  store.during_put([&](const std::string& object) {
    if (object != key_of(2)) return;
    auto r = other.exec("UPDATE files SET size = 999 WHERE id = 2");
    EXPECT_TRUE(r.ok()) << r.error().message;
  });

  auto got = publish(ix, store, kPrefix, cipher, 512);
  ASSERT_TRUE(got.ok()) << got.error().display();
  EXPECT_EQ(got->written, 3u);
  // All three puts succeeded, yet row 2 is still owed: the digest handed to the index is that of
  // the row as read, and the row has since moved on.
  EXPECT_EQ(got->owed, 1u);
  EXPECT_EQ(owed(), "2");
  EXPECT_EQ(stored(2)->size, 200) << "what was put is the row as it was read";

  store.during_put({});
  auto again = publish(ix, store, kPrefix, cipher, 512);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->written, 1u);
  EXPECT_EQ(stored(2)->size, 999);
  EXPECT_EQ(owed(), "");
}

TEST_F(Publish, ADeletedFilesManifestIsDeleted) {
  files(2);
  // This first pass stores both manifests and clears both marks, so the mark seen after the delete
  // comes from the delete itself.
  ASSERT_TRUE(publish(ix, store, kPrefix, cipher, 512).ok());
  ASSERT_TRUE(store.object(key_of(1)).has_value());
  ASSERT_TRUE(c.exec("DELETE FROM files WHERE id = 1").ok());
  ASSERT_EQ(owed(), "1") << "deleting a row owes its manifest";

  auto got = publish(ix, store, kPrefix, cipher, 512);
  ASSERT_TRUE(got.ok()) << got.error().display();
  // A removal adds no bytes, and a size of zero is also how `publish` tells a removal from a write
  // when it counts.
  EXPECT_EQ(*got, (Published{.written = 0, .removed = 1, .owed = 0, .bytes = 0}));
  EXPECT_FALSE(store.object(key_of(1)).has_value());
  EXPECT_TRUE(store.object(key_of(2)).has_value());
  EXPECT_EQ(owed(), "");
}

TEST_F(Publish, TheRootIsNeverPublishedAndNothingOwedTouchesNoStore) {
  owe_only(0);
  EXPECT_EQ(*publish(ix, store, kPrefix, cipher, 512), Published{});

  // Id 0 is the root, the parent the test files are inserted under. Even with its mark set the
  // result is all zeros, so it is not counted as owed either.
  ASSERT_TRUE(c.exec("INSERT INTO manifest_dirty (id) VALUES (0)").ok());
  EXPECT_EQ(*publish(ix, store, kPrefix, cipher, 512), Published{});
  EXPECT_TRUE(store.calls().empty());

  files(1);
  // The mark is inserted again because `files` ends by replacing the whole owed set, which dropped
  // the one above.
  ASSERT_TRUE(c.exec("INSERT INTO manifest_dirty (id) VALUES (0)").ok());
  auto got = publish(ix, store, kPrefix, cipher, 512);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->written, 1u);
  EXPECT_EQ(store.keys(), std::vector<std::string>{key_of(1)});
  EXPECT_EQ(owed(), "0") << "the root's mark is left alone";
}

TEST_F(Publish, ThePassTakesAtMostTheLimit) {
  files(5);
  auto got = publish(ix, store, kPrefix, cipher, 3);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->written, 3u);
  EXPECT_EQ(got->owed, 2u);
  // The lowest ids went first: the limit of 3 took 1, 2 and 3.
  EXPECT_EQ(owed(), "4,5");
}

}  // namespace
}  // namespace pelk::manifest

// Dirty order, shipment intents and shipments on a real index file.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/ship/fixture.h"

namespace pelk::index {
namespace {

using test::hash_n;

class Dirty : public ::testing::Test {
 protected:
  test::Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  test::Rows rows{c};

  std::vector<uint8_t> order(uint32_t limit) {
    auto got = ix.dirty_objects(limit);
    EXPECT_TRUE(got.ok()) << got.error().display();
    std::vector<uint8_t> out;
    if (got) {
      for (const ObjectRow& o : *got) out.push_back(o.hash[0]);
    }
    return out;
  }
  ObjectRow row(uint8_t n, uint32_t len) { return ObjectRow{hash_n(n), len}; }
  int64_t intents() { return rows.count("SELECT COUNT(*) FROM ship_intents"); }
};

TEST_F(Dirty, SmallFilesShipFirstThenEverythingInDirtyOrder) {
  // A 100 MiB file's older blocks (seq 1, 2), a 10 MiB file's newer ones (seq 5, 6), a block the
  // 10 MiB file shares with a 1 KiB file, and a dirty object no file references yet (a staging
  // session holds it).
  rows.file(1, 100 << 20);
  rows.file(2, 10 << 20);
  rows.file(3, 1024);
  rows.file(4, 0, /*dir=*/true);
  rows.object(0x10, 100, true, 1);
  rows.object(0x11, 100, true, 2);
  rows.object(0x20, 10, true, 5);
  rows.object(0x21, 10, true, 6);
  rows.object(0x30, 7, true, 4);
  rows.object(0x40, 1, true, 3);
  rows.block(1, 0, 0x10);
  rows.block(1, 1, 0x11);
  rows.block(2, 0, 0x20);
  rows.block(2, 1, 0x21);
  rows.block(2, 2, 0x30);
  rows.block(3, 0, 0x30);
  ASSERT_TRUE(c.run("INSERT INTO pending (session, hash) VALUES (1, ?1)", test::blob(hash_n(0x40))).ok());

  EXPECT_EQ(order(100), (std::vector<uint8_t>{0x30, 0x20, 0x21, 0x10, 0x11, 0x40}));
  EXPECT_EQ(order(1), (std::vector<uint8_t>{0x30}));
  EXPECT_TRUE(order(0).empty());
  auto rowlens = ix.dirty_objects(1);
  ASSERT_TRUE(rowlens.ok());
  EXPECT_EQ(rowlens->at(0).len, 7u);

  // Owed blocks: one per reference in a file, the shared block twice, no unreferenced object.
  auto owed = ix.owed_blocks();
  ASSERT_TRUE(owed.ok());
  std::multiset<std::pair<int64_t, uint8_t>> got;
  for (const OwedBlock& b : *owed) got.insert({b.file_id, b.hash[0]});
  EXPECT_EQ(got, (std::multiset<std::pair<int64_t, uint8_t>>{
                     {1, 0x10}, {1, 0x11}, {2, 0x20}, {2, 0x21}, {2, 0x30}, {3, 0x30}}));
}

// The plain statements of the dirty order: small files' objects joined file by file, then every
// dirty object a block or a staging session refers to, each limited to `limit` rows, walked in turn and taken once each. dirty_objects
// must answer exactly what this answers.
std::vector<ObjectRow> dirty_order_joined(sql::Conn& c, uint32_t limit) {
  const char* small_first =
      "SELECT o.hash, o.len FROM files f CROSS JOIN blocks b CROSS JOIN objects o "
      "WHERE f.dir = 0 AND f.size < 67108864 AND b.file_id = f.id AND o.hash = b.hash "
      "AND o.dirty_seq IS NOT NULL ORDER BY o.dirty_seq LIMIT ?1";
  const char* all = "SELECT hash, len FROM objects o WHERE dirty_seq IS NOT NULL "
                    "AND (EXISTS (SELECT 1 FROM blocks b WHERE b.hash = o.hash) "
                    "OR EXISTS (SELECT 1 FROM pending p WHERE p.hash = o.hash)) ORDER BY dirty_seq LIMIT ?1";
  std::vector<ObjectRow> out;
  std::set<Hash> taken;
  for (const char* q : {small_first, all}) {
    auto s = c.prepare(q);
    EXPECT_TRUE(s.ok());
    if (!s) return out;
    s->bind(1, static_cast<int64_t>(limit));
    while (out.size() < limit && *s->step()) {
      Hash h = s->hash(0).value();
      if (taken.insert(h).second) out.push_back(ObjectRow{h, static_cast<uint32_t>(s->int64(1))});
    }
  }
  return out;
}

// Random drives: files below, at and above the small-file size, folders, displaced rows, blocks
// shared between files and repeated inside one, objects dirty or not. `ties` draws dirty values
// from a few numbers, as one statement that dirties several objects does; otherwise each dirty
// object has its own value, so the order is fully decided.
void fill_randomly(test::Rows& rows, std::mt19937& rng, bool ties) {
  const int64_t sizes[] = {0, 4096, kSmallFile - 1, kSmallFile, int64_t{100} << 20};
  std::vector<int64_t> seqs(250);
  for (size_t i = 0; i < seqs.size(); ++i) seqs[i] = static_cast<int64_t>(i) + 1;
  std::shuffle(seqs.begin(), seqs.end(), rng);
  for (int n = 1; n <= 250; ++n) {
    std::optional<int64_t> seq;
    if (rng() % 3 != 0) seq = ties ? static_cast<int64_t>(1 + rng() % 6) : seqs[static_cast<size_t>(n - 1)];
    rows.object(static_cast<uint8_t>(n), 1 + rng() % 1000, true, seq);
  }
  for (int64_t id = 1; id <= 40; ++id) {
    bool dir = rng() % 10 == 0;
    rows.file(id, dir ? 0 : sizes[rng() % 5], dir);
    if (rng() % 8 == 0) test::exec(rows.c, "UPDATE files SET displaced = 1 WHERE id = " + std::to_string(id));
    int64_t blocks = rng() % 9;
    for (int64_t idx = 0; idx < blocks; ++idx) rows.block(id, idx, static_cast<uint8_t>(1 + rng() % 250));
  }
}

TEST_F(Dirty, AnswersExactlyWhatTheJoinedStatementsAnswer) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::Drive drive;
    Index index = drive.open();
    test::Rows filled{index.conn()};
    std::mt19937 rng(seed);
    fill_randomly(filled, rng, false);
    for (uint32_t limit : {0u, 1u, 2u, 3u, 5u, 8u, 13u, 40u, 100u, 160u, 4096u}) {
      auto got = index.dirty_objects(limit);
      ASSERT_TRUE(got.ok()) << got.error().display();
      EXPECT_EQ(*got, dirty_order_joined(index.conn(), limit)) << "limit " << limit;
    }
  }
}

// With equal dirty values the order inside a group of equals is free; what each answers, group by
// group, must still agree when nothing cuts a group short.
TEST_F(Dirty, WithEqualDirtyValuesTheSameGroupsComeInTheSameOrder) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::Drive drive;
    Index index = drive.open();
    test::Rows filled{index.conn()};
    std::mt19937 rng(seed);
    fill_randomly(filled, rng, true);
    auto groups = [&](const std::vector<ObjectRow>& list) {
      std::vector<std::pair<int64_t, std::set<Hash>>> out;
      for (const ObjectRow& o : list) {
        int64_t seq = *filled.dirty_seq(o.hash[0]);
        if (out.empty() || out.back().first != seq) out.emplace_back(seq, std::set<Hash>{});
        out.back().second.insert(o.hash);
      }
      return out;
    };
    auto got = index.dirty_objects(4096);
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_EQ(groups(*got), groups(dirty_order_joined(index.conn(), 4096)));
  }
}

// A file row deleted while an install wrote it in steps takes its block rows and the install's row
// with it: what the install had written is owed for nothing. The walk passes over it and drops the
// obligation, so it is neither shipped nor kept; an object a staging session holds still ships.
TEST_F(Dirty, ObjectsNothingRefersToAreNotShippedAndStopBeingOwed) {
  rows.file(1, 0);
  rows.object(0x50, 1, true, 1);
  ASSERT_TRUE(c.run("INSERT INTO pending (session, hash) VALUES (9, ?1)", test::blob(hash_n(0x50))).ok());
  std::vector<chunk::Block> blocks;
  for (uint8_t i = 0; i < 10; ++i) blocks.push_back(chunk::Block{hash_n(i + 1), uint64_t{i} * 4, 4});
  set_step_rows(4);
  bool deleted = false;
  auto r = ix.install_map_batched({Install::Item{1, 0}}, 40, blocks, std::nullopt, [&](uint64_t written) {
    if (written > 0 && !deleted) {
      deleted = true;
      test::exec(c, "DELETE FROM files WHERE id = 1");
    }
    return true;
  });
  set_step_rows(kStepRows);
  ASSERT_TRUE(deleted);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "item 1: it was destroyed while its save landed; nothing was installed");
  ASSERT_EQ(rows.count("SELECT COUNT(*) FROM blocks"), 0);
  ASSERT_GT(rows.count("SELECT COUNT(*) FROM objects WHERE dirty_seq IS NOT NULL"), 1);  // the install's, and 0x50

  EXPECT_EQ(order(4096), (std::vector<uint8_t>{0x50}));
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM objects WHERE dirty_seq IS NOT NULL"), 1);
  EXPECT_EQ(order(1), (std::vector<uint8_t>{0x50}));
}

TEST_F(Dirty, NothingDirtyAnswersEmpty) {
  rows.file(1, 10);
  rows.object(1, 10, true, std::nullopt);
  rows.block(1, 0, 1);
  EXPECT_TRUE(order(4096).empty());
  auto owed = ix.owed_blocks();
  ASSERT_TRUE(owed.ok());
  EXPECT_TRUE(owed->empty());
}

TEST_F(Dirty, IntentsAreOneRowPerGroupAndOrder) {
  ASSERT_TRUE(ix.record_intent({row(1, 10), row(2, 20)}).ok());
  ASSERT_TRUE(ix.record_intent({row(1, 10), row(2, 20)}).ok());
  EXPECT_EQ(intents(), 1);
  ASSERT_TRUE(ix.record_intent({row(2, 20), row(1, 10)}).ok());
  EXPECT_EQ(intents(), 2);
  EXPECT_EQ(test::text_of(c, "PRAGMA synchronous"), "1") << "NORMAL is back after the intent";
}

TEST_F(Dirty, GivingUpAnIntentDropsOnlyThatGroupInThatOrder) {
  rows.object(1, 10, true, 1);
  rows.object(2, 20, true, 2);
  rows.object(3, 30, true, 3);
  ASSERT_TRUE(ix.record_intent({row(1, 10), row(2, 20)}).ok());
  ASSERT_TRUE(ix.record_intent({row(2, 20), row(1, 10)}).ok());
  ASSERT_TRUE(ix.record_intent({row(3, 30)}).ok());
  ASSERT_TRUE(ix.give_up_intent({row(2, 20), row(1, 10)}).ok());
  ASSERT_TRUE(ix.give_up_intent({row(4, 40)}).ok()) << "an intent that is not there is no error";
  auto left = ix.take_intents();
  ASSERT_TRUE(left.ok()) << left.error().display();
  std::vector<std::vector<uint8_t>> groups;
  for (const auto& g : left->groups) {
    groups.emplace_back();
    for (const ObjectRow& o : g) groups.back().push_back(o.hash[0]);
  }
  EXPECT_EQ(left->discarded, 0u);
  EXPECT_EQ(groups, (std::vector<std::vector<uint8_t>>{{1, 2}, {3}}));
}

TEST_F(Dirty, TakenIntentsReplayOnlyWhileEveryObjectIsDirtyAndHere) {
  rows.object(1, 11, true, 1);
  rows.object(2, 22, true, 1);
  rows.object(3, 33, false, 1);            // evicted
  rows.object(4, 44, true, std::nullopt);  // shipped
  ASSERT_TRUE(ix.record_intent({row(2, 0), row(1, 0)}).ok());
  ASSERT_TRUE(ix.record_intent({row(1, 0), row(3, 0)}).ok());
  ASSERT_TRUE(ix.record_intent({row(4, 0)}).ok());
  ASSERT_TRUE(ix.record_intent({row(9, 0)}).ok());  // unknown
  for (int n : {0, 31, 33}) {
    ASSERT_TRUE(c.run("INSERT INTO ship_intents (parts) VALUES (zeroblob(?1))", n).ok());
  }

  auto taken = ix.take_intents();
  ASSERT_TRUE(taken.ok()) << taken.error().display();
  EXPECT_EQ(taken->discarded, 6u);
  ASSERT_EQ(taken->groups.size(), 1u);
  EXPECT_EQ(taken->groups[0], (std::vector<ObjectRow>{row(2, 22), row(1, 11)})) << "its own order, lengths read";
  EXPECT_EQ(intents(), 1) << "the replayable intent stays";

  auto again = ix.take_intents();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->discarded, 0u);
  EXPECT_EQ(again->groups.size(), 1u);
}

class Shipment : public Dirty {
 protected:
  void SetUp() override {
    rows.file(1, 100);
    for (uint8_t n : {1, 2}) {
      rows.object(n, 50, true, 3);
      rows.block(1, n, n);
    }
    ASSERT_TRUE(ix.record_intent({row(1, 50), row(2, 50)}).ok());
    ASSERT_TRUE(ix.record_intent({row(2, 50), row(1, 50)}).ok());
    ASSERT_TRUE(c.exec("DELETE FROM manifest_dirty").ok());
  }
  std::vector<Placement> placed() { return {{hash_n(1), 0, 66}, {hash_n(2), 66, 66}}; }
};

TEST_F(Shipment, StaleEpochAnswersFalseAndChangesNothing) {
  ASSERT_TRUE(c.exec("UPDATE ship_epoch SET n = 7").ok());
  auto shipped = ix.commit_shipment("d/c/dev/p1", placed(), 0);
  ASSERT_TRUE(shipped.ok()) << shipped.error().display();
  EXPECT_FALSE(*shipped);
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM locations"), 0);
  EXPECT_EQ(rows.dirty_seq(1), 3);
  EXPECT_EQ(rows.dirty_seq(2), 3);
  EXPECT_EQ(intents(), 2);
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM manifest_dirty"), 0);
  EXPECT_TRUE(c.autocommit()) << "no transaction is left open";
}

TEST_F(Shipment, CommitRecordsLocationsCleansObjectsAndDropsItsOwnIntent) {
  auto epoch = ix.shipment_epoch();
  ASSERT_TRUE(epoch.ok());
  EXPECT_EQ(*epoch, 0);
  auto shipped = ix.commit_shipment("d/c/dev/p1", placed(), *epoch);
  ASSERT_TRUE(shipped.ok()) << shipped.error().display();
  EXPECT_TRUE(*shipped);
  EXPECT_EQ(rows.where(1), "d/c/dev/p1@0");
  EXPECT_EQ(rows.where(2), "d/c/dev/p1@66");
  EXPECT_EQ(rows.dirty_seq(1), std::nullopt);
  EXPECT_EQ(rows.dirty_seq(2), std::nullopt);
  EXPECT_EQ(rows.count("SELECT owed_bytes FROM files WHERE id = 1"), 0);
  // The intent of the same hashes in the same order is gone; the other order stays.
  std::vector<uint8_t> other_order(32, 2);
  other_order.resize(64, 1);
  auto left = c.query_int("SELECT COUNT(*) FROM ship_intents WHERE parts = ?1", sql::Blob{other_order});
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(left->value_or(0), 1);
  EXPECT_EQ(intents(), 1);
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM manifest_dirty WHERE id = 1"), 1) << "the file owes its manifest";
  EXPECT_EQ(test::text_of(c, "PRAGMA synchronous"), "1");
}

TEST_F(Dirty, ReownOnlyWhatNoUnclaimedPackBacks) {
  rows.file(1, 100);
  rows.object(1, 10, true, std::nullopt);   // located in an unclaimed pack
  rows.object(2, 10, false, std::nullopt);  // not resident
  rows.object(3, 10, true, std::nullopt);   // unreferenced
  rows.object(4, 10, true, std::nullopt);   // only in a claimed pack
  rows.object(5, 10, true, 9);              // already dirty
  for (uint8_t n : {1, 2, 4, 5}) rows.block(1, n, n);
  rows.location(1, "d/p/free", 0, 30);
  rows.location(4, "d/p/claimed", 0, 30);
  ASSERT_TRUE(c.exec("INSERT INTO payload_claims (okey, at) VALUES ('d/p/claimed', 1)").ok());

  struct Case {
    uint8_t n;
    bool owed_again;
  } cases[] = {{1, false}, {2, false}, {3, false}, {5, false}, {4, true}};
  for (const Case& k : cases) {
    auto r = ix.reown_unshipped(hash_n(k.n));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, k.owed_again) << "object " << int(k.n);
  }
  EXPECT_EQ(rows.dirty_seq(4), 10) << "owed again, last in the dirty order";
  EXPECT_EQ(rows.dirty_seq(1), std::nullopt);
  EXPECT_EQ(rows.dirty_seq(5), 9);
}

TEST_F(Dirty, UnclaimedMayGoOnlyWhenBackedElsewhere) {
  rows.object(1, 10, true, std::nullopt);   // resident
  rows.object(2, 10, false, 1);             // dirty
  rows.object(3, 10, false, std::nullopt);  // pending
  rows.object(4, 10, false, std::nullopt);  // in a promoted pack
  rows.object(5, 10, false, std::nullopt);  // in a pack with no staged row
  rows.object(6, 10, false, std::nullopt);  // only in an unpromoted staged pack
  rows.object(7, 10, false, std::nullopt);  // only in a claimed pack
  rows.object(8, 10, false, std::nullopt);  // nowhere
  for (uint8_t n : {1, 2, 3, 5}) rows.location(n, "d/p/plain", n * 10, 10);
  rows.location(4, "d/p/promoted", 0, 10);
  rows.location(6, "d/p/unpromoted", 0, 10);
  rows.location(7, "d/p/claimed", 0, 10);
  ASSERT_TRUE(c.exec("INSERT INTO staged_packs (okey, promoted) VALUES ('d/p/promoted', 1), ('d/p/unpromoted', 0);"
                     "INSERT INTO payload_claims (okey, at) VALUES ('d/p/claimed', 1);")
                  .ok());
  ASSERT_TRUE(c.run("INSERT INTO pending (session, hash) VALUES (1, ?1)", test::blob(hash_n(3))).ok());

  struct Case {
    uint8_t n;
    bool may_go;
  } cases[] = {{0x99, true}, {1, false}, {2, false}, {3, false}, {4, true},
               {5, true},    {6, false}, {7, false}, {8, false}};
  for (const Case& k : cases) {
    auto r = ix.unclaimed_may_go(hash_n(k.n));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, k.may_go) << "object " << int(k.n);
  }
}

TEST(HashColumn, OnlyA32ByteBlobIsAHash) {
  test::Drive d;
  Index ix = d.open();
  auto s = ix.conn().prepare("SELECT zeroblob(32), zeroblob(31), zeroblob(33), 7, 'text'");
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(*s->step());
  EXPECT_TRUE(hash_col(*s, 0).ok());
  for (int col : {1, 2}) {
    auto h = hash_col(*s, col);
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.error().display(), "index: hash is not 32 bytes");
  }
  for (int col : {3, 4}) {
    auto h = hash_col(*s, col);
    ASSERT_FALSE(h.ok());
    EXPECT_TRUE(h.error().is<IndexError::Db>());
    EXPECT_NE(h.error().display(), "index: hash is not 32 bytes");
  }
}

}  // namespace
}  // namespace pelk::index

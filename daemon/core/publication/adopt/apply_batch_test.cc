// Batches of another Mac's changes applied in one transaction, and deferred changes retried, on a
// real index file.
#include "daemon/core/publication/adopt/apply_batch.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "daemon/core/publication/adopt/resolve.h"
#include "daemon/core/publication/adopt/retry.h"
#include "testing/adopt_drive.h"

namespace pelk::adopt {
namespace {

using Drive = testing::AdoptDrive;

// Starts each test with one file, row 20 under folder 10, published as kF, and a feed cursor at
// seq 5. The changes in the tests therefore begin at seq 6, and a cursor still at 5 afterwards
// shows that nothing was committed.
class Batches : public Drive {
 public:
  // The caller's cursor, written in the batch's transaction.
  AfterBatch cursor_to_last = [](sql::Conn& k, const BatchApplied& b) -> index::IndexResult<void> {
    // No change was done with, as when the first one is refused, so the cursor stays where it was.
    if (!b.last_seq) return {};
    PELK_TRY(k.run("UPDATE feed_cursor SET seq = ?1, cursor = 'v1.1.' || ?1 WHERE only = 0",
                   static_cast<int64_t>(*b.last_seq)));
    return {};
  };

  void SetUp() override {
    Drive::SetUp();
    file(20, 10, "a.txt", "kF", {1});
    held("kF", 1);
    run("INSERT INTO feed_cursor (only, cursor, incarnation, seq) VALUES (0, 'v1.1.5', 1, 5);"
        "DELETE FROM manifest_dirty;");
  }

  int64_t cursor() { return num("SELECT seq FROM feed_cursor"); }
};

// The fault hits the last of four changes, after an update, a new file and a tombstone have
// already been written, so the rollback has real work to undo.
TEST_F(Batches, AFaultMidBatchLeavesTheIndexAsItWas) {
  const std::vector<Change> changes = {live("kF", 2, 6), live("kN", 1, 7), tombstone("kF", 3, 8), live("kP", 1, 9)};
  ManifestsByKey fetched;
  fetched[*changes[0].manifest_key] = Got::verified(row("kF", "k10", "b.txt", {2}));
  fetched[*changes[1].manifest_key] = Got::verified(row("kN", "k10", "new.txt", {3}, 1));
  fetched[*changes[3].manifest_key] = Got::verified(row("kP", "k10", "poisoned.txt", {4}, 1));
  // The fourth change's publication row cannot be written.
  run("CREATE TEMP TRIGGER poisoned BEFORE INSERT ON main.publication WHEN NEW.public_id = 'kP' "
      "BEGIN SELECT RAISE(ABORT, 'injected fault'); END;");
  const auto before = dump();

  auto failed = apply_batch(c, scope, changes, fetched, cursor_to_last);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "index: injected fault");
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(cursor(), 5);
  // The mark of the remote-apply context must go with the rollback; if it stayed, later local work
  // could be taken for remote.
  EXPECT_EQ(num("SELECT COUNT(*) FROM remote_apply"), 0);

  // The same batch goes through once the fault is gone.
  run("DROP TRIGGER temp.poisoned");
  auto applied = apply_batch(c, scope, changes, fetched, cursor_to_last);
  ASSERT_TRUE(applied.ok()) << applied.error().display();
  // kF counts twice, once for its version 2 and once for its tombstone at version 3, next to kN
  // and kP.
  EXPECT_EQ(applied->applied.recorded, 4u);
  EXPECT_NE(dump(), before);
  EXPECT_EQ(cursor(), 9);
  // The tombstone displaces row 20 and does not delete it, so the row can still be queried.
  EXPECT_EQ(num("SELECT displaced IS NOT NULL FROM files WHERE id = 20"), 1);
  EXPECT_EQ(num("SELECT COUNT(*) FROM files WHERE displaced IS NULL AND public_id IN ('kN', 'kP')"), 2);
}

// One way a batch of three can end, decided by the manifest of the middle change alone; the
// changes on either side are always verified.
struct Ending {
  const char* name;
  std::optional<Got::Kind> second;  // what fetching the second change's manifest gave; none: not fetched
  std::string error;                // empty when the batch commits
  uint64_t recorded;
  int64_t cursor;
  bool refused;
};
// Shown by its name when a case fails.
void PrintTo(const Ending& k, std::ostream* out) { *out << k.name; }

class BatchEndings : public Batches, public ::testing::WithParamInterface<Ending> {};

TEST_P(BatchEndings, EndAsTheirManifestsAllow) {
  const Ending& k = GetParam();
  const std::vector<Change> changes = {live("kN", 1, 6), live("kM", 1, 7), live("kL", 1, 8)};
  ManifestsByKey fetched;
  fetched[*changes[0].manifest_key] = Got::verified(row("kN", "k10", "n.txt", {3}, 1));
  // Without a value the map gets no entry at all, which apply_changes treats differently from an
  // entry that says the fetch failed.
  if (k.second) {
    const auto m = row("kM", "k10", "m.txt", {4}, 1);
    fetched[*changes[1].manifest_key] = *k.second == Got::Kind::Row       ? Got::verified(m)
                                        : *k.second == Got::Kind::Refused ? Got::refused("the digest differs")
                                                                          : Got::failed("the store did not answer");
  }
  fetched[*changes[2].manifest_key] = Got::verified(row("kL", "k10", "l.txt", {5}, 1));
  auto r = apply_batch(c, scope, changes, fetched, cursor_to_last);
  if (!k.error.empty()) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), k.error);
  } else {
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r->applied.recorded, k.recorded);
    EXPECT_EQ(r->applied.refused.has_value(), k.refused);
    if (k.refused) {
      EXPECT_EQ(*r->applied.refused, (Refused{"kM", "the digest differs", 1, 7}));
    }
  }
  // Checked on failure as well: the cursor and the file rows must agree on how far the batch got.
  EXPECT_EQ(cursor(), k.cursor);
  EXPECT_EQ(num("SELECT COUNT(*) FROM files WHERE public_id IN ('kN', 'kM', 'kL')"), static_cast<int64_t>(k.recorded));
}

// The changes have seqs 6, 7 and 8. With all verified the cursor ends at 8. A refusal of the
// second commits the first and stops at 6. In the two failing cases the first change was applied
// but is rolled back, so no file is left and the cursor stays at 5.
const Ending kEndings[] = {
    {"AllVerified", Got::Kind::Row, "", 3, 8, false},
    {"RefusedStopsBeforeIt", Got::Kind::Refused, "", 1, 6, true},
    {"FetchFailedFailsTheBatch", Got::Kind::Failed, "index: a manifest this page needs was not fetched", 0, 5, false},
    {"NeededButNotFetchedFailsTheBatch", std::nullopt, "index: not fetched: the index moved while the page was read", 0,
     5, false},
};

INSTANTIATE_TEST_SUITE_P(Manifests, BatchEndings, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The cursor must still move to 6, or the feed would stop for good at a change that can never be
// applied.
TEST_F(Batches, ALiveChangeNamingNoManifestIsSkipped) {
  Change bare = live("kN", 1, 6);
  bare.manifest_key.reset();
  auto r = apply_batch(c, scope, {bare}, {}, cursor_to_last);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->applied.skipped, 1u);
  EXPECT_EQ(cursor(), 6);
  EXPECT_EQ(num("SELECT COUNT(*) FROM files WHERE public_id = 'kN'"), 0);
}

// The child kC comes before its folder kD in the feed, so one retry has to place the folder and
// then the child, although the child has the lower seq.
TEST_F(Batches, RetryPlacesAChildOnceItsFolderIsApplied) {
  // The folder waits for this Mac's own op on its key; the child waits for the folder.
  run("INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
      "VALUES ('kD', 'op1', 0, 'live', 1, x'', '')");
  const std::vector<Change> changes = {live("kC", 1, 6), live("kD", 1, 7), live("kR", 1, 8)};
  ManifestsByKey fetched;
  auto folder = row("kD", "k10", "Sub", {}, 1);
  folder.dir = true;
  fetched[*changes[0].manifest_key] = Got::verified(row("kC", "kD", "child.txt", {3}, 1));
  fetched[*changes[1].manifest_key] = Got::verified(folder);
  fetched[*changes[2].manifest_key] = Got::verified(row("kR", "kD", "r.txt", {6}, 1));
  auto first = apply_batch(c, scope, changes, fetched, cursor_to_last);
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->applied.deferred, 3u);
  // Read in seq order: kC and kR wait because their folder is not there yet, kD because of the op
  // in flight.
  EXPECT_EQ(text("SELECT group_concat(public_id || ':' || reason, ' ') FROM (SELECT * FROM remote_ahead ORDER BY seq)"),
            "kC:parent kD:pending kR:parent");

  // The op settles elsewhere; the retry fetched the manifests again and one is now refused.
  run("DELETE FROM publication_pending");
  fetched[*changes[2].manifest_key] = Got::refused("the digest differs");
  // as_remote is called directly here, without the transaction that apply_batch would open, so the
  // test begins and commits its own.
  ASSERT_TRUE(c.begin().ok());
  auto r = outbox::as_remote(c, [&](sql::Conn& k) { return retry(k, scope, fetched); });
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(c.commit().ok());
  // kD and kC are the two applied; kR is the one refused.
  EXPECT_EQ(r->retried, 2u);
  EXPECT_EQ(r->stuck, 1u);
  ASSERT_TRUE(r->first_stuck);
  EXPECT_EQ(r->first_stuck->public_id, "kR");
  // retry takes the refused manifest out of the caller's map, while the change itself stays in
  // remote_ahead.
  EXPECT_EQ(fetched.count(*changes[2].manifest_key), 0u);
  EXPECT_EQ(text("SELECT group_concat(public_id) FROM remote_ahead"), "kR");
  EXPECT_EQ(num("SELECT f.parent = d.id FROM files f, files d WHERE f.public_id = 'kC' AND d.public_id = 'kD'"), 1);
}

// A landing still writing the file's map: another Mac's version meeting this Mac's work on it waits
// rather than copy or keep a file whose blocks are partly the landing's.
struct Landing {
  const char* name;
  // Chooses how resolve is reached, since the usual path through apply_one defers on a landing
  // before it gets that far.
  bool through_restored_walk;  // else resolve is reached directly with a held base at the row's generation
};

class LandingWrites : public Batches, public ::testing::WithParamInterface<Landing> {};

// Version 2 of kF is held under this Mac's own key, its row still owes 4 bytes and has an
// installing entry, and another Mac's version 3 arrives. Both ways in must end in a deferral that
// leaves the file alone.
TEST_P(LandingWrites, DefersWithoutCopyingOrKeeping) {
  const Landing& k = GetParam();
  run("UPDATE publication SET version = 2, manifest_key = '" + key_from(kThisMac, "kF") +
      "', adopted_generation = 1;"
      "UPDATE files SET owed_bytes = 4 WHERE id = 20;"
      "INSERT INTO installing (file_id, session, version, started) VALUES (20, 1, 1, 0);"
      "DELETE FROM manifest_dirty;");
  const Change change = live("kF", 3, 6);
  auto incoming = row("kF", "k10", "a.txt", {2}, 3);
  ManifestsByKey fetched;
  fetched[*change.manifest_key] = Got::verified(incoming);
  // In a restored walk, a held key of this Mac with a live file sends the change to resolve before
  // apply_one looks at installing, so resolve has to check for the landing itself.
  if (k.through_restored_walk) {
    scope.walking = true;
    scope.restored = true;
    auto r = apply_batch(c, scope, {change}, fetched, cursor_to_last);
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r->applied.deferred, 1u);
    EXPECT_EQ(cursor(), 6);
  } else {
    auto held = publication(c, "kF");
    ASSERT_TRUE(held.ok() && held->has_value());
    ASSERT_TRUE(c.begin().ok());
    // The held publication is passed here, where the restored walk passes null, so the other
    // branch of resolve is covered.
    auto r = outbox::as_remote(c, [&](sql::Conn& in) { return resolve(in, scope, change, &incoming, 20, &**held); });
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(static_cast<int>(*r), static_cast<int>(ApplyOutcome::Deferred));
  }
  EXPECT_EQ(text("SELECT reason FROM remote_ahead WHERE public_id = 'kF'"), "pending");
  // One file means no conflict copy was made, and the empty retained table below means no version
  // was kept. The old block and the held version 2 must also be untouched.
  EXPECT_EQ(num("SELECT COUNT(*) FROM files WHERE dir = 0"), 1);
  EXPECT_EQ(num("SELECT COUNT(*) FROM retained"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + hex_blob(1)), 1);
  EXPECT_EQ(num("SELECT version FROM publication WHERE public_id = 'kF'"), 2);
}

INSTANTIATE_TEST_SUITE_P(Resolving, LandingWrites,
                         ::testing::Values(Landing{"RestoredWalkWouldCopy", true},
                                           Landing{"HeldBaseWouldKeepAVersion", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelk::adopt

// What one change of another Mac's does to this Mac's index, case by case, on a real index file.
#include "daemon/core/publication/adopt/apply_one.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "daemon/core/index/outbox/packs_text.h"
#include "platform/crypto.h"
#include "testing/adopt_drive.h"

namespace pelk::adopt {
namespace {

using Outcome = ApplyOutcome;

// One row of the table below. `outcome` is what `apply_one` must answer and `check` reads the
// index afterwards, so a case proves both the decision and its effect. The two flags come last
// with defaults, so a case that is neither a walk nor a restore simply leaves them out.
struct Case {
  const char* name;
  // May be null, for cases that start from the fixture's tree as it stands.
  std::function<void(testing::AdoptDrive&)> setup;
  // A function, so the change is built while the test runs rather than when the table is
  // initialized.
  std::function<Change()> change;
  std::optional<manifest::CommittedRow> manifest;
  Outcome outcome;
  std::function<void(testing::AdoptDrive&)> check;
  bool walking = false;
  bool restored = false;
};

class ApplyOne : public testing::AdoptDrive, public ::testing::WithParamInterface<Case> {};

// Every entry takes the same path: setup, scope flags, one application, outcome, then the index
// itself. gtest builds a new fixture object for each entry, so a case's scope flags do not carry
// over.
TEST_P(ApplyOne, Decides) {
  const Case& k = GetParam();
  if (k.setup) k.setup(*this);
  scope.walking = k.walking;
  scope.restored = k.restored;
  // Must follow setup: writing file rows marks them owed, and `adopt::pending` counts a row owed
  // when the context opens as unsettled local work.
  run("DELETE FROM manifest_dirty");  // nothing this Mac did is unpublished unless a case says so
  // An empty optional becomes a null pointer, the form `apply_one` takes for a manifest that was
  // not fetched.
  auto r = apply(k.change(), k.manifest ? &*k.manifest : nullptr);
  // Stops here on an error, since the next line dereferences the result.
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(static_cast<int>(*r), static_cast<int>(k.outcome));
  k.check(*this);
}

// The same three bytes as the x'C0FFEE' manifest of the pending op below; the two must change
// together, or the op's manifest no longer hashes to the key the change carries.
const std::string kOwnSealed = "\xC0\xFF\xEE";
// This Mac's manifest key is named by the hex SHA-256 of the sealed bytes, so a pending op can be
// recognized from its stored manifest alone.
std::string own_manifest_key() {
  return testing::AdoptDrive::key_from(testing::AdoptDrive::kThisMac,
                                       platform::to_hex(platform::sha256(platform::as_bytes(kOwnSealed))));
}
const std::string kOwnPack = std::string("c/") + testing::AdoptDrive::kThisMac + "/p" + std::string(64, 'a');

// a.txt in /Docs (row 20, key kF) with one block of fill 1.
void a_txt(testing::AdoptDrive& t) { t.file(20, 10, "a.txt", "kF", {1}); }
// Same key, folder and name as `a_txt`, but fill 2. The checks tell the versions apart by block
// hash: fill 1 on row 20 means its content was left alone, fill 2 that the change was adopted.
manifest::CommittedRow a_v2() { return testing::AdoptDrive::row("kF", "k10", "a.txt", {2}); }

// Entries run from changes that need no work, through deferrals and lost races, to adopted
// versions, deletions and heads walks.
const Case kCases[] = {
    {"Root", nullptr, [] { return testing::AdoptDrive::live(std::string(kRootKey), 3, 9); }, std::nullopt,
     Outcome::Skipped, [](auto& t) { EXPECT_EQ(t.num("SELECT COUNT(*) FROM publication"), 0); }},
    {"OwnLiveOpSettledByItsManifestKey",
     [](auto& t) {
       // The op expects version 1 and the change brings version 2 with the key of the op's own
       // manifest, so it is this Mac's publication coming back. No manifest is passed, because
       // none is needed to settle it.
       a_txt(t);
       t.run(
           "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
           "VALUES ('kF', 'op1', 1, 'live', 1, x'C0FFEE', '" +
           outbox::packs_text({kOwnPack}, {}) + "')");
       // The pack starts unpromoted under its full key, prefix included, while the op's pack list
       // names it without the prefix. Settling the op must match the two and promote it.
       t.run(std::string("INSERT INTO staged_packs (okey, promoted) VALUES ('") + testing::AdoptDrive::kPrefix +
             kOwnPack + "', 0)");
     },
     [] { return Change{"kF", 2, false, own_manifest_key(), 40, std::nullopt, testing::AdoptDrive::kThisMac}; },
     std::nullopt, Outcome::Skipped,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM publication_pending"), 0);
       EXPECT_EQ(t.num("SELECT promoted FROM staged_packs"), 1);
       EXPECT_EQ(t.num("SELECT version FROM publication WHERE public_id = 'kF'"), 2);
       // Stays NULL because nothing was adopted: the content was already this Mac's, as the
       // untouched fill 1 block confirms.
       EXPECT_EQ(t.num("SELECT adopted_generation IS NULL FROM publication WHERE public_id = 'kF'"), 1);
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + t.hex_blob(1)), 1);
     }},
    {"OwnTombstoneSettledAtExpectedPlusOne",
     [](auto& t) {
       // A tombstone has no manifest key to compare, so the version decides: expected 3 plus 1 is
       // the 4 that the change carries, and the op is settled.
       t.run(
           "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
           "VALUES ('kF', 'op1', 3, 'tombstone', 1, x'', '')");
     },
     [] { return testing::AdoptDrive::tombstone("kF", 4, 40); }, std::nullopt, Outcome::Skipped,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM publication_pending"), 0);
       EXPECT_EQ(t.text("SELECT kind || ' ' || version FROM publication WHERE public_id = 'kF'"), "tombstone 4");
     }},
    {"AnotherTombstoneWaitsForTheOwnOp",
     [](auto& t) {
       // The same op as in the case before, but the change is at version 5, not 3 + 1 = 4. It
       // cannot be this op's result, so the op stays and the key is noted in `remote_ahead` for a
       // later retry.
       t.run(
           "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
           "VALUES ('kF', 'op1', 3, 'tombstone', 1, x'', '')");
     },
     [] { return testing::AdoptDrive::tombstone("kF", 5, 40); }, std::nullopt, Outcome::Deferred,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM publication_pending"), 1);
       EXPECT_EQ(t.text("SELECT reason FROM remote_ahead WHERE public_id = 'kF'"), "pending");
     }},
    {"OlderVersion",
     [](auto& t) {
       a_txt(t);
       // The index holds 5 and the change brings 4. A manifest is supplied all the same, so the
       // skip comes from the version and not from missing content.
       t.held("kF", 5);
     },
     [] { return testing::AdoptDrive::live("kF", 4, 40); }, a_v2(), Outcome::Skipped,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT version FROM publication WHERE public_id = 'kF'"), 5);
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + t.hex_blob(1)), 1);
     }},
    {"EqualVersionOnlyFillsTheFeedPositions",
     [](auto& t) {
       a_txt(t);
       t.held("kF", 5);
       // Clears the feed position so the check can see it filled: the repeated version 5 brings
       // seq 77 and first_seq 3, while the blocks stay as they were.
       t.run("UPDATE publication SET seq = NULL");
     },
     [] { return testing::AdoptDrive::live("kF", 5, 77, 3); }, a_v2(), Outcome::Skipped,
     [](auto& t) {
       EXPECT_EQ(t.text("SELECT seq || ' ' || first_seq FROM publication WHERE public_id = 'kF'"), "77 3");
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + t.hex_blob(1)), 1);
     }},
    {"AliasOnlyRecordsTheVersion",
     [](auto& t) {
       // kF is the losing key of an aliased folder. Its version must still be recorded, but no
       // file may appear under it even though a manifest is at hand.
       t.run("INSERT INTO folder_alias (loser_public_id, canonical_public_id, mine) VALUES ('kF', 'k10', 0)");
     },
     [] { return testing::AdoptDrive::live("kF", 2, 40); }, a_v2(), Outcome::Recorded,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM files WHERE public_id = 'kF'"), 0);
       EXPECT_EQ(t.num("SELECT version FROM publication WHERE public_id = 'kF'"), 2);
     }},
    {"InstallingFileDeferredNothingCopied",
     [](auto& t) {
       a_txt(t);
       t.held("kF", 1);
       // A landing in progress on row 20. The change must wait without side effects, so the check
       // also rules out a conflict copy and a retained generation.
       t.run("INSERT INTO installing (file_id, session, version, started) VALUES (20, 1, 1, 0)");
     },
     [] { return testing::AdoptDrive::live("kF", 2, 40); }, a_v2(), Outcome::Deferred,
     [](auto& t) {
       EXPECT_EQ(t.text("SELECT reason FROM remote_ahead WHERE public_id = 'kF'"), "pending");
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM files WHERE id <> 20 AND dir = 0"), 0);
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM retained"), 0);
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + t.hex_blob(1)), 1);
     }},
    {"LostRaceResolvedWithACopyOfThisMacsBytes",
     [](auto& t) {
       t.file(20, 10, "a.txt", "kF", {1}, 3);
       t.held("kF", 1);
       // `conflict` names the version that won the race. The change is that version 2, so the race
       // can be resolved now.
       t.run("UPDATE publication SET conflict = 2, adopted_generation = 1");
     },
     [] { return testing::AdoptDrive::live("kF", 2, 40); }, a_v2(), Outcome::Resolved,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + t.hex_blob(2)), 1);
       const int64_t copy = t.num("SELECT id FROM files WHERE name = 'a (conflict copy, Mac thismac0).txt'");
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = " + std::to_string(copy) +
                       " AND hash = " + t.hex_blob(1)),
                 1);
       // The copy holds bytes that no other Mac has published under its key, so this Mac must owe
       // its manifest.
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM manifest_dirty WHERE id = " + std::to_string(copy)), 1);
       EXPECT_EQ(t.text("SELECT version || ' ' || coalesce(conflict, '-') FROM publication WHERE public_id = 'kF'"),
                 "2 -");
     }},
    {"LostRaceToALaterWinnerWaits",
     [](auto& t) {
       t.file(20, 10, "a.txt", "kF", {1}, 3);
       t.held("kF", 1);
       // The winner is version 5 and the change only version 2, so resolving now would settle on
       // content already superseded. The single file row left shows that no copy was made early.
       t.run("UPDATE publication SET conflict = 5");
     },
     [] { return testing::AdoptDrive::live("kF", 2, 40); }, a_v2(), Outcome::Deferred,
     [](auto& t) { EXPECT_EQ(t.num("SELECT COUNT(*) FROM files WHERE dir = 0"), 1); }},
    {"ReviveTheNewestRetainedGenerationByEpoch",
     [](auto& t) {
       t.file(30, 10, "old.txt", "kF", {7});
       // Displaced before the second row is added, so two live rows never share kF.
       t.run("UPDATE files SET displaced = 100 WHERE id = 30");
       t.file(31, 10, "older.txt", "kF", {8});
       // Both generations have equal `displaced` and `at` values; only `epoch` differs, 2 against
       // 1, so it alone can make row 30 the newest.
       t.run(
           "UPDATE files SET displaced = 100 WHERE id = 31;"
           "INSERT INTO retained (id, at, expires, reason, actor, path, epoch) VALUES "
           "(30, 1, 9999999999, 1, 'local', '/Docs/old.txt', 2), (31, 1, 9999999999, 1, 'local', '/Docs/older.txt', "
           "1)");
     },
     [] { return testing::AdoptDrive::live("kF", 2, 40); }, a_v2(), Outcome::Recorded,
     [](auto& t) {
       // The revived row keeps its id but takes its name from the manifest, so old.txt becomes
       // a.txt.
       EXPECT_EQ(t.text("SELECT id || ' ' || name FROM files WHERE public_id = 'kF' AND displaced IS NULL"),
                 "30 a.txt");
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM blocks WHERE file_id = 30 AND hash = " + t.hex_blob(2)), 1);
       EXPECT_EQ(t.num("SELECT displaced IS NOT NULL FROM files WHERE id = 31"), 1);
     }},
    {"NewFileLocatedInTheOtherMacsPack", nullptr, [] { return testing::AdoptDrive::live("kF", 1, 40); },
     testing::AdoptDrive::row("kF", "k10", "a.txt", {2}, 1), Outcome::Recorded,
     [](auto& t) {
       // The join follows the new file through its block to the recorded location, which must lie
       // under the other Mac's name, since this Mac holds no pack with those bytes.
       EXPECT_EQ(
           t.text("SELECT l.okey FROM files f JOIN blocks b ON b.file_id = f.id JOIN locations l ON l.hash = b.hash "
                  "WHERE f.public_id = 'kF' AND f.parent = 10 AND f.name = 'a.txt'"),
           std::string(testing::AdoptDrive::kPrefix) + "c/" + testing::AdoptDrive::kPeer + "/p" + std::string(64, 'e'));
       EXPECT_EQ(t.num("SELECT first_seq FROM publication WHERE public_id = 'kF'"), 40);
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM manifest_dirty"), 0);
     }},
    {"AnotherMacsDeleteRetainsTheFileUnderItsLabel",
     [](auto& t) {
       a_txt(t);
       t.held("kF", 1);
     },
     [] { return testing::AdoptDrive::tombstone("kF", 2, 40); }, std::nullopt, Outcome::Recorded,
     [](auto& t) {
       EXPECT_EQ(t.num("SELECT displaced IS NOT NULL FROM files WHERE id = 20"), 1);
       // The actor names the deleting Mac, which tells this entry from the 'local' ones that this
       // Mac's own deletions leave.
       EXPECT_EQ(t.text("SELECT actor FROM retained WHERE id = 20"),
                 std::string("remote:") + testing::AdoptDrive::kPeer);
       EXPECT_EQ(t.text("SELECT kind FROM publication WHERE public_id = 'kF'"), "tombstone");
     }},
    {"DeletedFolderStillHoldingFilesStaysAndIsOwed",
     [](auto& t) {
       a_txt(t);
       t.held("k10", 1);
     },
     [] { return testing::AdoptDrive::tombstone("k10", 2, 40); }, std::nullopt, Outcome::Recorded,
     [](auto& t) {
       // Displacing the folder would take a.txt out of reach, so it stays live. Owing row 10, and
       // only that row, makes this Mac publish the folder again over the recorded tombstone.
       EXPECT_EQ(t.num("SELECT displaced IS NULL FROM files WHERE id = 10"), 1);
       EXPECT_EQ(t.text("SELECT group_concat(id) FROM manifest_dirty"), "10");
       EXPECT_EQ(t.text("SELECT kind FROM publication WHERE public_id = 'k10'"), "tombstone");
     }},
    {"WalkFindsTheHeadItHolds",
     [](auto& t) {
       a_txt(t);
       // The held version is 1 and the head is 7, but the stored manifest key is the one for
       // version 7. During a walk that key shows the content is already here, so only version, seq
       // and conflict need correcting.
       t.run("INSERT INTO publication (public_id, version, kind, manifest_key, conflict) VALUES ('kF', 1, 'live', '" +
             testing::AdoptDrive::key_from(testing::AdoptDrive::kPeer, "kF-v7") + "', 8)");
     },
     [] { return testing::AdoptDrive::live("kF", 7, 70); }, std::nullopt, Outcome::Skipped,
     [](auto& t) {
       EXPECT_EQ(t.text("SELECT version || ' ' || seq || ' ' || coalesce(conflict, '-') FROM publication"), "7 70 -");
       // Row 20 was not owed when the context opened, so it is listed here only if the application
       // owed it on purpose.
       EXPECT_EQ(t.text("SELECT group_concat(id) FROM manifest_dirty"), "20");
     },
     true},
    {"RestoredAuthorityBehindKeepsThisMacsDeletion",
     [](auto& t) { t.run("INSERT INTO publication (public_id, version, kind) VALUES ('kF', 5, 'tombstone')"); },
     [] { return testing::AdoptDrive::live("kF", 3, 30); }, a_v2(), Outcome::Recorded,
     [](auto& t) {
       // Still an orphan after the context closed: the outbox sends this Mac's tombstone again.
       EXPECT_EQ(t.text("SELECT kind || ' ' || version FROM publication WHERE public_id = 'kF'"), "live 3");
       // The key was a tombstone when the context opened, so it was not among the orphans recorded
       // then. Only `adopt::mine` keeps `close_remote` from turning the fileless live row back
       // into a tombstone.
       EXPECT_EQ(t.num("SELECT COUNT(*) FROM files WHERE public_id = 'kF'"), 0);
     },
     true, true},
};

// gtest uses the name as the test's suffix, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, ApplyOne, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelk::adopt

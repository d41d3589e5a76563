// Bringing back a lost index at drive open: the decision table, the quarantine of a broken index,
// the take-back of this Mac's block files and the lines and note a person sees.
#include "daemon/core/durability/rebuild/ensure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/rebuild/index_state.h"
#include "daemon/core/durability/rebuild/quarantine.h"
#include "daemon/core/durability/rebuild/spill.h"
#include "testing/lost_drive.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"
#include "testing/crash.h"
#include "testing/log_capture.h"

namespace pelk::rebuild {
namespace {

using index::test::int_of;
using test::Held;
using test::LostDrive;
using test::LostRoot;

// The suite adds nothing to the fixture it derives from. The folder name "unreconciled/1700000000"
// expected in several tests comes from the clock, because ensure() names a new quarantine folder
// by the seconds it is handed.
class Ensure : public LostDrive {};

// openable() answers Opens and no marker says a walk is owed, so ensure() returns an empty
// optional before it looks at the backend. The inner scope closes the index before that call.
TEST_F(Ensure, AnIndexThatOpensIsLeftAloneWithoutAskingTheStore) {
  { auto ix = index::Index::open(index_path()); ASSERT_TRUE(ix.ok()); }
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_FALSE(*r);
  EXPECT_TRUE(store.calls().empty());
}

// NewerSchema returns from the switch at the top of ensure(), ahead of the block count, the key
// check and the making of a quarantine folder.
TEST_F(Ensure, ANewerBuildsIndexIsRefusedWithNothingMoved) {
  {
    auto ix = index::Index::open(index_path());
    ASSERT_TRUE(ix.ok());
    index::test::exec(ix->conn(), "UPDATE schema_floor SET v = 8; PRAGMA user_version = 12;");
  }
  // The held block gives an unwanted move something to show up in: block_files() would drop from 1
  // to 0.
  hold("a block");
  auto r = ensure(root, backend(), key, clock());
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().is<RebuildError::Refused>());
  EXPECT_TRUE(r.error().display().ends_with(". The drive is not served, and nothing in it was moved or rebuilt"));
  EXPECT_FALSE(std::filesystem::exists(root + "/unreconciled"));
  EXPECT_EQ(block_files(), 1u);
}

// With a null store the root alone decides: no blocks and no earlier index give an empty result,
// anything held gives NoBackend with the count. The first call installs nothing, so the second
// meets the same missing index plus one block.
TEST_F(Ensure, WithoutABackendOnlyADriveWithNothingHeldStarts) {
  Backend none;
  auto fresh = ensure(root, none, key, clock());
  ASSERT_TRUE(fresh.ok()) << fresh.error().display();
  EXPECT_FALSE(*fresh);

  hold("cached");
  auto held = ensure(root, none, key, clock());
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error().display(),
            "this drive's index is gone and no backend is configured to rebuild it from, but the cache still holds 1 "
            "block file(s): serving now would show an empty drive and then collect those bytes, so it is not served. "
            "Restore the credentials, or move the drive root aside if it really is meant to start empty");
  EXPECT_EQ(block_files(), 1u);
}

// Once held() counts a block, check_key() must accept the store before the backend is used,
// because the later walk renames block files by name.
TEST_F(Ensure, BlocksOfAStoreWhoseKeyIsNotProvenAreNeverTouched) {
  hold("mine?");
  // Rewrites the marker with the names check of a different key, which leads check_key() to the
  // OtherKey message expected below.
  ASSERT_TRUE(platform::replace_file(root + "/store", "pelk-store 2\nnames " +
                                                          cipher::Cipher(cipher::Key{99}).names_check() + "\n").ok());
  // A manifest is published, so the refusal cannot come from a backend with nothing to rebuild
  // from. The index still missing at the end shows that the rebuild never began.
  publish(file_row(1, "a", {}));
  auto r = ensure(root, backend(), key, clock());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(),
            "index rebuild io: refusing to rename or delete block files by name: this store's marker names another "
            "drive key. Nothing was changed");
  EXPECT_FALSE(std::filesystem::exists(index_path()));
  EXPECT_EQ(block_files(), 1u);
}

TEST_F(Ensure, TakesBackKnownBlocksAndMovesUnknownOnesIntoQuarantine) {
  const Held shipped = hold("shipped block");
  const Held never = hold("never shipped");
  const Held stray = hold("nobody's block!");
  // The flag says whether a block has shipped. The manifest names two of the three held blocks, so
  // the walk leaves 3 - 1 = 2 in the store and moves the third aside.
  publish(file_row(1, "doc.txt", {{shipped, true}, {never, false}}));

  testing::StderrCapture log;
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r);
  const Rebuild& done = **r;
  EXPECT_EQ(done.source, Source::Manifests);
  EXPECT_EQ(done.files, 1u);
  EXPECT_EQ(done.taken_back, 2u);
  // The owed block is one of the two taken back, not a third one: it is known to the index but was
  // never shipped.
  EXPECT_EQ(done.owed, 1u);
  // A file counts as a hole when the manifest lists an unshipped block for it, even though this
  // Mac still holds that block.
  EXPECT_EQ(done.holes, std::vector<std::string>{"/doc.txt"});
  EXPECT_EQ(done.fallback, "the backend holds no index snapshot for this key");
  ASSERT_TRUE(done.set_aside);
  EXPECT_EQ(done.set_aside->path, root + "/unreconciled/1700000000");
  EXPECT_EQ(done.set_aside->block_files, 1u);
  // The bytes are the sealed size on disk, not the length of the text given to hold().
  EXPECT_EQ(done.set_aside->bytes, stray.sealed_len);
  EXPECT_FALSE(done.set_aside->index_kept);
  EXPECT_TRUE(std::filesystem::exists(done.set_aside->path + "/" + stray.name));
  EXPECT_EQ(block_files(), 2u);
  EXPECT_EQ(read(done.set_aside->path + "/WHAT-THIS-IS.txt"), report_text(*done.set_aside));
  EXPECT_NE(report_text(*done.set_aside).find("The index that would not open is NOT here (there was none)."),
            std::string::npos);
  EXPECT_EQ(log.count("pelkos: 1 block file(s), " + std::to_string(stray.sealed_len) +
                      " bytes, belong to no file in the rebuilt index and were moved to <drive root>/unreconciled/"
                      "1700000000. They are bytes this Mac wrote and never shipped, and their paths went with the "
                      "index; nothing was deleted."), 1u);
  EXPECT_EQ(log.count("pelkos: 1 block(s) this Mac holds are on no backend payload and are owed again; the upload "
                      "worker ships them. Until it does, those bytes exist here and nowhere else."), 1u);

  auto ix = index::Index::open(index_path());
  ASSERT_TRUE(ix.ok());
  // The same split read from the index itself: both known blocks are resident, and the unshipped
  // one alone carries a dirty_seq.
  EXPECT_EQ(int_of(ix->conn(), "SELECT COUNT(*) FROM objects WHERE resident = 1"), 2);
  EXPECT_EQ(int_of(ix->conn(), "SELECT COUNT(*) FROM objects WHERE dirty_seq IS NOT NULL"), 1);
}

TEST_F(Ensure, ABrokenIndexIsKeptBesideTheBlocksAndTheSnapshotRestores) {
  // These bytes are no SQLite database, so openable() answers Unreadable. The file must be moved
  // away before the restore runs, since the new index is installed at the same path.
  ASSERT_TRUE(platform::replace_file(index_path(), "not a database at all, just bytes").ok());
  publish(file_row(1, "a", {}));
  // The snapshot is dated 3 * 3600 = 10800 seconds before 1700000000, the time note() is given
  // below, which is why the note says "3 hours old".
  restore = restore_from_manifests(41, 1700000000 - 3 * 3600);

  testing::StderrCapture log;
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r);
  const Rebuild& done = **r;
  EXPECT_EQ(done.source, Source::Snapshot);
  ASSERT_TRUE(done.set_aside);
  EXPECT_TRUE(done.set_aside->index_kept);
  const std::string kept = root + "/unreconciled/1700000000";
  EXPECT_EQ(read(kept + "/index.sqlite"), "not a database at all, just bytes");
  EXPECT_NE(read(kept + "/WHAT-THIS-IS.txt").find("\n\nThe index that would not open is here too.\n\n"),
            std::string::npos);
  // Matches only up to the bracket, because what follows is the reason text that openable()
  // supplies.
  EXPECT_EQ(log.count("pelkos: <drive root>/index.sqlite will not open ("), 1u);
  EXPECT_EQ(done.note(1700000000),
            "rebuilt index from the drive's encrypted index snapshot (generation 41, 3 hours old): 1 files; the index "
            "that would not open was kept beside them");
}

// A crash image of a live index (its log and shared memory beside it) whose pages were then
// damaged: SQLite's own open would replay the log and, on close, delete it. All three files reach
// the quarantine folder exactly as they were.
TEST_F(Ensure, ADamagedIndexGoesIntoQuarantineWithItsLogAndSharedMemoryUntouched) {
  // The index lives in a side folder, so closing its connection tidies up that folder's log and
  // leaves the copies in the root alone.
  const std::string live = root + "/live";
  std::filesystem::create_directories(live);
  { ASSERT_TRUE(index::Index::open(live + "/index.sqlite").ok()); }
  {
    auto ix = index::Index::open(live + "/index.sqlite");
    ASSERT_TRUE(ix.ok());
    // With automatic checkpoints off, the insert below stays in the write-ahead log, so the copied
    // log has content to lose.
    ASSERT_TRUE(ix->set_autocheckpoint(0).ok());
    index::test::exec(ix->conn(), "INSERT INTO files (id, parent, name, size) VALUES (7, 0, 'kept', 0)");
    // The copies are taken while the connection is open. Closing the last connection would
    // checkpoint the log and remove it, leaving no crash image to copy.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::copy_file(live + "/index.sqlite" + suffix, index_path() + suffix);
    }
  }
  std::string damaged = read(index_path());
  // The damage starts at byte 4096, so a smaller file would come through unharmed and the test
  // would prove nothing. The bytes before that, SQLite's header among them, stay as they were.
  ASSERT_GT(damaged.size(), 4096u);
  for (size_t at = 4096; at < damaged.size(); ++at) damaged[at] = static_cast<char>(0xA5);
  ASSERT_TRUE(platform::replace_file(index_path(), damaged).ok());
  // The log and shared memory are read before ensure() runs, as the baseline for the comparisons
  // at the end.
  const std::string wal = read(index_path() + "-wal");
  const std::string shm = read(index_path() + "-shm");
  ASSERT_FALSE(wal.empty());
  publish(file_row(1, "a", {}));
  restore = restore_from_manifests(41, 1700000000 - 3 * 3600);

  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r && (*r)->set_aside && (*r)->set_aside->index_kept);
  const std::string kept = (*r)->set_aside->path + "/index.sqlite";
  // Comparing inside EXPECT_TRUE makes a failure print the message instead of the raw database
  // bytes.
  EXPECT_TRUE(read(kept) == damaged) << "index.sqlite changed on its way into quarantine";
  EXPECT_TRUE(read(kept + "-wal") == wal) << "index.sqlite-wal changed or went on its way into quarantine";
  EXPECT_TRUE(read(kept + "-shm") == shm) << "index.sqlite-shm changed or went on its way into quarantine";
}

// NoneUsable is one of the three kinds falls_back() accepts; a plain store error would end the
// open instead. The held block also means there is something to lose, so the reachability probe is
// skipped.
TEST_F(Ensure, ASnapshotThatCannotBeUsedFallsBackToTheManifests) {
  publish(file_row(1, "a", {}));
  hold("x");
  restore = failing_restore(snapshot::SnapshotError::none_usable({{"g1", "bad"}}));
  testing::StderrCapture log;
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->source, Source::Manifests);
  ASSERT_TRUE((*r)->fallback);
  // The log line and the fallback field are built from the same error text, so the expected line
  // can be put together from the result.
  EXPECT_EQ(log.count("pelkos: no index snapshot could be used (" + *(*r)->fallback +
                      "); falling back to the file manifests, which is slower and cannot know about writes that never "
                      "shipped"), 1u);
}

TEST_F(Ensure, OnlyAMissingOrUnreadableIndexNeedsARebuild) {
  EXPECT_TRUE(needed(root)) << "missing";
  { auto ix = index::Index::open(index_path()); ASSERT_TRUE(ix.ok()); }
  EXPECT_FALSE(needed(root)) << "opens";
  ASSERT_TRUE(platform::replace_file(index_path(), "garbage").ok());
  // Clears whatever log files the earlier open left, so the garbage main file alone decides the
  // answer. Removing a file that does not exist is no error here.
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(index_path() + suffix);
  EXPECT_TRUE(needed(root)) << "unreadable";
  EXPECT_EQ(openable(index_path()).kind, IndexState::Kind::Unreadable);
}

TEST_F(Ensure, ABlockFileThatCannotBeMovedAsideRefusesTheDrive) {
  const Held first = hold("unknown one");
  const Held second = hold("unknown two");
  publish(file_row(1, "a", {}));
  // Something in the quarantine folder already has the second block's name.
  std::filesystem::create_directories(root + "/unreconciled/1700000000/" + second.name + "/x");
  // The manifest's one file has no blocks, so both held blocks are unknown and must move. A file
  // cannot be renamed onto a directory, so the second block's move fails.
  auto r = ensure(root, backend(), key, clock());
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().is<RebuildError::NotPreserved>()) << r.error().display();
  // rfind with position 0 tests for a prefix, which leaves the system's error text after the
  // bracket unchecked.
  EXPECT_EQ(r.error().display().rfind("<drive root>/" + second.name +
                                      " holds bytes written on this Mac that the rebuilt index does not account for, "
                                      "and they could not be moved somewhere safe (", 0), 0u)
      << r.error().display();
  EXPECT_TRUE(std::filesystem::exists(second.path)) << "left where it was";
  // The order in which the blocks are visited is not fixed, so the first one may or may not have
  // moved before the second failed. Either place is fine as long as the file exists.
  EXPECT_TRUE(std::filesystem::exists(root + "/unreconciled/1700000000/" + first.name) ||
              std::filesystem::exists(first.path)) << "never deleted";
  // walk() clears the marker as its last step, so an error from take_back() leaves it for the next
  // open.
  EXPECT_TRUE(std::filesystem::exists(root + "/rebuild.reconcile")) << "the walk is still owed";
}

TEST_F(Ensure, AWalkCutShortAfterTheInstallIsFinishedAtTheNextOpenBeforeTheIndexServes) {
  const Held shipped = hold("shipped block");
  const Held never = hold("never shipped");
  const Held stray = hold("nobody's block!");
  publish(file_row(1, "doc.txt", {{shipped, true}, {never, false}}));

  // The new index is linked in, and the process dies before it walked a single block file.
  auto end = pelk::testing::run_child([&] { (void)ensure(root, backend(), key, clock()); },
                                      pelk::testing::FaultArm{"rebuild.installed"});
  // Confirms that the child died at the armed fault point; a child that ended in another way would
  // leave a different state behind.
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
  ASSERT_TRUE(std::filesystem::exists(index_path()));
  // All three blocks are still in the store, so the fault struck before the walk moved the stray
  // one.
  ASSERT_EQ(block_files(), 3u);

  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r) << "the index opens, but the walk it is owed must run before it serves";
  // The resumed walk gives the same counts as an uninterrupted rebuild: two blocks taken back, one
  // of them owed, and the stray one set aside.
  EXPECT_EQ((*r)->taken_back, 2u);
  EXPECT_EQ((*r)->owed, 1u);
  ASSERT_TRUE((*r)->set_aside);
  EXPECT_TRUE(std::filesystem::exists((*r)->set_aside->path + "/" + stray.name));
  EXPECT_TRUE(std::filesystem::exists((*r)->set_aside->path + "/WHAT-THIS-IS.txt"));
  EXPECT_EQ(block_files(), 2u);
  {
    auto ix = index::Index::open(index_path());
    ASSERT_TRUE(ix.ok());
    EXPECT_EQ(int_of(ix->conn(), "SELECT COUNT(*) FROM objects WHERE resident = 1"), 2);
    EXPECT_EQ(int_of(ix->conn(), "SELECT COUNT(*) FROM objects WHERE dirty_seq IS NOT NULL"), 1);
  }

  // Owed once: the open after that is an ordinary one.
  auto again = ensure(root, backend(), key, clock());
  // The finished walk removed the marker, so ensure() finds an index that opens and nothing owed,
  // and returns empty.
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_FALSE(*again);
}

// The fault point lies after the broken index has been moved and before the restore starts. The
// marker was written before the move, so it already names the folder.
TEST_F(Ensure, AnIndexKeptByARunThatDiedIsExplainedInTheSameFolder) {
  ASSERT_TRUE(platform::replace_file(index_path(), "not a database").ok());
  publish(file_row(1, "a", {}));
  auto end = pelk::testing::run_child([&] { (void)ensure(root, backend(), key, clock()); },
                                      pelk::testing::FaultArm{"rebuild.index_kept"});
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
  const std::string first = root + "/unreconciled/1700000000";
  ASSERT_EQ(read(first + "/index.sqlite"), "not a database");

  // Later, and the index is gone from the root: the next open finds the folder through the marker.
  auto r = ensure(root, backend(), key, [] { return kNow + 5; });
  // The index is now Missing rather than Unreadable, so keep_broken_index() does not run again;
  // the folder and its index_kept flag come from the marker.
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r);
  ASSERT_TRUE((*r)->set_aside);
  EXPECT_EQ((*r)->set_aside->path, first);
  EXPECT_TRUE((*r)->set_aside->index_kept);
  EXPECT_NE(read(first + "/WHAT-THIS-IS.txt").find("The index that would not open is here too."), std::string::npos);
  // The second run's clock is five seconds later, so a newly made folder would have been named
  // 1700000005.
  EXPECT_FALSE(std::filesystem::exists(root + "/unreconciled/1700000005"));
}

// An index in quarantine counts as had_index, which rules out the empty start however little the
// root holds.
TEST_F(Ensure, ADriveWhoseBrokenIndexWasKeptIsNeverStartedEmptyLater) {
  ASSERT_TRUE(platform::replace_file(index_path(), "not a database").ok());
  // A store error is not a kind that falls back to the manifests, so this open fails after the
  // broken index has moved. nothing_installed() keeps the marker because it names a quarantine
  // folder.
  restore = failing_restore(snapshot::SnapshotError::store("503 slow down"));
  auto first = ensure(root, backend(), key, clock());
  ASSERT_FALSE(first.ok());
  ASSERT_FALSE(std::filesystem::exists(index_path())) << "the broken index was moved aside";

  // The root holds no index and no block now, and the backend answers that it holds nothing: the
  // drive still had an index, so it is not new.
  restore = failing_restore(snapshot::SnapshotError::no_snapshots(0));
  auto second = ensure(root, backend(), key, clock());
  ASSERT_FALSE(second.ok()) << "started empty over a drive whose index is in quarantine";
  // These two answers would pass new_drive(), but ensure() asks it only when there is nothing to
  // lose, so the manifest error is returned.
  EXPECT_EQ(second.error().display(), "index rebuild from manifests: the backend holds no file manifest for this key");
  // No block is held, yet the kept index alone is enough to refuse a drive without a backend.
  auto without_backend = ensure(root, Backend{}, key, clock());
  ASSERT_FALSE(without_backend.ok());
  EXPECT_TRUE(without_backend.error().is<RebuildError::NoBackend>()) << without_backend.error().display();

  // Once the backend has the namespace, the kept index is explained in the folder it went to.
  publish(file_row(1, "a", {}));
  auto third = ensure(root, backend(), key, clock());
  ASSERT_TRUE(third.ok()) << third.error().display();
  ASSERT_TRUE(*third && (*third)->set_aside);
  EXPECT_TRUE((*third)->set_aside->index_kept);
  EXPECT_EQ(read((*third)->set_aside->path + "/index.sqlite"), "not a database");
}

// The file in the manifest has no blocks, so the held block is unknown to the rebuilt index and is
// due to be set aside once the walk can run.
TEST_F(Ensure, AnOwedWalkThatCannotListTheBlocksRefusesTheDrive) {
  hold("a block");
  publish(file_row(1, "a", {}));
  auto end = pelk::testing::run_child([&] { (void)ensure(root, backend(), key, clock()); },
                                      pelk::testing::FaultArm{"rebuild.installed"});
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();

  // The blocks folder is no folder now: the walk cannot list it, and that is no zero.
  std::filesystem::rename(root + "/blocks", root + "/blocks.aside");
  // A plain file in place of the folder makes the listing fail. Had that passed for an empty
  // folder, the walk would have ended and cleared its marker with the block unaccounted for.
  ASSERT_TRUE(platform::replace_file(root + "/blocks", "not a folder").ok());
  auto r = ensure(root, backend(), key, clock());
  ASSERT_FALSE(r.ok()) << "an owed walk that could not run must not serve the drive";
  EXPECT_TRUE(r.error().is<RebuildError::Io>()) << r.error().display();

  // Once the folder is back, the next open finishes the walk.
  std::filesystem::remove(root + "/blocks");
  std::filesystem::rename(root + "/blocks.aside", root + "/blocks");
  auto back = ensure(root, backend(), key, clock());
  ASSERT_TRUE(back.ok()) << back.error().display();
  ASSERT_TRUE(*back);
  ASSERT_TRUE((*back)->set_aside);
  // The failed attempt left the marker in place, so this open resumes the walk and moves the one
  // unknown block.
  EXPECT_EQ((*back)->set_aside->block_files, 1u);
}

// With no block and no earlier index, ensure() starts the drive empty only if the probe answers
// and new_drive() accepts both errors: NoSnapshots with a leading count of 0, and NoManifest with
// no other keys.
TEST_F(Ensure, WithNothingHeldADoubtfulBackendRefusesTheDriveInsteadOfStartingItEmpty) {
  struct Case {
    const char* what;
    std::function<void(LostRoot&)> arrange;
    std::string text;  // of the refusal; empty: the drive starts empty
  };
  // The listing that one case makes fail. It is worked out from the fixture's cipher but used on a
  // separate LostRoot, so it matches only while both use the same key.
  const std::string manifests = "drv/manifests/" + cipher.snapshot_namespace() + "/";
  // The cases follow ensure() in order: the probe, the snapshot, the manifests, then the
  // conditions of new_drive(). An unreadable head falls back to the manifests but is not
  // NoSnapshots, and one foreign key makes others 1, so neither passes for a new drive.
  const std::vector<Case> cases = {
      {"the probe gets no answer",
       [](LostRoot& d) { d.store.unreachable = snapshot::StoreError::failed("connect timed out"); },
       "the backend did not answer a 2s reachability probe (connect timed out): this drive root holds no index and "
       "no cached blocks, and starting it empty could hide every file the backend holds, so it is not served; the "
       "next open tries again"},
      {"the snapshot read fails",
       [](LostRoot& d) { d.restore = failing_restore(snapshot::SnapshotError::store("503 slow down")); },
       "index rebuild from the snapshot: snapshot backend: 503 slow down"},
      {"the manifest listing fails",
       [&](LostRoot& d) { d.store.fail(manifests, snapshot::StoreError::failed("connection reset")); },
       "index rebuild from manifests: manifest backend: connection reset"},
      {"a snapshot head exists but no manifest does",
       [](LostRoot& d) { d.restore = failing_restore(snapshot::SnapshotError::head_unreadable("garbled")); },
       "index rebuild from manifests: the backend holds no file manifest for this key"},
      {"only another key has manifests",
       [](LostRoot& d) { d.store.seed("drv/manifests/" + std::string(32, 'e') + "/0000000000000001", {1}); },
       "index rebuild from manifests: no file manifest was written under this key, but 1 other key(s) have manifests "
       "on this backend: this is probably not the drive's key"},
      {"the backend provably holds nothing: a new drive", [](LostRoot&) {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own root and store, so a failure arranged for one does not carry over
    // into the next.
    test::LostRoot d;
    c.arrange(d);
    testing::StderrCapture log;
    auto r = ensure(d.root, d.backend(), d.key, clock());
    if (c.text.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().display();
      EXPECT_FALSE(*r);
      // An empty start returns the same value as an index that opens, so the log line is what
      // tells them apart.
      EXPECT_EQ(log.count("); starting it EMPTY. If this drive is not new, do not save into it"), 1u);
      continue;
    }
    ASSERT_FALSE(r.ok()) << "a drive whose namespace may be on the backend must not be served empty";
    EXPECT_EQ(r.error().display(), c.text);
    EXPECT_EQ(log.count("starting it EMPTY"), 0u);
    // Nothing was made or moved: the next open asks again.
    EXPECT_FALSE(std::filesystem::exists(d.index_path()));
    EXPECT_FALSE(std::filesystem::exists(d.root + "/unreconciled"));
    // The probe case returns before a marker is written. The others write one, and
    // nothing_installed() removes it again because no index was installed and no quarantine folder
    // is named.
    EXPECT_FALSE(std::filesystem::exists(d.root + "/rebuild.reconcile"));
  }
}

TEST_F(Ensure, ARefusedDriveIsRebuiltAtTheNextOpenOnceTheBackendAnswers) {
  publish(file_row(1, "a", {}));
  store.unreachable = snapshot::StoreError::failed("connect timed out");
  // The refusal comes from the probe, before anything in the root changes, so the second call
  // starts from the same state and differs only in the store's answer.
  ASSERT_FALSE(ensure(root, backend(), key, clock()).ok());
  store.unreachable.reset();
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->files, 1u);
}

}  // namespace
}  // namespace pelk::rebuild

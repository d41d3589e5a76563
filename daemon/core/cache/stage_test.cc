/*
 * Tests staging by its two routes, whole files staged under the cache lock and batches taken step
 * by step through plan, reserve, admit, write, settle and end, and then the making of room for
 * saves. The batch tests share a helper that goes as far as the write, so each can disturb the
 * drive before the claim. The room tests fix the free space and the order of use, which makes the
 * blocks that must go known in advance. Results are read back from index rows, block files, the
 * cache's resident count and captured log lines.
 */
#include "daemon/core/cache/stage.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/stage_at.h"
#include "daemon/core/stores/store.h"
#include "daemon/core/cache/test_cache.h"
#include "platform/fault_point.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::Drive;
using test::make_block;
using test::sql_int;

// Bytes whose cuts repeat: `copies` runs of 1 MiB of zeros (each a maximum-length chunk of the
// same bytes) between random stretches.
Bytes file_with_repeats(uint32_t copies) {
  // With 3 copies the file is 700000 + 3 * 1048576 + 500000 = 4345728 bytes long.
  Bytes out = make_block(1, 700000).plain;
  for (uint32_t i = 0; i < copies; ++i) out.insert(out.end(), 1048576, 0);
  Bytes tail = make_block(2, 500000).plain;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::string write_file(const Drive& d, const std::string& name, const Bytes& bytes) {
  return d.dir.write(name, std::string(bytes.begin(), bytes.end()));
}

uint64_t distinct_bytes(const std::vector<chunk::Block>& blocks) {
  std::set<cipher::Hash> seen;
  uint64_t n = 0;
  for (const auto& b : blocks) {
    // A length counts only the first time its hash is met: lengths 5, 5 and 7, with the first two
    // sharing a hash, give 12. This is what the cache should grow by, as a block is stored once
    // however often it repeats.
    if (seen.insert(b.hash).second) n += b.len;
  }
  return n;
}

int64_t pending_rows(Drive& d, uint64_t session) {
  // Filtered by session, so claims of other sessions on the same blocks do not show up in the
  // count.
  return sql_int(d.cache->index, "SELECT count(*) FROM pending WHERE session = " + std::to_string(session));
}

// Closes the descriptor at the end of the scope. Staging is handed the bare number, so the object
// must outlive that call.
struct OpenFile {
  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() { ::close(fd); }
  int fd;
};

TEST(StageForInstall, AnEmptyFileStagesNothing) {
  Drive d;
  Cache& c = d.open();
  OpenFile f(write_file(d, "empty", {}));
  // Staging a whole file is called with the cache lock held; the lock also covers both reads of
  // the resident count compared below.
  std::lock_guard<std::mutex> hold(c.mu);
  const uint64_t resident = c.resident;
  auto staged = c.stage_for_install(3, std::nullopt, f.fd, {});
  ASSERT_TRUE(staged.ok()) << staged.error().text();
  EXPECT_TRUE(staged->chunks.empty());
  EXPECT_EQ(staged->size, 0u);
  // The index path is filled in even when there was nothing to stage.
  EXPECT_EQ(staged->index_path, c.index_path());
  EXPECT_EQ(pending_rows(d, 3), 0);
  EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM objects"), 0);
  EXPECT_EQ(c.resident, resident);
}

TEST(StageForInstall, WritesEachBlockOnceHoldsItForTheSessionAndInstalls) {
  Drive d;
  Cache& c = d.open();
  const Bytes bytes = file_with_repeats(3);
  OpenFile f(write_file(d, "saved.bin", bytes));
  std::unique_lock<std::mutex> hold(c.mu);
  auto staged = c.stage_for_install(9, std::nullopt, f.fd, {});
  ASSERT_TRUE(staged.ok()) << staged.error().text();

  // The chunks tile the file, and the repeated one is written and counted once.
  uint64_t at = 0;
  // Each offset must equal the sum of the lengths before it, which rules out gaps and overlaps;
  // the total after the loop rules out a missing tail.
  for (const auto& b : staged->chunks) {
    EXPECT_EQ(b.offset, at);
    at += b.len;
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(staged->size, bytes.size());
  const uint64_t distinct = distinct_bytes(staged->chunks);
  // Guards the test itself: without a repeat, the resident count would match even if repeated
  // chunks were counted twice.
  ASSERT_LT(distinct, bytes.size()) << "the fixture must repeat a chunk";
  EXPECT_EQ(c.resident, distinct);
  std::set<cipher::Hash> hashes;
  for (const auto& b : staged->chunks) hashes.insert(b.hash);
  // A pending row stands for a block, not a chunk, so the expected number is that of distinct
  // hashes.
  EXPECT_EQ(pending_rows(d, 9), static_cast<int64_t>(hashes.size()));
  for (const auto& h : hashes) EXPECT_FALSE(d.sealed_file(h).empty());
  // The install below works from the staged result and is called without the cache lock.
  hold.unlock();

  auto installed = staged->install(index::Install{index::Install::Child{0, "saved.bin"}}, [](uint64_t) { return true; });
  ASSERT_TRUE(installed.ok()) << installed.error().display();
  // Asked with the id and generation the install answered, so it checks the very version just
  // made.
  auto held = staged->held_by(installed->id, static_cast<int64_t>(installed->generation));
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(*held);
}

TEST(StageForInstall, ContinuingASessionStartsAtTheEndOfTheLastStagedChunk) {
  Drive d;
  Cache& c = d.open();
  const Bytes bytes = file_with_repeats(1);
  OpenFile f(write_file(d, "grown.bin", bytes));
  std::lock_guard<std::mutex> hold(c.mu);
  auto whole = c.stage_for_install(4, std::nullopt, f.fd, {});
  ASSERT_TRUE(whole.ok()) << whole.error().text();
  ASSERT_GE(whole->chunks.size(), 3u);

  // Two chunks cut for session 4 stand in for what session 5 staged earlier. They are passed in as
  // the place to go on from, and session 5 has no pending rows for them.
  std::vector<chunk::Block> before(whole->chunks.begin(), whole->chunks.begin() + 2);
  auto rest = c.stage_for_install(5, std::nullopt, f.fd, before);
  ASSERT_TRUE(rest.ok()) << rest.error().text();
  EXPECT_EQ(rest->chunks, whole->chunks) << "cut again from a cut point, the rest cuts the same";
  std::set<cipher::Hash> added;
  // Starts after the two chunks passed in, and collects into a set because a repeated block has
  // one pending row.
  for (size_t i = 2; i < whole->chunks.size(); ++i) added.insert(whole->chunks[i].hash);
  EXPECT_EQ(pending_rows(d, 5), static_cast<int64_t>(added.size())) << "only the chunks added now are held for it";
}

// ---- Batches without the cache lock ----

std::vector<SaveChunk> save_chunks(uint32_t first, uint32_t n) {
  std::vector<SaveChunk> out;
  uint64_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Each block gets its own seed and a length one byte above the last: three chunks have lengths
    // 4000, 4001 and 4002 at offsets 0, 4000 and 8001. Callers that need unrelated blocks must
    // keep their seed ranges apart.
    auto b = make_block(first + i, 4000 + i);
    out.push_back(SaveChunk{chunk::Block{b.hash, at, static_cast<uint32_t>(b.plain.size())}, b.plain});
    at += b.plain.size();
  }
  return out;
}

SessionRows rows_of(uint64_t session, const std::vector<SaveChunk>& chunks) {
  // The scratch file is left unset, so these claims carry only the session and its blocks.
  SessionRows r;
  r.session = session;
  for (const auto& c : chunks) r.blocks.push_back(c.block);
  return r;
}

// Plans, reserves and admits a batch the way the daemon's stage operation does, then writes it.
StageBatch written_batch(Cache& c, const std::vector<SaveChunk>& chunks) {
  // The lock covers only the copying of the planner and ends with the lambda; the plan and the
  // reservation are then made without it.
  StagePlanner planner = [&] {
    std::lock_guard<std::mutex> hold(c.mu);
    return c.stage_planner();
  }();
  auto plan = planner.plan(c.index, chunks);
  EXPECT_TRUE(plan.ok());
  auto reserved = planner.reserve(plan->write_bytes);
  std::lock_guard<std::mutex> hold(c.mu);
  // The reservation is handed over as the result it came in, without being unwrapped or checked
  // here.
  auto batch = c.stage_admit(std::move(plan).value(), std::move(reserved));
  EXPECT_TRUE(batch.ok()) << batch.error().text();
  auto w = batch->write(chunks);
  EXPECT_TRUE(w.ok()) << w.error().text();
  // Moving the batch out takes its in-flight hold along, so the cache still counts it after this
  // function returns.
  return std::move(batch).value();
}

TEST(StageBatch, ClaimsItsBlocksAndCountsThemWhenItEnds) {
  Drive d;
  Cache& c = d.open();
  auto chunks = save_chunks(10, 9);
  StageBatch batch = written_batch(c, chunks);
  EXPECT_TRUE(c.batch_in_flight()) << "the cache must not resync while the batch lives";
  for (const auto& ch : chunks) EXPECT_FALSE(d.sealed_file(ch.block.hash).empty());

  StageBatch* batches[] = {&batch};
  auto settled = StageBatch::settle(batches, c.index, rows_of(21, chunks));
  ASSERT_TRUE(settled.ok()) << settled.error().text();
  EXPECT_TRUE(batch.flushed());
  EXPECT_EQ(pending_rows(d, 21), 9);
  // Nine blocks of 4000 to 4008 bytes, 36036 in all, none of them resident before.
  uint64_t bytes = 0;
  for (const auto& ch : chunks) bytes += ch.block.len;
  EXPECT_EQ(batch.added(), bytes);

  std::lock_guard<std::mutex> hold(c.mu);
  // Read after settling, to show that the claimed bytes wait on the batch and reach the resident
  // count when the batch is ended under the lock.
  const uint64_t before = c.resident;
  c.stage_end(std::move(batch));
  EXPECT_EQ(c.resident, before + bytes);
  EXPECT_FALSE(c.batch_in_flight());
}

// Settling promises the names of what a batch wrote: a batch whose blocks the store already held
// flushes no folder, one that wrote a block still flushes the blocks folder.
TEST(StageBatch, OnlyABatchThatWroteABlockFlushesTheBlocksFolder) {
  Drive d;
  Cache& c = d.open();
  const auto stored = save_chunks(50, 4);
  {
    // This batch is claimed and ended first, so that its four blocks have both row and file and
    // later plans pass over them.
    StageBatch first = written_batch(c, stored);
    StageBatch* batches[] = {&first};
    ASSERT_TRUE(StageBatch::settle(batches, c.index, rows_of(25, stored)).ok());
    std::lock_guard<std::mutex> hold(c.mu);
    c.stage_end(std::move(first));
  }
  std::vector<SaveChunk> mixed = stored;
  // Seeds 60 and 61 here and 70 to 72 below do not meet the stored 50 to 53, so these blocks are
  // new to the drive.
  const auto fresh = save_chunks(60, 2);
  mixed.insert(mixed.end(), fresh.begin(), fresh.end());
  struct Case {
    const char* what;
    std::vector<SaveChunk> chunks;
    uint64_t flushes;
  };
  const Case cases[] = {
      {"every block already stored", stored, 0},
      {"new blocks", save_chunks(70, 3), 1},
      {"stored blocks and new ones", mixed, 1},
  };
  uint64_t session = 26;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a store whose shard folders this process has not settled yet, where
    // any block written needs the flush.
    stores::forget_settled_shards();
    // Counting starts before the batch is written, so a flush made during the write would be
    // counted too.
    fault::start_counting();
    StageBatch batch = written_batch(c, k.chunks);
    StageBatch* batches[] = {&batch};
    // Every case claims under a session of its own, starting from 26.
    auto settled = StageBatch::settle(batches, c.index, rows_of(session++, k.chunks));
    ASSERT_TRUE(settled.ok()) << settled.error().text();
    EXPECT_TRUE(batch.flushed());
    // When all blocks were stored, the plan has no positions and the batch lists no hashes. It
    // still ends up marked as flushed, but no folder flush is counted.
    EXPECT_EQ(fault::counts()["store.blocks_flushed"], k.flushes);
    fault::disarm();
    std::lock_guard<std::mutex> hold(c.mu);
    c.stage_end(std::move(batch));
  }
}

TEST(StageBatch, TheClaimBytesAreCountedOnTheFirstBatchOfAGroupOnly) {
  Drive d;
  Cache& c = d.open();
  auto first = save_chunks(30, 3);
  auto second = save_chunks(40, 2);
  StageBatch a = written_batch(c, first);
  StageBatch b = written_batch(c, second);
  std::vector<SaveChunk> all = first;
  all.insert(all.end(), second.begin(), second.end());
  StageBatch* batches[] = {&a, &b};
  // One claim covers both batches, with the rows of both passed together.
  ASSERT_TRUE(StageBatch::settle(batches, c.index, rows_of(22, all)).ok());
  uint64_t bytes = 0;
  for (const auto& ch : all) bytes += ch.block.len;
  // 12003 bytes of the first batch and 8001 of the second make 20004, all recorded on the first.
  // Ending both batches then adds the sum once.
  EXPECT_EQ(a.added(), bytes);
  EXPECT_EQ(b.added(), 0u);
}

TEST(StageBatch, AClaimWhileTheFolderIsHeldForAnEvictionIsBusyAndSucceedsWhenAskedAgain) {
  Drive d;
  Cache& c = d.open();
  auto chunks = save_chunks(50, 4);
  StageBatch batch = written_batch(c, chunks);
  StageBatch* batches[] = {&batch};
  {
    // Takes the block folder as an eviction does and keeps it until the scope ends. A single
    // thread is enough for the clash, as the claim opens descriptors of its own and flock treats
    // them as another holder.
    auto eviction = in_turn(d.root, true);
    ASSERT_TRUE(eviction.ok());
    auto settled = StageBatch::settle(batches, c.index, rows_of(23, chunks));
    ASSERT_FALSE(settled.ok());
    EXPECT_TRUE(index_busy(settled.error())) << settled.error().text();
    const auto* carried = settled.error().as<CacheError::Index>();
    ASSERT_NE(carried, nullptr);
    const auto* db = carried->error.error->as<index::IndexError::Db>();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->error.primary(), 5) << "read as a busy database, so the caller asks again";
    EXPECT_EQ(db->error.message, kFolderHeld);
    // The check refused before anything was recorded, so there are neither pending rows nor added
    // bytes to undo.
    EXPECT_EQ(pending_rows(d, 23), 0);
    EXPECT_EQ(batch.added(), 0u);
  }
  // The same batch is settled again without a new write, and its flush is not repeated.
  auto again = StageBatch::settle(batches, c.index, rows_of(23, chunks));
  ASSERT_TRUE(again.ok()) << again.error().text();
  EXPECT_EQ(pending_rows(d, 23), 4);
}

TEST(StageBatch, ABlockFileGoneBeforeTheClaimClaimsNothingAndNamesTheBlock) {
  Drive d;
  Cache& c = d.open();
  auto chunks = save_chunks(60, 5);
  StageBatch batch = written_batch(c, chunks);
  // The fourth of five blocks is removed, so the check finds three files before it fails; a claim
  // made block by block would leave rows behind.
  ASSERT_EQ(::unlink(c.stores.mac.sharded(chunks[3].block.hash).c_str()), 0);
  StageBatch* batches[] = {&batch};
  auto settled = StageBatch::settle(batches, c.index, rows_of(24, chunks));
  ASSERT_FALSE(settled.ok());
  ASSERT_NE(settled.error().as<CacheError::Io>(), nullptr) << settled.error().text();
  EXPECT_EQ(settled.error().text(), "cache io: block " + platform::to_hex(chunks[3].block.hash) +
                                        " of a staged batch left the disk before its claim; nothing was claimed");
  EXPECT_EQ(pending_rows(d, 24), 0);
  // No object row exists either, not even for the four blocks whose files are still there.
  EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM objects"), 0);
}

// ---- Room for saves ----

// This Mac's store on a ledger whose volume has `free` bytes.
void with_free_space(Cache& c, uint64_t free) {
  // The figure is copied into the lambda, which outlives this call. It stays the same whatever is
  // evicted, so the tests' numbers follow from the shortfall set at the start.
  c.stores.mac.space = std::make_shared<Space>([free](const std::string&) { return std::optional<uint64_t>(free); },
                                               true);
}

// Blocks of saves that already uploaded, still on this Mac's disk, queued as undrained while the
// storage disk is away.
std::vector<test::TestBlock> uploaded_blocks(Drive& d, uint32_t n) {
  Cache& c = *d.cache;
  std::vector<test::TestBlock> blocks;
  for (uint32_t i = 0; i < n; ++i) blocks.push_back(make_block(70 + i, 1000));
  d.add_file(1, blocks, false, true);
  std::vector<Shipped> shipped;
  for (const auto& b : blocks) {
    // Rows and files are made separately: the file was added to the index above, and this puts the
    // sealed block on the disk so that there is something to take off.
    EXPECT_TRUE(stage_at(c.stores.mac, cipher::Cipher(d.key), b.hash, 1000, b.plain, false).ok());
    shipped.push_back(Shipped{b.hash, 1000});
  }
  // Set by hand, because blocks placed this way do not pass through the cache's own counting.
  c.resident = 1000 * n;
  c.stores.disk_away = true;
  c.stores.fallback_mac = false;
  c.undrained->set_active(true);
  c.undrained->push(shipped);
  return blocks;
}

TEST(MakeRoomForSave, TakesUploadedBlocksOffThisMacUntilTheShortfallIsCovered) {
  // Both ways of making room must take the same blocks; one is called with the cache lock held,
  // the other without it.
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "under the cache lock" : "evicting without it");
    Drive d;
    Cache& c = d.open();
    auto blocks = uploaded_blocks(d, 5);
    const uint64_t floor = std::min(c.stores.mac.floor, c.stores.mac.save_floor);
    with_free_space(c, floor + 4000 - 2500);  // a save of 4000 bytes is 2500 short: three blocks must go

    testing::StderrCapture log;
    if (locked) {
      std::lock_guard<std::mutex> hold(c.mu);
      auto r = c.make_room_for_save(4000);
      ASSERT_TRUE(r.ok()) << r.error().text();
    } else {
      auto r = make_room_to_stage_unlocked(c, c.index, 4000);
      ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // Two blocks of 1000 bytes would leave 500 of the 2500 uncovered, so a third goes. They leave
    // in the order they were queued: 0, 1 and 2.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(d.resident_in_index(blocks[i].hash), i >= 3) << "block " << i;
    EXPECT_EQ(c.undrained->size(), 2u) << "entries not examined go back to the queue";
    // The 3000 bytes taken off are reported as 1 MB.
    EXPECT_EQ(log.count("pelkos-core: this Mac's disk is at its floor: 3 block(s) of saves that already uploaded (1 "
                        "MB) were taken off it"),
              1u)
        << log.text();
  }
}

TEST(MakeRoomForSave, NothingIsDoneWithoutAShortfall) {
  Drive d;
  Cache& c = d.open();
  auto blocks = uploaded_blocks(d, 2);
  const uint64_t floor = std::min(c.stores.mac.floor, c.stores.mac.save_floor);
  // The edge case: after 4000 bytes the disk stands exactly at its floor, which is not yet a
  // shortfall.
  with_free_space(c, floor + 4000);
  std::lock_guard<std::mutex> hold(c.mu);
  ASSERT_TRUE(c.make_room_for_save(4000).ok());
  EXPECT_EQ(c.undrained->size(), 2u);
  for (const auto& b : blocks) EXPECT_TRUE(d.resident_in_index(b.hash));
}

// Ten reclaimable blocks of 1000 bytes, least recently used first, on a drive whose blocks all
// live on this Mac; `unsent` more that must stay.
std::vector<test::TestBlock> cached_blocks(Drive& d, uint32_t unsent) {
  Cache& c = *d.cache;
  std::vector<test::TestBlock> blocks, kept;
  for (uint32_t i = 0; i < 10; ++i) blocks.push_back(make_block(100 + i, 1000));
  for (uint32_t i = 0; i < unsent; ++i) kept.push_back(make_block(200 + i, 1000));
  d.add_file(1, blocks, false, true);
  if (!kept.empty()) d.add_file(2, kept, true, true);
  // Gives block 0 the oldest time and block 9 the newest, so the order of eviction does not hang
  // on when the rows were made.
  for (uint32_t i = 0; i < blocks.size(); ++i) {
    test::sql(c.index, "UPDATE objects SET last_used = " + std::to_string(i + 1) + " WHERE hash = " +
                           test::blob(blocks[i].hash));
  }
  // Both sets get real files, so the unsent blocks differ from the others in their index state and
  // not on disk.
  for (const auto* set : {&blocks, &kept}) {
    for (const auto& b : *set) EXPECT_TRUE(stage_at(c.stores.mac, cipher::Cipher(d.key), b.hash, 1000, b.plain, false).ok());
  }
  // Ten blocks give 10000 bytes; with five unsent ones it is 15000.
  c.resident = 1000 * (10 + unsent);
  return blocks;
}

TEST(MakeRoomForSave, TrimsTheLeastRecentlyUsedBlocksToCoverTheShortfall) {
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "under the cache lock" : "evicting without it");
    Drive d;
    Cache& c = d.open();
    auto blocks = cached_blocks(d, 0);
    const uint64_t floor = std::min(c.stores.mac.floor, c.stores.mac.save_floor);
    with_free_space(c, floor + 4000 - 2500);
    if (locked) {
      std::lock_guard<std::mutex> hold(c.mu);
      auto r = c.make_room_for_save(4000);
      ASSERT_TRUE(r.ok()) << r.error().text();
    } else {
      auto r = make_room_to_stage_unlocked(c, c.index, 4000);
      ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // The three oldest blocks cover the 2500 bytes, which leaves seven blocks and a resident count
    // of 7000.
    for (uint32_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(d.resident_in_index(blocks[i].hash), i >= 3) << "block " << i;
    EXPECT_EQ(c.resident, 7000u);
  }
}

TEST(MakeRoomForSave, WithoutTheLockAPassThatCannotFreeEnoughSaysSoAndEndsItsLap) {
  Drive d;
  Cache& c = d.open();
  auto blocks = cached_blocks(d, 5);
  c.unreclaimable_set = 0;  // a stale figure: the five unsent blocks look reclaimable
  const uint64_t floor = std::min(c.stores.mac.floor, c.stores.mac.save_floor);
  with_free_space(c, floor);  // a save of 20000 bytes is 20000 short

  testing::StderrCapture log;
  // The 20000 bytes asked for are more than the 15000 resident, and only ten blocks may go, so the
  // pass runs out of candidates. That is answered as success plus a log line, not as an error.
  auto r = make_room_to_stage_unlocked(c, c.index, 20000);
  ASSERT_TRUE(r.ok()) << r.error().text();
  for (const auto& b : blocks) EXPECT_FALSE(d.resident_in_index(b.hash));
  // What is still needed is far below a megabyte yet prints as 1 MB, while the 5000 bytes left
  // resident print as 0 MB.
  EXPECT_EQ(log.count("pelkos-core: cache: a save near the disk's floor needed 1 MB more evicted than one pass could "
                      "free (0 MB resident); the next batches go on from there (said once a lap)"),
            1u)
      << log.text();
  // The call above ran without the lock; it is taken now to read the cache's own fields.
  std::lock_guard<std::mutex> hold(c.mu);
  EXPECT_TRUE(c.said_trim_rest);
  EXPECT_FALSE(c.evict_cursor.has_value()) << "the walk reached the end of the order: the next starts afresh";
}

TEST(FinishInstall, RecordsTheTouchesHeldBackThenTrimsToTheLimit) {
  Drive d;
  Cache& c = d.open();
  auto blocks = cached_blocks(d, 0);
  std::lock_guard<std::mutex> hold(c.mu);
  // The touch has to be recorded before the trim: in the other order block 0 would still carry the
  // oldest time and be the first to go.
  c.touch(blocks[0].hash);  // read during the install: the oldest block becomes the newest
  // Half of the 10000 bytes must go. With block 0 now the newest, the five oldest are 1 to 5, and
  // blocks 0 and 6 to 9 fill the limit exactly.
  c.limit = 5000;
  c.finish_install("saved.bin");
  EXPECT_TRUE(d.resident_in_index(blocks[0].hash));
  for (uint32_t i = 1; i <= 5; ++i) EXPECT_FALSE(d.resident_in_index(blocks[i].hash)) << "block " << i;
  for (uint32_t i = 6; i < 10; ++i) EXPECT_TRUE(d.resident_in_index(blocks[i].hash)) << "block " << i;
  EXPECT_LE(c.resident, 5000u);
}

}  // namespace
}  // namespace pelk::cache

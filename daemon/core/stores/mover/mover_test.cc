#include "daemon/core/stores/mover/mover.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/sealing/cipher/derive.h"
#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/stores.h"
#include "daemon/core/stores/volume/volume.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::stores::mover {
namespace {

using pelk::testing::MountedDisk;
using pelk::testing::StderrCapture;
namespace fs = std::filesystem;

constexpr const char* kDrive = "D1";

// How the drive's index holds a block, written as real rows of its tables.
enum class Kind {
  Cache,     // resident, mapped by no file: clean, may be dropped
  Offline,   // resident, mapped by a pinned file and stored in a pack: clean, kept offline
  Unsent,    // resident and still owed to the object store
  Unbacked,  // not resident and still owed: no copy here, nothing confirms it in the backend
};

// The drive's own index.sqlite, filled through a handle of its own the way the daemon's other
// parts fill it. Holds one plain file from the start, so that the index is not empty.
class IndexRows {
 public:
  explicit IndexRows(const std::string& root) : ix_(open(root)) {
    run("INSERT INTO files (id, parent, name, dir, size) VALUES (1, 0, 'plain', 0, 0)");
    run("INSERT INTO files (id, parent, name, dir, size, pinned) VALUES (2, 0, 'offline', 0, 0, 1)");
  }

  void add(const Hash& h, uint32_t len, Kind kind, int64_t last_used = 0) {
    const bool resident = kind != Kind::Unbacked;
    const bool owed = kind == Kind::Unsent || kind == Kind::Unbacked;
    auto s = ix_.conn().prepare("INSERT INTO objects (hash, len, resident, last_used, dirty_seq) VALUES (?1, ?2, ?3, ?4, ?5)");
    ASSERT_TRUE(s.ok());
    s->bind(1, sql::Blob{h}).bind(2, len).bind(3, resident).bind(4, last_used);
    if (owed) s->bind(5, ++dirty_);
    else s->bind(5, sql::Null{});
    ASSERT_TRUE(s->run().ok());
    if (kind == Kind::Offline) {
      ASSERT_TRUE(ix_.conn().run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (2, ?1, ?2, ?3)",
                                 next_idx_, offset_, sql::Blob{h}).ok());
      ASSERT_TRUE(ix_.conn().run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, 'd/p/pack', ?2, ?3)",
                                 sql::Blob{h}, offset_, static_cast<int64_t>(len) + 28).ok());
      ++next_idx_;
      offset_ += len;
    }
  }
  // Rows added while one lives land in one transaction.
  class Batch {
   public:
    explicit Batch(IndexRows& rows) : rows_(rows) { rows_.run("BEGIN"); }
    ~Batch() { rows_.run("COMMIT"); }

   private:
    IndexRows& rows_;
  };

  // No row holds the block any more: nothing claims a file of it.
  void forget(const Hash& h) { ASSERT_TRUE(ix_.conn().run("DELETE FROM objects WHERE hash = ?1", sql::Blob{h}).ok()); }
  // The cache dropped its copy.
  void evict(const Hash& h) {
    ASSERT_TRUE(ix_.conn().run("UPDATE objects SET resident = 0 WHERE hash = ?1", sql::Blob{h}).ok());
  }
  void clear() {
    run("DELETE FROM locations");
    run("DELETE FROM blocks");
    run("DELETE FROM objects");
  }
  // The index holds no file at all.
  void no_files() {
    clear();
    run("DELETE FROM files WHERE id != 0");
  }

 private:
  static index::Index open(const std::string& root) {
    fs::create_directories(root);
    auto ix = index::Index::open(root + "/index.sqlite");
    if (!ix) throw std::runtime_error(ix.error().display());
    return std::move(*ix);
  }
  void run(const std::string& q) { ASSERT_TRUE(ix_.conn().exec(q).ok()) << q; }

  index::Index ix_;
  int64_t dirty_ = 0;
  int64_t next_idx_ = 0;
  int64_t offset_ = 0;
};

// The cache's side: records what it was asked to drop and hands out shipped blocks once.
class FakeHand : public Hand {
 public:
  std::vector<std::vector<Entry>> clean_calls;
  std::vector<std::vector<Entry>> damaged_calls;
  std::vector<Entry> to_ship;
  // When set, dropping a clean block removes its files and its residency, as the cache does.
  const Stores* stores = nullptr;
  IndexRows* index = nullptr;

  CacheResult<uint64_t> drop_clean(const std::vector<Entry>& blocks) override {
    clean_calls.push_back(blocks);
    for (const Entry& e : blocks) {
      if (stores) (void)stores->remove(e.hash);
      if (index) index->evict(e.hash);
    }
    return total(blocks);
  }
  CacheResult<uint64_t> drop_damaged(const std::vector<Entry>& blocks) override {
    damaged_calls.push_back(blocks);
    return total(blocks);
  }
  std::vector<Entry> shipped(size_t most) override {
    size_t n = std::min(most, to_ship.size());
    std::vector<Entry> out(to_ship.begin(), to_ship.begin() + static_cast<long>(n));
    to_ship.erase(to_ship.begin(), to_ship.begin() + static_cast<long>(n));
    return out;
  }

 private:
  static uint64_t total(const std::vector<Entry>& blocks) {
    uint64_t n = 0;
    for (const Entry& e : blocks) n += e.len;
    return n;
  }
};

Key test_key() {
  Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(11 + i);
  return k;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

ino_t inode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The blocks a test starts from need not survive a crash, so they are written without flushing:
// thousands of them would otherwise spend most of a test waiting on the disk.
IoResult<void> no_flush(int, std::string_view) { return {}; }

void write_bytes(const std::string& path, std::span<const uint8_t> bytes) {
  fs::create_directories(fs::path(path).parent_path());
  auto r = platform::replace_file(path, std::string(bytes.begin(), bytes.end()), 0600, no_flush);
  if (!r) throw std::runtime_error(r.error().text);
}

class MoverTest : public ::testing::Test {
 protected:
  MoverTest() {
    fs::create_directories(root());
    dir_.write("root/id", std::string(kDrive) + "\n");
    auto s = Stores::open(root(), key_);
    if (!s) throw std::runtime_error(s.error().text);
  }

  std::string root() const { return dir_.join("root"); }

  // A tmpfs disk, taken as a plugged-in local disk. Large enough in name to have room above the floor.
  MountedDisk tmpfs_disk(std::string_view name, uint64_t bytes = 64ull << 30) {
    return MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), name, bytes);
  }
  volume::Mount local(const std::string& path) {
    auto m = volume::Mount::of(path);
    if (!m) throw std::runtime_error(m.error().text);
    m->local = true;
    return *m;
  }
  std::string mark(const volume::Mount& m) {
    auto marked = volume::mark(m, kDrive, cipher::Cipher(key_));
    if (!marked) throw std::runtime_error(marked.error().text);
    return marked->store;
  }
  void record(const Storage& s) {
    if (!s.write(root())) throw std::runtime_error("could not write the record");
  }
  Stores stores(const std::vector<volume::Mount>& mounts) {
    auto s = Stores::reopen_on(root(), key_, mounts);
    if (!s) throw std::runtime_error(s.error().text);
    return std::move(*s);
  }
  Mover mover() {
    auto m = Mover::open(root(), key_);
    if (!m) throw std::runtime_error(m.error().described());
    return std::move(*m);
  }

  // A block of its own text, sealed into the store and held by the index as kind says.
  Hash put(const Store& store, const std::string& text, Kind kind = Kind::Cache, int64_t last_used = 0) {
    Hash h = cipher::block_hash(platform::as_bytes(text));
    auto sealed = cipher::Cipher(key_).seal(h, platform::as_bytes(text));
    write_bytes(store.sharded(h), *sealed);
    index_.add(h, static_cast<uint32_t>(text.size()), kind, last_used);
    return h;
  }

  // Passes until one answers other than More (at most `most`).
  std::vector<Passed> run(Mover& m, const Stores& s, size_t most = 40) {
    std::vector<Passed> out;
    for (size_t i = 0; i < most; ++i) {
      auto p = m.pass(s, hand_);
      if (!p) throw std::runtime_error(p.error().described());
      out.push_back(*p);
      if (p->outcome.tag != Tag::More) break;
    }
    return out;
  }
  static uint64_t moved(const std::vector<Passed>& passes) {
    uint64_t n = 0;
    for (const Passed& p : passes) n += p.moved;
    return n;
  }

  pelk::testing::TempDir dir_{"mover"};
  Key key_ = test_key();
  IndexRows index_{root()};
  FakeHand hand_;
};

TEST_F(MoverTest, TwoThousandBlocksMoveOffThisMacToALoopDisk) {
  constexpr size_t kBlocks = 2000;
  // The disk's image lives in memory: its flushes then cost nothing, while the mover still meets
  // a real ext4 volume of its own.
  auto backing = tmpfs_disk("Backing", 4ull << 30);
  auto disk = MountedDisk::make(MountedDisk::Kind::ext4, backing.path(), "Studio", 24ull << 30);
  auto all = volume::Mount::all();
  ASSERT_TRUE(all);
  volume::Mount m = local(disk.path());
  Storage rec;
  rec.home = volume::Named{mark(m), "Studio"};
  rec.previous = volume::Named{kMacStoreId, ""};
  record(rec);
  Stores s = stores(*all);
  ASSERT_TRUE(s.disk);
  ASSERT_EQ(s.previous_state, PreviousState::Mac);

  std::vector<Hash> blocks;
  {
    IndexRows::Batch batch(index_);
    for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(put(s.mac, "block number " + std::to_string(i)));
  }

  StderrCapture err;
  Mover mv = mover();
  auto passes = run(mv, s);
  EXPECT_EQ(passes.back().outcome.tag, Tag::Finished);
  EXPECT_EQ(moved(passes), kBlocks);
  for (const Hash& h : blocks) {
    ASSERT_TRUE(exists(s.disk->sharded(h)));
    ASSERT_FALSE(exists(s.mac.sharded(h)));
  }
  auto after = Storage::read(root());
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->previous);
  EXPECT_EQ(after->home, rec.home);

  // The move is over: further passes find nothing to retire and say nothing more.
  auto again = run(mv, s);
  EXPECT_EQ(again.back().outcome.tag, Tag::Idle);
  EXPECT_EQ(err.count("pelkos-core: mover: this drive's move finished"), 1u);
}

TEST_F(MoverTest, APassIsBoundedByItemsAndBytes) {
  struct Case {
    std::string what;
    size_t blocks;
    size_t size;
    uint64_t first_pass;
  };
  const std::vector<Case> cases = {
      {"items", kPassItems + 1, 8, kPassItems},
      {"bytes", 65, 1 << 20, kPassBytes >> 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto disk = tmpfs_disk("Bound" + c.what);
    volume::Mount m = local(disk.path());
    Storage rec;
    rec.home = volume::Named{mark(m), "Bound"};
    rec.previous = volume::Named{kMacStoreId, ""};
    record(rec);
    Stores s = stores({m});
    index_.clear();
    {
      IndexRows::Batch batch(index_);
      for (size_t i = 0; i < c.blocks; ++i) {
        std::string text = std::to_string(i) + ":";
        text.resize(c.size, 'b');
        put(s.mac, text);
      }
    }
    Mover mv = mover();
    auto first = mv.pass(s, hand_);
    ASSERT_TRUE(first) << first.error().described();
    EXPECT_EQ(first->moved, c.first_pass);
    EXPECT_EQ(first->outcome.tag, Tag::More);
    auto rest = run(mv, s);
    EXPECT_EQ(first->moved + moved(rest), c.blocks);
    EXPECT_EQ(rest.back().outcome.tag, Tag::Finished);
    disk.unmount();
  }
}

TEST_F(MoverTest, ACopyThatReadsBackDifferentIsCopiedOnceMoreThenStops) {
  auto disk = tmpfs_disk("Flaky");
  volume::Mount m = local(disk.path());
  Storage rec;
  rec.home = volume::Named{mark(m), "Flaky"};
  rec.previous = volume::Named{kMacStoreId, ""};
  record(rec);
  Stores s = stores({m});
  Hash h = put(s.mac, "the block that reads back wrong");

  int corrupt = 2;
  Mover mv = mover();
  mv.before_read_back = [&](const std::string& dest) {
    if (corrupt-- <= 0) return;
    int fd = ::open(dest.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    uint8_t flipped = 0xA5;
    ASSERT_EQ(::pwrite(fd, &flipped, 1, 3), 1);
    ::close(fd);
  };
  StderrCapture err;
  auto first = run(mv, s);
  EXPECT_NE(first.back().outcome.tag, Tag::Finished);
  EXPECT_EQ(err.count("a copy read back different from its source; removed, and copied once more"), 1u);
  EXPECT_TRUE(exists(s.mac.sharded(h)));
  EXPECT_FALSE(exists(s.disk->sharded(h)));

  auto second = run(mv, s);
  EXPECT_EQ(second.back().outcome.tag, Tag::CopyFailed);
  EXPECT_EQ(err.count("a copy read back different from its source; removed, and the move stops here"), 1u);
  EXPECT_EQ(err.count("pelkos-core: mover: the move waits (CopyFailed)"), 1u);
  EXPECT_TRUE(exists(s.mac.sharded(h)));
  EXPECT_EQ(moved(first) + moved(second), 0u);

  // Once copies read back true the move goes on and ends.
  auto later = run(mv, s);
  EXPECT_EQ(later.back().outcome.tag, Tag::Finished);
  EXPECT_FALSE(exists(s.mac.sharded(h)));
  EXPECT_TRUE(exists(s.disk->sharded(h)));
}

TEST_F(MoverTest, MovingOffADiskBringsUnsentSavesHomeAndWaitsForAnotherMacsSpill) {
  auto old_disk = tmpfs_disk("Old");
  auto new_disk = tmpfs_disk("New");
  volume::Mount mo = local(old_disk.path()), mn = local(new_disk.path());
  std::string old_store = mark(mo);
  Storage rec;
  rec.home = volume::Named{mark(mn), "New"};
  rec.previous = volume::Named{old_store, "Old"};
  record(rec);
  Stores s = stores({mo, mn});
  ASSERT_EQ(s.previous_state, PreviousState::Attached);
  ASSERT_TRUE(s.previous && s.disk);

  Hash unsent = put(*s.previous, "an unsent save", Kind::Unsent);
  Hash clean = put(*s.previous, "a clean block", Kind::Offline);
  Hash stray = put(*s.previous, "nothing claims this");
  index_.forget(stray);
  const std::string other_mac = s.previous->dir + "/spill/0123456789abcdef0123456789abcdef";
  fs::create_directories(other_mac);

  StderrCapture err;
  Mover mv = mover();
  auto passes = run(mv, s);
  EXPECT_EQ(passes.back().outcome.tag, Tag::AnotherMacsSaves);
  EXPECT_TRUE(exists(s.mac.sharded(unsent)));
  EXPECT_TRUE(exists(s.disk->sharded(clean)));
  EXPECT_FALSE(exists(s.previous->sharded(unsent)));
  EXPECT_FALSE(exists(s.previous->sharded(clean)));
  EXPECT_FALSE(exists(s.previous->sharded(stray)));
  auto kept = Storage::read(root());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->previous, rec.previous);

  // The same wait at the end of later walks is not said again.
  run(mv, s);
  EXPECT_EQ(err.count("holds another Mac's spill folder"), 1u);

  fs::remove_all(s.previous->dir + "/spill");
  auto done = run(mv, s);
  EXPECT_EQ(done.back().outcome.tag, Tag::Finished);
  auto retired = Storage::read(root());
  ASSERT_TRUE(retired);
  EXPECT_FALSE(retired->previous);
  EXPECT_EQ(retired->retired, std::vector<std::string>{old_store});
  EXPECT_FALSE(exists(s.previous->dir));
}

TEST_F(MoverTest, UnmountingTheDestinationMidMoveRemovesNothing) {
  auto disk = tmpfs_disk("Leaving");
  volume::Mount m = local(disk.path());
  Storage rec;
  rec.home = volume::Named{mark(m), "Leaving"};
  rec.previous = volume::Named{kMacStoreId, ""};
  record(rec);
  Stores s = stores({m});
  std::vector<Hash> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(put(s.mac, "kept " + std::to_string(i)));

  Mover mv = mover();
  mv.before_read_back = [&](const std::string&) {
    if (disk.mounted()) disk.unmount();
  };
  auto passes = run(mv, s, 5);
  EXPECT_EQ(moved(passes), 0u);
  for (const Hash& h : blocks) EXPECT_TRUE(exists(s.mac.sharded(h)));
  EXPECT_NE(passes.back().outcome.tag, Tag::Finished);
  auto kept = Storage::read(root());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->previous, rec.previous);
}

TEST_F(MoverTest, WhatEachBlockFileBecomes) {
  auto disk = tmpfs_disk("Home");
  volume::Mount m = local(disk.path());
  Storage rec;
  rec.home = volume::Named{mark(m), "Home"};
  record(rec);
  Stores s = stores({m});
  ASSERT_EQ(s.previous_state, PreviousState::None);

  // A flat block from before sealing travels sealed.
  std::string flat_text = "a flat block";
  Hash flat = cipher::block_hash(platform::as_bytes(flat_text));
  write_bytes(s.mac.flat(flat), platform::as_bytes(flat_text));
  index_.add(flat, static_cast<uint32_t>(flat_text.size()), Kind::Cache);
  // A sealed copy already at the destination is kept as it is.
  Hash already = put(s.mac, "already there");
  auto sealed = cipher::Cipher(key_).seal(already, platform::as_bytes(std::string("already there")));
  write_bytes(s.disk->sharded(already), *sealed);
  ino_t already_ino = inode(s.disk->sharded(already));
  // A clean block whose file does not open is given back once, however often it is met.
  Hash damaged = put(s.mac, "damaged");
  write_bytes(s.mac.sharded(damaged), platform::as_bytes(std::string("not a sealed block at all")));
  // A file too long for any block under a block name fails verification like damage.
  Hash oversize = put(s.mac, "oversize");
  write_bytes(s.mac.sharded(oversize), std::vector<uint8_t>(kLargestSealedBlock + 1, 0x11));
  // A link under a block name is not read through; it stays and is said.
  Hash linked = put(s.mac, "linked");
  fs::remove(s.mac.sharded(linked));
  fs::create_symlink("/etc/hostname", s.mac.sharded(linked));
  // An unsent save stays on this Mac even though offline files live on the disk.
  Hash unsent = put(s.mac, "unsent", Kind::Unsent);
  // A file the index does not hold is left alone outside a move.
  Hash unknown = put(s.mac, "unknown");
  index_.forget(unknown);
  // A stale staging file is swept; other names in tmp stay.
  const std::string stale = s.mac.move_tmp(unknown);
  write_bytes(stale, platform::as_bytes(std::string("half")));
  write_bytes(s.mac.dir + "/tmp/other.mv", platform::as_bytes(std::string("x")));

  StderrCapture err;
  Mover mv = mover();
  auto passes = run(mv, s);
  EXPECT_EQ(passes.back().outcome.tag, Tag::Idle);
  mv.first_walk = true;
  run(mv, s);

  auto carried = platform::read_file(s.disk->sharded(flat));
  ASSERT_TRUE(carried);
  auto opened = cipher::Cipher(key_).open(flat, platform::as_bytes(*carried));
  EXPECT_TRUE(opened) << "the flat block arrives sealed";
  EXPECT_FALSE(exists(s.mac.flat(flat)));
  EXPECT_EQ(inode(s.disk->sharded(already)), already_ino);
  EXPECT_FALSE(exists(s.mac.sharded(already)));
  std::vector<Entry> given_back;
  for (const auto& call : hand_.damaged_calls) given_back.insert(given_back.end(), call.begin(), call.end());
  std::sort(given_back.begin(), given_back.end());
  std::vector<Entry> expected{Entry{damaged, 7}, Entry{oversize, 8}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(given_back, expected) << "each damaged block is given back once";
  EXPECT_TRUE(fs::is_symlink(s.mac.sharded(linked)));
  EXPECT_FALSE(exists(s.disk->sharded(linked)));
  EXPECT_GE(err.count("pelkos-core: mover: a block file could not be read ("), 1u);
  EXPECT_TRUE(exists(s.mac.sharded(unsent)));
  EXPECT_FALSE(exists(s.disk->sharded(unsent)));
  EXPECT_TRUE(exists(s.mac.sharded(unknown)));
  EXPECT_FALSE(exists(stale));
  EXPECT_TRUE(exists(s.mac.dir + "/tmp/other.mv"));
}

TEST_F(MoverTest, AnIndexWithNoFilesMovesNothingAndSaysSoOnce) {
  Stores s = stores({});
  Hash h = put(s.mac, "a block");
  index_.no_files();
  StderrCapture err;
  Mover mv = mover();
  for (int i = 0; i < 3; ++i) {
    auto p = mv.pass(s, hand_);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->outcome.tag, Tag::Idle);
  }
  EXPECT_EQ(err.count("this drive's index holds no files, so nothing is moved or removed until it does"), 1u);
  EXPECT_TRUE(exists(s.mac.sharded(h)));
}

TEST_F(MoverTest, WithTheStorageDiskAwayShippedCacheBlocksAreDroppedUnlessPinned) {
  Storage rec;
  rec.home = volume::Named{"0123456789abcdef0123456789abcdef", "Gone"};
  record(rec);
  Stores s = stores({});
  ASSERT_TRUE(s.disk_away);
  ASSERT_FALSE(s.fallback_mac);
  Hash loose = put(s.mac, "a cached block");
  Hash kept = put(s.mac, "a block of a file kept offline", Kind::Offline);
  hand_.to_ship = {Entry{loose, 14}, Entry{kept, 30}};

  StderrCapture err;
  Mover mv = mover();
  mv.first_walk = false;  // only the shipped blocks are met
  auto p = mv.pass(s, hand_);
  ASSERT_TRUE(p) << p.error().described();
  ASSERT_EQ(hand_.clean_calls.size(), 1u);
  EXPECT_EQ(hand_.clean_calls[0], (std::vector<Entry>{Entry{loose, 14}}));
  EXPECT_EQ(p->dropped, 1u);
  EXPECT_EQ(p->dropped_bytes, 14u);
  EXPECT_EQ(p->no_room, 1u);
  EXPECT_EQ(err.count("pelkos-core: mover: 1 block(s) of cache (1 MB) had no room where this drive keeps its files, "
                      "or no disk to go to, and were dropped; they download again when read"),
            1u);
  EXPECT_TRUE(exists(s.mac.sharded(kept)));
}

TEST_F(MoverTest, AFullDestinationDropsCacheBlocksAndWaitsForPinnedOnes) {
  auto disk = tmpfs_disk("Tiny", 16 << 20);  // no room above its floor
  volume::Mount m = local(disk.path());
  Storage rec;
  rec.home = volume::Named{mark(m), "Tiny"};
  rec.previous = volume::Named{kMacStoreId, ""};
  record(rec);
  Stores s = stores({m});
  std::string big(1 << 20, 'p');
  Hash pinned = put(s.mac, big, Kind::Offline);
  Hash loose = put(s.mac, "only cached");
  hand_.stores = &s;
  hand_.index = &index_;

  StderrCapture err;
  Mover mv = mover();
  auto passes = run(mv, s);
  const Outcome& last = passes.back().outcome;
  EXPECT_EQ(last.tag, Tag::Full) << err.text();
  EXPECT_EQ(last.pinned_left, big.size());
  EXPECT_FALSE(last.mac);
  EXPECT_EQ(err.count("pelkos-core: mover: 1 MB of files kept offline do not fit on the disk this drive's files are "
                      "moving to; the move waits for room"),
            1u);
  EXPECT_TRUE(exists(s.mac.sharded(pinned)));
  EXPECT_FALSE(exists(s.disk->sharded(pinned)));
  // A cache block that finds no room is never carried (it goes to the cache to drop when met).
  for (const auto& call : hand_.clean_calls) EXPECT_EQ(call, (std::vector<Entry>{Entry{loose, 11}}));
  EXPECT_FALSE(exists(s.disk->sharded(loose)));
  auto kept = Storage::read(root());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->previous, rec.previous);
}

TEST_F(MoverTest, APassCarriesBlocksKeptOfflineFirstThenTheMostRecentlyUsed) {
  auto disk = tmpfs_disk("Order");
  volume::Mount m = local(disk.path());
  Storage rec;
  rec.home = volume::Named{mark(m), "Order"};
  rec.previous = volume::Named{kMacStoreId, ""};
  record(rec);
  Stores s = stores({m});
  std::vector<Hash> blocks;
  for (int i = 0; i < 70; ++i) {
    std::string text = "block " + std::to_string(i) + " ";
    text.resize(1 << 20, 'o');
    // The three least recently used are the ones kept offline.
    blocks.push_back(put(s.mac, text, i < 3 ? Kind::Offline : Kind::Cache, i));
  }
  Mover mv = mover();
  auto first = mv.pass(s, hand_);
  ASSERT_TRUE(first) << first.error().described();
  EXPECT_EQ(first->moved, 64u);
  for (int i = 0; i < 70; ++i) {
    bool left = i >= 3 && i < 9;
    EXPECT_EQ(exists(s.mac.sharded(blocks[i])), left) << "block " << i;
  }
}

TEST_F(MoverTest, RetirementKeepsADiskThatStillHoldsThisDrivesBlocks) {
  auto old_disk = tmpfs_disk("Was");
  auto new_disk = tmpfs_disk("Is");
  volume::Mount mo = local(old_disk.path()), mn = local(new_disk.path());
  std::string old_store = mark(mo);
  Storage rec;
  rec.home = volume::Named{mark(mn), "Is"};
  rec.previous = volume::Named{old_store, "Was"};
  record(rec);
  Stores s = stores({mo, mn});
  ASSERT_TRUE(s.previous);
  // Not resident, and the index does not let it go: it can be neither moved nor removed.
  Hash held_back = put(*s.previous, "neither moved nor confirmed", Kind::Unbacked);
  // A flat file of another drive key is kept, and does not stop the retirement.
  std::string foreign_text = "another key's block";
  Hash foreign = cipher::block_hash(platform::as_bytes(foreign_text));
  auto foreign_sealed = cipher::Cipher(Key{}).seal(foreign, platform::as_bytes(foreign_text));
  Mover mv = mover();
  auto passes = run(mv, s);
  EXPECT_EQ(passes.back().outcome, (Outcome{Tag::Unmovable, 0, false, 1}));
  EXPECT_TRUE(exists(s.previous->sharded(held_back)));

  fs::remove(s.previous->sharded(held_back));
  write_bytes(s.previous->dir + "/blocks/" + std::string(64, 'a'), *foreign_sealed);
  StderrCapture err;
  auto done = run(mv, s);
  EXPECT_EQ(done.back().outcome.tag, Tag::Finished);
  EXPECT_TRUE(exists(s.previous->dir + "/store"));
  EXPECT_TRUE(exists(s.previous->dir + "/blocks/" + std::string(64, 'a')));
  EXPECT_EQ(err.count("the emptied store keeps 1 file(s) under block names that read whole and do not open under "
                      "this drive key"),
            1u);
  auto retired = Storage::read(root());
  ASSERT_TRUE(retired);
  EXPECT_FALSE(retired->previous);
}

TEST(MoverOpen, AnIndexThatDoesNotOpenIsAnsweredAsItIs) {
  pelk::testing::TempDir dir("mover-open");
  const std::string root = dir.join("root");
  fs::create_directories(root);
  dir.write("root/index.sqlite", std::string(4096, 'x'));  // not a database
  auto direct = index::Index::open(root + "/index.sqlite");
  ASSERT_FALSE(direct);
  auto m = Mover::open(root, test_key());
  ASSERT_FALSE(m);
  const auto* carried = m.error().as<CacheError::Index>();
  ASSERT_NE(carried, nullptr) << m.error().described();
  EXPECT_EQ(carried->error.text, direct.error().display());
}

TEST(KeptLine, WordsEveryWait) {
  const std::vector<std::pair<Outcome, std::string>> cases = {
      {Outcome{Tag::DestinationAway}, "the move waits (DestinationAway)"},
      {Outcome{Tag::CopyFailed}, "the move waits (CopyFailed)"},
      {Outcome{Tag::Full, 5, true}, "the move waits (Full { pinned_left: 5, mac: true })"},
      {Outcome{Tag::Unmovable, 0, false, 3},
       "3 file(s) of this drive's on the disk it is moving off can be neither moved nor confirmed in the backend; "
       "the move waits"},
  };
  for (const auto& [wait, line] : cases) EXPECT_EQ(kept_line(wait, std::nullopt), line);
  EXPECT_EQ(kept_line(Outcome{Tag::SourceUnreadable}, std::string("Permission denied")),
            "a folder on the disk this drive is moving off cannot be opened or listed (Permission denied); what is "
            "in it is not known, so the move waits until it can be read");
}

}  // namespace
}  // namespace pelk::stores::mover

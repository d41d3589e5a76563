/*
 * Exercises block stores on real folders and on mounted tmpfs disks, from naming a block to
 * flushing the folder it lands in. Most tests take a Store from mac_store or disk_store, derive a
 * hash from a short text, and then follow the path of a write: tmp gives a name, open_tmp creates
 * the file, place renames it, and flush or flush_names_of settles the folders. Stores::fresh makes
 * nothing on disk, so a test creates the blocks folder itself where it needs one. The flush tests
 * also depend on memory kept for the whole process, so the order of their steps matters.
 */
#include "daemon/core/stores/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/stores.h"
#include "daemon/core/stores/test_support.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::stores {
namespace {

using test::slurp;
using test::key_of;
using test::hash_of_text;
using test::mount_at;

using pelk::testing::MountedDisk;
namespace fs = std::filesystem;

// A drive's store folder on a mounted disk, as the store set attaches it.
Store disk_store(const MountedDisk& disk, const Key& key) {
  // Marking comes first because the store id it returns goes into the Found record that the store
  // is built on. A failure throws, since a helper that returns a Store cannot use the ASSERT
  // macros.
  volume::Mount m = mount_at(disk.path());
  auto marked = volume::mark(m, "D1", cipher::Cipher(key));
  if (!marked) throw std::runtime_error(marked.error().text);
  std::string root = volume::store_root(disk.path(), "D1");
  // The set lends nothing but its key here: on_volume copies mac.key and never touches the Mac
  // folder, so a path that does not exist will do.
  Stores set = Stores::fresh("/nonexistent", key);
  return set.on_volume(volume::Found{m, root, marked->store}, volume::FsKind::Apfs, true,
                       cache::Space::placeholder(), 0, 0, root, {});
}

// Both halves of the plain name are equal and so are both halves of the sealed one, which shows
// that the halves are not chained and no position is mixed in. The key array is passed directly as
// the name key, without a Cipher deriving one from it. The last check goes back through
// unseal_name.
TEST(SealedNameTest, EachHalfIsOneAesBlockUnderTheNameKey) {
  // The AES-256 example of FIPS-197 (key 00..1f), in both halves.
  Key key{};
  for (size_t i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  Hash plain{};
  platform::Bytes half;
  ASSERT_TRUE(platform::from_hex("00112233445566778899aabbccddeeff", half));
  std::copy(half.begin(), half.end(), plain.begin());
  std::copy(half.begin(), half.end(), plain.begin() + 16);
  EXPECT_EQ(sealed_name(key, plain), "8ea2b7ca516745bfeafc49904b4960898ea2b7ca516745bfeafc49904b496089");
  EXPECT_EQ(unseal_name(key, seal_name(key, plain)), plain);
}

class StoreTest : public ::testing::Test {
 protected:
  pelk::testing::TempDir dir_{"store"};
  // Builds the store without touching the disk: no blocks folder, no marker and a placeholder
  // space. Two calls give separate Store values over the same folder, which lets a test compare
  // two keys side by side.
  Store mac_store(const Key& key) {
    Store s = Stores::fresh(dir_.path(), key).mac;
    return s;
  }
};

TEST_F(StoreTest, NamesAndPaths) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Disk", 8 << 20);
  Key key = key_of(1);
  Store mac = mac_store(key);
  Store on_disk = disk_store(disk, key);
  Store other_key = mac_store(key_of(2));
  Hash h = hash_of_text("block one");
  // The expected name is computed apart from the store, from the name key that Cipher derives from
  // the drive key.
  std::string name = sealed_name(cipher::Cipher(key).name_key(), h);

  // The shard folder is the first three hex digits of the sealed name, so a name starting 8ea2
  // lies in blocks/8ea. The same key gives the same file name on the Mac and on a disk, while
  // another key gives a different one.
  EXPECT_EQ(mac.sharded(h), dir_.path() + "/blocks/" + name.substr(0, 3) + "/" + name);
  EXPECT_EQ(fs::path(on_disk.sharded(h)).filename(), fs::path(mac.sharded(h)).filename());
  EXPECT_NE(fs::path(other_key.sharded(h)).filename(), fs::path(mac.sharded(h)).filename());
  EXPECT_EQ(mac.flat(h), dir_.path() + "/blocks/" + hex_of(h));
  // A Mac store has two names for a block, the sharded one first and then the flat one, which is
  // the bare hash in hex. A store on a disk has the sharded name alone.
  EXPECT_EQ(mac.names_of(h), (std::vector<std::string>{mac.sharded(h), mac.flat(h)}));
  EXPECT_EQ(on_disk.names_of(h), std::vector<std::string>{on_disk.sharded(h)});

  // Two calls in one process for one block must differ, or two writers of the same block would
  // share a temporary file.
  std::string t1 = mac.tmp(h);
  std::string t2 = mac.tmp(h);
  EXPECT_NE(t1, t2);
  // Beside the block's own name, so that placing it is a rename inside its shard folder; the walk
  // of block files passes it over and the scrub's list of temporaries has it.
  EXPECT_EQ(t1.rfind(mac.sharded(h) + "." + std::to_string(::getpid()) + ".", 0), 0u);
  fs::create_directories(dir_.join("blocks"));
  {
    // The inner scope closes the descriptor but leaves the file in place, so the walk below has a
    // temporary to pass over.
    auto fd = mac.open_tmp(t1);  // the shard folder is made for it
    ASSERT_TRUE(fd.ok()) << fd.error().text;
  }
  auto walk = files(dir_.path());
  ASSERT_TRUE(walk.ok());
  EXPECT_FALSE(walk->next().has_value());
  EXPECT_EQ(shard_temporaries(dir_.path()).value(), std::vector<std::string>{t1});
  // The name used for a move has no process id or counter, so it is the same on each call, and it
  // lies in tmp rather than in the shard folder.
  EXPECT_EQ(mac.move_tmp(h), dir_.path() + "/tmp/" + name + ".mv");

  Stores set = Stores::fresh(dir_.path(), key);
  // A sharded file carries the sealed name and has to be unsealed, while a flat file carries the
  // hash itself. The path is left empty because hash_of does not look at it.
  EXPECT_EQ(set.hash_of(BlockFile{"", true, seal_name(cipher::Cipher(key).name_key(), h)}), h);
  EXPECT_EQ(set.hash_of(BlockFile{"", false, h}), h);
}

TEST_F(StoreTest, PlaceMovesIntoTheShardAndHoldsSeesBothNames) {
  Store mac = mac_store(key_of(1));
  fs::create_directories(dir_.join("tmp"));
  fs::create_directories(dir_.join("blocks"));
  Hash h = hash_of_text("x");
  EXPECT_FALSE(mac.holds(h));
  // The contents are not a valid block, yet holds answers true: it goes by the presence of a name
  // and does not open the file.
  dir_.write("blocks/" + hex_of(h), "flat");
  EXPECT_TRUE(mac.holds(h));
  fs::remove(mac.flat(h));

  // Writes a temporary file and returns its name. The descriptor closes on return, so place works
  // on a finished file.
  auto written = [&](const std::string& text) {
    const std::string t = mac.tmp(h);
    auto fd = mac.open_tmp(t);
    EXPECT_TRUE(fd.ok() && platform::write_all(fd->get(), std::string_view(text), t).ok());
    return t;
  };
  std::string t = written("first");
  ASSERT_TRUE(mac.place(t, h, true).ok());
  EXPECT_EQ(slurp(mac.sharded(h)), "first");
  EXPECT_FALSE(fs::exists(t));
  EXPECT_TRUE(mac.holds(h));
  // The same name again replaces the file.
  t = written("second");
  ASSERT_TRUE(mac.place(t, h, false).ok());
  EXPECT_EQ(slurp(mac.sharded(h)), "second");
  struct stat st {};
  ASSERT_EQ(::stat(platform::folder_of(mac.sharded(h)).c_str(), &st), 0);
  // The mask drops the file type bits. The shard folder was made by open_tmp on the way and must
  // be private to its user.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, PlaceOnADiskRefusesAShardFolderReplacedByALink) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Disk", 8 << 20);
  Store s = disk_store(disk, key_of(1));
  Hash h = hash_of_text("y");
  std::string shard = platform::folder_of(s.sharded(h));
  fs::create_directories(dir_.join("decoy"));
  // The link can be put there because marking the disk has already made the blocks folder, while
  // the shard folder itself does not exist yet.
  fs::create_directory_symlink(dir_.join("decoy"), shard);
  // The temporary file is refused before anything is written through the link.
  std::string t = s.tmp(h);
  auto refused = s.open_tmp(t);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, std::string(volume::kLinkOrFile));
  EXPECT_TRUE(fs::is_empty(dir_.join("decoy")));

  fs::remove(shard);
  {
    // With the link gone the same temporary name works, and the shard folder is made as a real
    // one.
    auto fd = s.open_tmp(t);
    ASSERT_TRUE(fd.ok()) << fd.error().text;
    ASSERT_TRUE(platform::write_all(fd->get(), std::string_view("sealed"), t).ok());
  }
  // A shard folder swapped for a link between the write and the placing is refused too.
  fs::rename(shard, s.dir + "/moved");
  fs::create_directory_symlink(s.dir + "/moved", shard);
  // The temporary file can still be reached through the link, so a plain rename would succeed
  // here. The refusal therefore comes from checking the folder itself and not from a missing file.
  auto placed = s.place(t, h, true);
  ASSERT_FALSE(placed.ok());
  EXPECT_EQ(placed.error().text, std::string(volume::kLinkOrFile));
  fs::remove(shard);
  fs::rename(s.dir + "/moved", shard);
  // The refused attempt left the temporary file where it was, so once the real folder is back the
  // same call succeeds.
  ASSERT_TRUE(s.place(t, h, true).ok());
  EXPECT_TRUE(s.guard().ok());
  // A tmp folder swapped for a link, then a marker gone: the store may no longer be written.
  fs::rename(s.dir + "/tmp", s.dir + "/tmp.old");
  fs::create_directory_symlink(s.dir + "/tmp.old", s.dir + "/tmp");
  EXPECT_FALSE(s.guard().ok());
  fs::remove(s.dir + "/tmp");
  fs::rename(s.dir + "/tmp.old", s.dir + "/tmp");
  EXPECT_TRUE(s.guard().ok());
  fs::remove(s.dir + "/store");
  auto gone = s.guard();
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().text, "that disk no longer carries this store's marker");
  // A Mac store has no volume attached, so its guard passes although no marker was ever written in
  // its folder.
  EXPECT_TRUE(mac_store(key_of(1)).guard().ok());
}

TEST_F(StoreTest, TheWalkYieldsBlockFilesOnly) {
  auto empty = files(dir_.path());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->next().has_value());

  // The table varies one condition at a time. A shard folder needs exactly three hex digits and a
  // file name exactly 64, in either case; a name with 63 digits, a g or a suffix is passed over.
  // The entry ending in /inner makes a folder with a valid 64-digit name, which must not be taken
  // for a block file.
  const std::string a64(64, 'a');
  const std::string upper = std::string(63, 'B') + "C";
  struct Entry {
    std::string path;
    bool yielded;
    bool sharded;
  } entries[] = {
      {"blocks/abc/" + a64, true, true},
      {"blocks/ABC/" + std::string(64, 'd'), true, true},
      {"blocks/abcd/" + std::string(64, 'e'), false, false},
      {"blocks/xyz/" + std::string(64, 'f'), false, false},
      {"blocks/abc/" + std::string(63, '1'), false, false},
      {"blocks/abc/" + std::string(64, 'g'), false, false},
      {"blocks/" + upper, true, false},
      {"blocks/" + std::string(63, '2'), false, false},
      {"blocks/" + std::string(64, '3') + ".tmp", false, false},
      {"blocks/" + std::string(64, '4') + "/inner", false, false},
  };
  // Paths are compared as sets because a directory walk promises no order.
  std::set<std::string> expected;
  for (const Entry& e : entries) {
    dir_.write(e.path, "x");
    if (e.yielded) expected.insert(dir_.join(e.path));
  }
  auto walk = files(dir_.path());
  ASSERT_TRUE(walk.ok());
  std::set<std::string> seen;
  while (auto item = walk->next()) {
    ASSERT_TRUE(item->ok()) << item->error().text;
    const BlockFile& f = item->value();
    seen.insert(f.path);
    bool in_shard = fs::path(f.path).parent_path().filename() != "blocks";
    EXPECT_EQ(f.sharded, in_shard) << f.path;
    platform::Bytes want;
    // Comparing decoded bytes instead of text lets the upper-case file name match as well.
    ASSERT_TRUE(platform::from_hex(fs::path(f.path).filename().string(), want));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), f.name.begin())) << f.path;
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(StoreTest, MarkerRewriteKeepsDriveAndStoreLines) {
  // The old marker has a carriage return on its first line and its names line in the middle. The
  // rewrite drops the first, replaces the second and puts it last, and carries the drive and store
  // lines over unchanged.
  dir_.write("store", "pelk-store 2\r\ndrive D1\nnames 0000000000000000\nstore " + std::string(32, 'a') + "\n");
  ASSERT_TRUE(write_marker(dir_.path(), 2, "1234567890abcdef").ok());
  EXPECT_EQ(slurp(dir_.join("store")),
            "pelk-store 2\ndrive D1\nstore " + std::string(32, 'a') + "\nnames 1234567890abcdef\n");
  // With no marker to carry lines over from, the result is just the version line and the names
  // line.
  fs::remove(dir_.join("store"));
  ASSERT_TRUE(write_marker(dir_.path(), 1, "fedcba0987654321").ok());
  EXPECT_EQ(slurp(dir_.join("store")), "pelk-store 1\nnames fedcba0987654321\n");
}

TEST_F(StoreTest, SpillFolderIsMadeOnceUnderARecordedId) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Disk", 8 << 20);
  fs::create_directories(dir_.join("root"));
  Store s = disk_store(disk, key_of(1));
  const volume::Found& found = s.volume->found;
  // An empty Storage has no spill id, so one is chosen and must be written to the storage file
  // under root. Passing that record back in finds the same folder again.
  auto made = spill_folder(dir_.join("root"), Storage{}, found);
  ASSERT_TRUE(made.ok()) << made.error().text;
  auto record = Storage::read(dir_.join("root"));
  ASSERT_TRUE(record.ok());
  ASSERT_TRUE(record->spill);
  EXPECT_EQ(made->folder, found.root + "/spill/" + *record->spill);
  // The guards run from the parent to the child, so a link put in place of either folder can be
  // noticed.
  EXPECT_EQ(made->guards, (std::vector<std::string>{found.root + "/spill", made->folder}));
  EXPECT_TRUE(fs::is_directory(made->folder + "/blocks"));
  EXPECT_TRUE(fs::is_directory(made->folder + "/tmp"));
  auto again = spill_folder(dir_.join("root"), *record, found);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->folder, made->folder);
  auto existing = existing_spill(found, *record->spill);
  ASSERT_TRUE(existing);
  EXPECT_EQ(existing->folder, made->folder);
  // An id with no folder on the disk gives nothing; looking it up does not make one.
  EXPECT_FALSE(existing_spill(found, std::string(32, '0')));
}


// A batch flushes its store's blocks folder only for a shard folder this process has not seen there
// at an earlier flush: a folder made since, a memory forgotten (as the mover does before it removes
// folders) or a blocks folder made anew in place of the old one flushes it again. Where the file
// system keeps no birth time, every batch flushes.
TEST_F(StoreTest, TheBlocksFolderIsFlushedOnlyForShardFoldersNotSettledBefore) {
  Store s = mac_store(key_of('n'));
  const std::string blocks = s.dir + "/blocks";
  auto shard_of = [&](const Hash& h) { return platform::folder_of(s.sharded(h)); };
  std::vector<Hash> h;
  std::set<std::string> shards;
  // Two hashes can share their first three digits and so their shard, so candidates are drawn
  // until three lie in different shards.
  for (int i = 0; h.size() < 3; ++i) {
    Hash one = hash_of_text("block " + std::to_string(i));
    if (shards.insert(shard_of(one)).second) h.push_back(one);
  }
  // The folder of h[2] is left out on purpose; a later step makes it after the first flush.
  auto make_folders = [&] {
    fs::create_directories(shard_of(h[0]));
    fs::create_directories(shard_of(h[1]));
  };
  make_folders();
  struct statx st {};
  ASSERT_EQ(::statx(AT_FDCWD, blocks.c_str(), 0, STATX_BTIME, &st), 0);
  const bool births = (st.stx_mask & STATX_BTIME) != 0;

  fault::start_counting();
  uint64_t seen = 0;
  // The counter runs on across batches, so each call takes the difference from the last reading.
  // Readings of 1, 1 and 2 give 1, 0 and 1 flushes.
  auto flushed = [&](std::vector<Hash> written) -> uint64_t {
    auto r = s.flush_names_of(written);
    EXPECT_TRUE(r.ok()) << r.error().text;
    const uint64_t now = fault::counts()["store.blocks_flushed"];
    const uint64_t n = now - seen;
    seen = now;
    return n;
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    std::vector<Hash> written;
    uint64_t flushes;
  };
  // The steps build on one another, since what was settled in one is what the next relies on. In
  // the fourth, one of the two shards is new, and that is enough for a single flush.
  const std::vector<Step> steps = {
      {"the first batch", [] {}, {h[0]}, 1},
      {"the same shard again", [] {}, {h[0]}, 0},
      {"a shard that was there at the first flush", [] {}, {h[1]}, 0},
      {"a shard made since", [&] { fs::create_directories(shard_of(h[2])); }, {h[2], h[0]}, 1},
      {"after it", [] {}, {h[2], h[1]}, 0},
      {"a forgotten memory", [] { forget_settled_shards(); }, {h[0]}, 1},
      {"a blocks folder made anew",
       [&] {
         fs::remove_all(blocks);
         make_folders();
       },
       {h[0]}, 1},
  };
  for (const Step& step : steps) {
    step.before();
    EXPECT_EQ(flushed(step.written), births ? step.flushes : 1u) << step.what;
  }
  // Counting is state of the whole process, so it is switched off before other tests run.
  fault::disarm();
}

// The flushes of a blocks folder are shared by the callers of one moment, but a failure is the
// answer only of the callers its flush covered: a flush asked once the folder is back succeeds.
TEST_F(StoreTest, AFailedFlushOfTheBlocksFolderIsNotTheAnswerOfALaterOne) {
  Store s = mac_store(key_of('f'));
  const std::string blocks = s.dir + "/blocks";
  fs::create_directories(blocks);
  // The first flush has to succeed so that the failure below comes from the removed folder alone.
  ASSERT_TRUE(s.flush().ok());
  fs::remove_all(blocks);
  auto failed = s.flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().text.find(blocks), std::string::npos) << failed.error().text;
  fs::create_directories(blocks);
  auto again = s.flush();
  EXPECT_TRUE(again.ok()) << again.error().text;
}

// Batches that make new shard folders at the same time each come back only after a flush of the
// blocks folder that began after they asked, and each answers as settled.
TEST_F(StoreTest, BatchesFlushingTheBlocksFolderAtOnceAllSettle) {
  Store s = mac_store(key_of('c'));
  constexpr int kBatches = 16;
  std::vector<Hash> h;
  std::set<std::string> shards;
  for (int i = 0; h.size() < kBatches; ++i) {
    Hash one = hash_of_text("crowd " + std::to_string(i));
    if (shards.insert(platform::folder_of(s.sharded(one))).second) h.push_back(one);
  }
  // The folders all exist before a thread starts, so what the threads contend for is the flush and
  // not the making of folders.
  for (const Hash& one : h) fs::create_directories(platform::folder_of(s.sharded(one)));
  // Sized up front so that each thread writes its own slot: no lock is needed and no element
  // moves. The texts are compared on the main thread after the joins.
  std::vector<std::string> answers(kBatches);
  std::vector<std::thread> batches;
  for (int i = 0; i < kBatches; ++i) {
    batches.emplace_back([&, i] {
      auto r = s.flush_names_of(std::vector<Hash>{h[static_cast<size_t>(i)]});
      answers[static_cast<size_t>(i)] = r.ok() ? "settled" : r.error().text;
    });
  }
  for (std::thread& t : batches) t.join();
  EXPECT_EQ(answers, std::vector<std::string>(kBatches, "settled"));
}

}  // namespace
}  // namespace pelk::stores

/*
 * Runs reshard() over real temporary folders and until_done() over scripted results. Each fixture
 * test lays down a marker, flat block files and sometimes sealed copies, runs the conversion, and
 * then compares the returned counts, the log text, the marker and which of a block's two paths
 * exists. Block files are built straight from the cipher, so a test can choose the key, leave the
 * bytes unsealed or cut them short.
 */
#include "daemon/core/stores/reshard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/stores.h"
#include "daemon/core/stores/test_support.h"
#include "platform/files.h"
#include "testing/fat_renames.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::stores {
namespace {

using test::slurp;
// Different seeds give the keys of different drives: the fixture uses seed 1, and the refusal test
// seals its foreign files under seed 9.
cipher::Key key_of(uint8_t seed) { return test::key_of(seed, 11); }

using pelk::testing::StderrCapture;
namespace fs = std::filesystem;

// The constructor makes the blocks folder but no marker, so a test that writes none starts from a
// store without one. dir_ is initialised before the constructor body runs, which is why root() can
// be used there.
class ReshardTest : public ::testing::Test {
 protected:
  ReshardTest() { fs::create_directories(root() + "/blocks"); }
  std::string root() const { return dir_.join("root"); }
  // Asked for afresh on each call; the tests use it for a block's two paths, flat(h) and
  // sharded(h).
  Store mac() const { return Stores::fresh(root(), key_).mac; }
  // The names line carries a check value computed from the key, so markers of two keys differ
  // there while their version lines stay the same.
  std::string marker(uint32_t version, const Key& key) const {
    return "pelk-store " + std::to_string(version) + "\nnames " + cipher::Cipher(key).names_check() + "\n";
  }
  // The hash is taken over the plaintext, not over the sealed bytes that are returned. It goes
  // back through *hash because callers need it to name the file.
  std::string sealed(const Key& key, std::string_view text, Hash* hash) const {
    *hash = cipher::block_hash(platform::as_bytes(text));
    auto s = cipher::Cipher(key).seal(*hash, platform::as_bytes(text));
    return std::string(s->begin(), s->end());
  }
  // A flat block file of text sealed under key; answers its hash.
  Hash put_flat(const Key& key, std::string_view text) {
    Hash h;
    std::string bytes = sealed(key, text, &h);
    // Naming the file by the plain hash, not by sealed_name, is what makes it a file of the older
    // layout.
    dir_.write("root/blocks/" + hex_of(h), bytes);
    return h;
  }

  pelk::testing::TempDir dir_{"reshard"};
  Key key_ = key_of(1);
};

// With nothing to move, a version 2 marker must stay byte for byte as it was, while a version 1
// marker is still raised to 2.
TEST_F(ReshardTest, AStoreWithoutFlatFiles) {
  struct Row {
    uint32_t version;
    bool rewritten;
  } rows[] = {{2, false}, {1, true}};
  for (const Row& r : rows) {
    dir_.write("root/store", "drive D1\n" + marker(r.version, key_));
    StderrCapture cap;
    auto done = reshard(root(), key_);
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_EQ(done->renamed + done->removed, 0u);
    // "pelk-store 2\n" is 13 bytes long, so the drive line is expected right after the version
    // line. It stood above the version line before the run: a rewrite moves the version to the top
    // and keeps the lines it has no use for.
    EXPECT_EQ(slurp(root() + "/store"), r.rewritten ? marker(2, key_).insert(13, "drive D1\n")
                                                    : "drive D1\n" + marker(r.version, key_));
    EXPECT_EQ(cap.text(), "");
  }
  // A store without a blocks folder is a success with nothing renamed, not a read error.
  fs::remove_all(root() + "/blocks");
  auto no_store = reshard(root(), key_);
  ASSERT_TRUE(no_store.ok());
  EXPECT_EQ(no_store->renamed, 0u);
}

TEST_F(ReshardTest, ThousandsOfFlatFilesMoveInShortBatches) {
  dir_.write("root/store", marker(1, key_));
  std::vector<Hash> hashes;
  for (int i = 0; i < 5000; ++i) hashes.push_back(put_flat(key_, "block number " + std::to_string(i)));
  ReshardTrace trace;
  StderrCapture cap;
  // A clock that moves 1 ms each time it is read, so the holds do not depend on the machine's
  // speed: each one renames until its 50 ms are crossed.
  std::atomic<int64_t> now{0};
  auto done = reshard(root(), key_, &trace, platform::RenameCalls::live(), [&] { return now += 1'000'000; });
  ASSERT_TRUE(done.ok()) << done.error().text();
  EXPECT_EQ(done->renamed, 5000u);
  EXPECT_EQ(done->removed, 0u);
  EXPECT_EQ(cap.text(), "pelkos-core: 5000 block file(s) renamed into sealed shards, 0 flat duplicate(s) of a verified "
                        "sealed copy removed; this store is layout 2\n");
  // Holds of 51 renames (the one that crossed the 50 ms goes too), each batch taken up again by the
  // next hold where the last one stopped.
  ASSERT_GE(trace.batches.size(), 5000u / 51);
  // The floor above comes to 98 entries (5000 / 51, rounded down). Full batches of 256 would need
  // only 20, so a run that ignored the time limit would fail there even though it passes this cap.
  for (size_t b : trace.batches) EXPECT_LE(b, 256u);
  // One clock reading is worth 1 ms, so 52 ms allows a hold to run a reading or two past its 50 ms
  // limit and no more.
  for (int64_t n : trace.hold_nanos) EXPECT_LE(n, 52'000'000) << n;
  EXPECT_EQ(slurp(root() + "/store"), marker(2, key_));
  Store s = mac();
  for (const Hash& h : hashes) {
    // Both checks are needed: a conversion that copied instead of renaming would pass the first
    // and fail the second.
    EXPECT_TRUE(fs::exists(s.sharded(h)));
    EXPECT_FALSE(fs::exists(s.flat(h)));
  }
}

TEST_F(ReshardTest, DuplicatesOfAVerifiedCopyGoAndABrokenCopyIsReplaced) {
  dir_.write("root/store", marker(1, key_));
  Store s = mac();
  Hash good;
  std::string good_bytes = sealed(key_, "good", &good);
  dir_.write("root/blocks/" + hex_of(good), good_bytes);
  // The sealed copy has to be in place before the run, so the test makes its shard folder itself.
  fs::create_directories(fs::path(s.sharded(good)).parent_path());
  ASSERT_TRUE(platform::replace_file(s.sharded(good), good_bytes).ok());
  Hash broken;
  std::string broken_bytes = sealed(key_, "broken", &broken);
  dir_.write("root/blocks/" + hex_of(broken), broken_bytes);
  fs::create_directories(fs::path(s.sharded(broken)).parent_path());
  // The first 20 bytes exist under the right name but cannot verify, so a conversion that looked
  // only for the file's presence would delete the one good copy.
  ASSERT_TRUE(platform::replace_file(s.sharded(broken), broken_bytes.substr(0, 20)).ok());

  StderrCapture cap;
  auto done = reshard(root(), key_);
  ASSERT_TRUE(done.ok()) << done.error().text();
  // The broken block counts as renamed, since its flat file moves over the bad copy; the good
  // block's flat file counts as removed.
  EXPECT_EQ(done->renamed, 1u);
  EXPECT_EQ(done->removed, 1u);
  EXPECT_EQ(cap.count("pelkos-core: reshard: a block's sealed copy does not verify; its flat copy replaces it"), 1u);
  EXPECT_EQ(cap.count("1 block file(s) renamed into sealed shards, 1 flat duplicate(s) of a verified sealed copy "
                      "removed; this store is layout 2"),
            1u);
  EXPECT_EQ(slurp(s.sharded(good)), good_bytes);
  EXPECT_EQ(slurp(s.sharded(broken)), broken_bytes);
  EXPECT_FALSE(fs::exists(s.flat(good)));
  EXPECT_FALSE(fs::exists(s.flat(broken)));
}

// A volume with neither an exclusive rename nor hard links (the FAT family) still converts: each
// move looks for a sealed copy first, a verified one still wins over its flat duplicate, and the
// weaker move is said once for the process, not once per run.
TEST_F(ReshardTest, AVolumeWithoutHardLinksChecksThenRenames) {
  dir_.write("root/store", marker(1, key_));
  Store s = mac();
  Hash fresh = put_flat(key_, "only flat");
  Hash twice;
  std::string twice_bytes = sealed(key_, "flat and sealed", &twice);
  dir_.write("root/blocks/" + hex_of(twice), twice_bytes);
  fs::create_directories(fs::path(s.sharded(twice)).parent_path());
  ASSERT_TRUE(platform::replace_file(s.sharded(twice), twice_bytes).ok());

  // One capture spans both runs, so a count of 1 shows that the second run kept quiet. The notice
  // is said once per process: a test using these renames earlier in the same process would take it
  // and leave the count here at 0.
  StderrCapture cap;
  auto done = reshard(root(), key_, nullptr, pelk::testing::fat_family_renames());
  ASSERT_TRUE(done.ok()) << done.error().text();
  EXPECT_EQ(done->renamed, 1u);
  EXPECT_EQ(done->removed, 1u);
  // By now the marker says version 2, so this file shows that a store already converted is still
  // searched for flat files.
  Hash later = put_flat(key_, "flat after the first run");
  auto again = reshard(root(), key_, nullptr, pelk::testing::fat_family_renames());
  ASSERT_TRUE(again.ok()) << again.error().text();
  EXPECT_EQ(again->renamed, 1u);

  EXPECT_EQ(cap.count("pelkos-core: this volume has no exclusive rename; the reshard checks for a sealed copy and "
                      "then renames, which a save landing in between can lose to (it then keeps the flat copy's "
                      "identical bytes)"),
            1u)
      << cap.text();
  for (const Hash& h : {fresh, twice, later}) {
    EXPECT_TRUE(fs::exists(s.sharded(h)));
    EXPECT_FALSE(fs::exists(s.flat(h)));
  }
  EXPECT_EQ(slurp(s.sharded(twice)), twice_bytes);
  EXPECT_EQ(slurp(root() + "/store"), marker(2, key_));
}

// A refusal must come before the first rename, whether the marker or the block files give the key
// away.
TEST_F(ReshardTest, KeysItCannotProveAreRefused) {
  struct Row {
    std::string name;
    // When empty, no store file is written at all, which is a different case from a marker naming
    // another key.
    std::string marker;
    // How many flat files are sealed under the other key. The 20 of the second row are more than
    // the 16 its message reports as sampled.
    int foreign;
    std::string why;
  } rows[] = {
      {"marker of another key", marker(1, key_of(9)), 0, "this store's marker names another drive key"},
      {"this key's marker over another key's files", marker(1, key_), 20,
       "16 of 16 sampled block file(s) do not open under this drive key and none did; nothing was renamed"},
      {"no marker over another key's files", "", 3,
       "this store has no marker and its block files do not open under this drive key"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one fixture, so the blocks and the marker of the row before must go first.
    fs::remove_all(root() + "/blocks");
    fs::create_directories(root() + "/blocks");
    fs::remove(root() + "/store");
    if (!r.marker.empty()) dir_.write("root/store", r.marker);
    for (int i = 0; i < r.foreign; ++i) put_flat(key_of(9), "foreign " + std::to_string(i));
    StderrCapture cap;
    auto done = reshard(root(), key_);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().text(),
              "refusing to rename or delete block files by name: " + r.why + ". Nothing was changed");
    // Counts regular files directly in blocks. The iterator does not go down into folders, so a
    // file moved into a shard would be missing from the total.
    size_t left = 0;
    for (const auto& e : fs::directory_iterator(root() + "/blocks")) left += e.is_regular_file();
    EXPECT_EQ(left, static_cast<size_t>(r.foreign));
  }
}

TEST_F(ReshardTest, PlaintextFlatFilesAreSaidAndConverted) {
  dir_.write("root/store", marker(1, key_));
  std::vector<Hash> hashes;
  for (int i = 0; i < 3; ++i) {
    std::string text = "old plaintext " + std::to_string(i);
    Hash h = cipher::block_hash(platform::as_bytes(text));
    // The contents are the text itself, so the file's name is the hash of the very bytes on disk,
    // which is not so for a sealed block.
    dir_.write("root/blocks/" + hex_of(h), text);
    hashes.push_back(h);
  }
  StderrCapture cap;
  auto done = reshard(root(), key_);
  ASSERT_TRUE(done.ok()) << done.error().text();
  EXPECT_EQ(done->renamed, 3u);
  EXPECT_EQ(cap.count("pelkos-core: the 3 flat block file(s) sampled are plaintext from before t:sec04, which prove "
                      "no key; they are renamed under the key this store's marker names"),
            1u);
  for (const Hash& h : hashes) EXPECT_TRUE(fs::exists(mac().sharded(h)));
}

// An exclusive holder (a remover) keeps the conversion from renaming until it lets go.
TEST_F(ReshardTest, ItWaitsForAnExclusiveHolder) {
  dir_.write("root/store", marker(1, key_));
  Hash h = put_flat(key_, "waiting");
  // The second argument asks for the exclusive turn, which shuts out the shared holds the
  // conversion renames under.
  auto holder = cache::in_turn(root(), true);
  ASSERT_TRUE(holder.ok());
  std::atomic<bool> finished{false};
  std::thread t([&] {
    auto done = reshard(root(), key_);
    EXPECT_TRUE(done.ok());
    finished = true;
  });
  // Long enough for an unblocked run to rename one file and finish. A slow machine can hide a
  // missing wait here but cannot make a correct run fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished.load());
  EXPECT_TRUE(fs::exists(mac().flat(h)));
  // The release must come before the join, or this thread would wait for the conversion while the
  // conversion waits for the lock.
  holder->release();
  t.join();
  EXPECT_TRUE(fs::exists(mac().sharded(h)));
}

// The boot scrub's retries: a failed move is tried again until it succeeds, until it is refused
// (no later try renames what this one would not), or until the attempts run out; the wait comes
// between tries, never after the last.
TEST(UntilDone, StopsAtSuccessAtARefusalOrWhenTheAttemptsRunOut) {
  using Outcome = Result<Resharded, cache::CacheError>;
  const Outcome ok = Resharded{3, 0};
  // An ordinary I/O failure, which is worth another try; the Names error below is the refusal that
  // ends the tries early.
  const Outcome io = Err(cache::CacheError(IoError{EIO, "read blocks"}));
  const Outcome refused = Err(cache::CacheError(cache::CacheError::Names{"another key"}));
  struct Case {
    const char* what;
    std::vector<Outcome> runs;  // the last one repeats
    size_t tries;
    size_t waits;
    bool succeeds;
  };
  const Case cases[] = {
      {"at once", {ok}, 1, 0, true},
      {"after two failures", {io, io, ok}, 3, 2, true},
      {"refused after a failure", {io, refused}, 2, 1, false},
      {"failing every time", {io}, 60, 59, false},
  };
  for (const Case& c : cases) {
    size_t tries = 0, waits = 0;
    // tries++ both counts the call and picks its result, and min stays on the last entry. With
    // {io, refused}, call 0 gets io and call 1 the refusal; with {io}, all 60 calls get entry 0,
    // with 59 waits between them.
    auto done = until_done(
        60, [&] { return c.runs[std::min(tries++, c.runs.size() - 1)]; },
        [&](const cache::CacheError&) { ++waits; });
    EXPECT_EQ(tries, c.tries) << c.what;
    EXPECT_EQ(waits, c.waits) << c.what;
    EXPECT_EQ(done.ok(), c.succeeds) << c.what;
  }
}

}  // namespace
}  // namespace pelk::stores

/*
 * Commits local files into throwaway drives and compares what the index says with what lies on
 * disk. Each test builds its bytes, writes them out, commits them with the cache's mutex held,
 * then reads back the block map, the block files and the resident count. The later tests run the
 * two commit ways side by side, or on a small mounted disk, where the drive's root must be set
 * before the cache opens. Block files are matched to map rows through the path their hash gives.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/install.h"
#include "daemon/core/cache/test_cache.h"
#include "daemon/core/sealing/chunk/cut.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::cache {
namespace {

using test::Drive;
using test::make_block;
using test::sql_int;

// Most significant byte first: 600 is 0x258 and becomes 00 00 02 58. The shift must be signed,
// since the loop ends when it falls to -8.
void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts its own four bytes and the four of the type, so a 100-byte body is
// written as 108. `type` must point at four characters or more.
Bytes box(const char* type, const Bytes& body) {
  Bytes b;
  put32(b, static_cast<uint32_t>(8 + body.size()));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A movie file: "ftyp", a "moov" whose version-0 "mvhd" has the timescale and duration, then
// `payload` bytes of media data.
Bytes movie(uint32_t timescale, uint32_t duration, uint32_t payload) {
  Bytes mvhd = {0, 0, 0, 0};  // version 0, no flags
  put32(mvhd, 0);             // created
  put32(mvhd, 0);             // modified
  put32(mvhd, timescale);
  put32(mvhd, duration);
  // The fields above fill 20 bytes; zeros pad the rest to the 100 bytes of a version-0 body.
  mvhd.resize(100, 0);
  Bytes out = box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0});
  Bytes moov = box("moov", box("mvhd", mvhd));
  out.insert(out.end(), moov.begin(), moov.end());
  Bytes media = box("mdat", make_block(3, payload).plain);
  out.insert(out.end(), media.begin(), media.end());
  return out;
}

// Random stretches around three maximum-length runs of zeros, which cut into repeated chunks.
Bytes with_repeats() {
  Bytes out = make_block(1, 700000).plain;
  // The chunk that runs in from the random bytes takes less than 1 MiB of the zeros, so over 2 MiB
  // are left for at least two equal chunks of 1 MiB.
  out.insert(out.end(), 3 * 1048576, 0);
  Bytes tail = make_block(2, 500000).plain;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::string write_file(const Drive& d, const std::string& name, const Bytes& bytes) {
  return d.dir.write(name, std::string(bytes.begin(), bytes.end()));
}

// Asks for the whole byte range. A failed or absent map is recorded as a test failure and comes
// back empty, so callers must check the size before they index into it.
std::vector<index::BlockRow> map_of(Cache& c, int64_t id) {
  auto m = c.index.read_map(id, 0, UINT64_MAX);
  EXPECT_TRUE(m.ok() && m->has_value());
  return m.ok() && m->has_value() ? (*m)->blocks : std::vector<index::BlockRow>{};
}

size_t block_files(const Drive& d) {
  size_t n = 0;
  // A folder adds 0 and a regular file 1, so the nested folders do not count.
  for (auto& e : std::filesystem::recursive_directory_iterator(d.dir.join("blocks"))) n += e.is_regular_file();
  return n;
}

TEST(CommitFileTo, InstallsTheFileWritingAndCountingEachDistinctBlockOnce) {
  Drive d;
  Cache& c = d.open();
  const Bytes bytes = with_repeats();
  const std::string path = write_file(d, "local.bin", bytes);
  std::lock_guard<std::mutex> hold(c.mu);
  auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "copy.bin"}}, path);
  ASSERT_TRUE(installed.ok()) << installed.error().text();

  auto map = map_of(c, installed->id);
  std::set<cipher::Hash> distinct;
  uint64_t distinct_bytes = 0, at = 0;
  for (const auto& r : map) {
    EXPECT_EQ(r.byte_offset, at);
    at += r.len;
    // `insert` reports true only for the first row with a hash, so a chunk that fills two rows
    // adds its length once, as one file on disk does.
    if (distinct.insert(r.hash).second) distinct_bytes += r.len;
    auto sealed = platform::read_file(c.stores.mac.sharded(r.hash));
    ASSERT_TRUE(sealed.ok());
    auto plain = cipher::Cipher(d.key).open(r.hash, platform::as_bytes(*sealed));
    ASSERT_TRUE(plain.ok());
    // Compares the opened block with the source at the row's own offset, which ties hash, offset
    // and content together.
    EXPECT_TRUE(std::equal(plain->begin(), plain->end(), bytes.begin() + static_cast<ptrdiff_t>(r.byte_offset)));
  }
  EXPECT_EQ(at, bytes.size());
  // Without a repeat, the counts below would also hold for a commit that wrote and counted every
  // row.
  ASSERT_LT(distinct.size(), map.size()) << "the fixture must repeat a chunk";
  EXPECT_EQ(block_files(d), distinct.size());
  EXPECT_EQ(c.resident, distinct_bytes);
  // The running count in memory must agree with the sum the index works out from its rows.
  EXPECT_EQ(c.resident, *c.index.resident_bytes());
  EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM pending"), 0);
  EXPECT_EQ(test::temporaries_in(d.dir.path()).empty(), true);
}

TEST(CommitFileTo, AFileOfManyHashingWindowsIsCutAndNamedAsOneSequentialCut) {
  Drive d;
  Cache& c = d.open();
  // About 90 chunks: more than one window of hashes, and more than one growth of the chunk list.
  const Bytes bytes = make_block(9, 23 << 20).plain;
  const std::string path = write_file(d, "large.bin", bytes);
  std::vector<chunk::Block> expected;
  // The reference answer: one plain pass over the bytes in memory, each cut starting where the
  // last one ended. The commit reads the same bytes from a file and must arrive at the same list.
  for (std::span<const uint8_t> rest(bytes); !rest.empty();) {
    auto block = rest.first(chunk::cut(rest).len);
    // `block` is a view into `bytes`, so the pointer difference is its offset in the file.
    expected.push_back(chunk::Block{cipher::block_hash(block), static_cast<uint64_t>(block.data() - bytes.data()),
                                    static_cast<uint32_t>(block.size())});
    rest = rest.subspan(block.size());
  }
  ASSERT_GT(expected.size(), 64u);

  std::lock_guard<std::mutex> hold(c.mu);
  auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "large.bin"}}, path);
  ASSERT_TRUE(installed.ok()) << installed.error().text();
  auto map = map_of(c, installed->id);
  // Must stop the test on a mismatch, since the loop indexes both lists by the same `i`.
  ASSERT_EQ(map.size(), expected.size());
  for (size_t i = 0; i < map.size(); ++i) {
    EXPECT_EQ(map[i].hash, expected[i].hash) << "block " << i;
    EXPECT_EQ(map[i].byte_offset, expected[i].offset) << "block " << i;
    EXPECT_EQ(map[i].len, expected[i].len) << "block " << i;
  }
}

// Commits the same bytes under two names and removes one block file in between, behind the index's
// back. The index still calls that block resident, so only a look at the disk can show that it has
// to be written again.
TEST(CommitFileTo, ABlockResidentWithItsFileIsPassedOverAndOneWhoseFileWentIsWrittenAgain) {
  Drive d;
  Cache& c = d.open();
  const Bytes bytes = make_block(5, 900000).plain;
  const std::string path = write_file(d, "local.bin", bytes);
  std::lock_guard<std::mutex> hold(c.mu);
  auto first = c.commit_file_to(index::Install{index::Install::Child{0, "one.bin"}}, path);
  ASSERT_TRUE(first.ok()) << first.error().text();
  auto map = map_of(c, first->id);
  // One block to lose and one to keep.
  ASSERT_GE(map.size(), 2u);
  const std::string lost = c.stores.mac.sharded(map[0].hash);
  const std::string kept = c.stores.mac.sharded(map[1].hash);
  ASSERT_EQ(::unlink(lost.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);
  // Taken after the unlink, which does not touch the count. The lost block is therefore still
  // counted, and writing it again must not add its length a second time.
  const uint64_t resident = c.resident;

  auto second = c.commit_file_to(index::Install{index::Install::Child{0, "two.bin"}}, path);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(::access(lost.c_str(), F_OK), 0) << "written again";
  struct stat after {};
  ASSERT_EQ(::stat(kept.c_str(), &after), 0);
  // A file moved into place over the old one would bring its own inode, so an equal number shows
  // that the file was left alone.
  EXPECT_EQ(after.st_ino, before.st_ino) << "a block with its file is not written again";
  EXPECT_EQ(c.resident, resident) << "nothing new became resident";
}

TEST(CommitFileTo, RecordsTheMoviesPlayingTime) {
  Drive d;
  Cache& c = d.open();
  const std::string path = write_file(d, "clip.mov", movie(600, 72000, 300000));
  std::lock_guard<std::mutex> hold(c.mu);
  auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "clip.mov"}}, path);
  ASSERT_TRUE(installed.ok()) << installed.error().text();
  auto seconds = c.index.movie_seconds(installed->id);
  ASSERT_TRUE(seconds.ok());
  ASSERT_TRUE(seconds->has_value());
  // 72000 units at 600 a second are 120 seconds.
  EXPECT_DOUBLE_EQ(**seconds, 120.0);
}

TEST(CommitFileTo, AFileThatCannotBeReadIsAnIoErrorAndInstallsNothing) {
  Drive d;
  Cache& c = d.open();
  std::lock_guard<std::mutex> hold(c.mu);
  auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "x"}}, d.dir.join("missing"));
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().as<CacheError::Io>(), nullptr) << installed.error().text();
  // Id 0 is the parent that the installs name, so it is left out of the count.
  EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM files WHERE id != 0"), 0);
}


// Every block file under a drive's "blocks" folder, by its path there, with its bytes.
std::map<std::string, std::string> block_file_bytes(const Drive& d) {
  std::map<std::string, std::string> out;
  const std::string top = d.dir.join("blocks");
  for (auto& e : std::filesystem::recursive_directory_iterator(top)) {
    if (!e.is_regular_file()) continue;
    auto bytes = platform::read_file(e.path().string());
    EXPECT_TRUE(bytes.ok()) << e.path();
    // The key drops the drive's own folder, so maps taken from two drives can be compared
    // directly.
    out[e.path().string().substr(top.size())] = bytes.ok() ? *bytes : std::string();
  }
  return out;
}

// Writing while cutting and the exact order install the same map and leave the same block files,
// for files that repeat chunks within one window of cuts and across windows, that share blocks
// with a file committed before, and that are empty.
TEST(CommitFileBy, WritingWhileCuttingInstallsWhatTheExactOrderInstalls) {
  const Bytes half = make_block(21, 18 << 20).plain;
  // 36 MiB in all, with the copy starting 18 MiB in, so a repeated chunk is met long after its
  // first appearance was handled.
  Bytes twice = half;
  twice.insert(twice.end(), half.begin(), half.end());
  const Bytes earlier = make_block(22, 6 << 20).plain;
  Bytes sharing = make_block(23, 3 << 20).plain;
  // The shared bytes sit 3 MiB further in than in the earlier file, so blocks have to be
  // recognised by hash and not by offset.
  sharing.insert(sharing.end(), earlier.begin(), earlier.end());
  struct Case {
    const char* what;
    std::optional<Bytes> before;  // committed first, the same way
    Bytes bytes;
    bool repeats;  // the file must repeat a chunk
  };
  const std::vector<Case> cases = {
      {"repeats within one window", std::nullopt, with_repeats(), true},
      {"its second half repeats its first, windows apart", std::nullopt, twice, true},
      {"shares blocks with a file committed before", earlier, sharing, false},
      {"empty", std::nullopt, Bytes{}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Plain values copied out of a commit, because the drive they describe is gone once the lambda
    // returns.
    struct Outcome {
      std::vector<index::BlockRow> map;
      std::map<std::string, std::string> files;
      uint64_t resident = 0;
      std::map<std::string, ino_t> earlier_inodes;
      std::map<std::string, ino_t> earlier_inodes_after;
    };
    auto commit = [&](CommitWay way) {
      Outcome out;
      // A new drive for each way. On a shared one the second commit would find the first one's
      // blocks and write nothing.
      Drive d;
      Cache& c = d.open();
      std::lock_guard<std::mutex> hold(c.mu);
      if (k.before) {
        auto first = commit_file_by(c, index::Install{index::Install::Child{0, "before.bin"}},
                                    write_file(d, "before.bin", *k.before), way);
        EXPECT_TRUE(first.ok()) << first.error().text();
        // The lambda returns a value, so the ASSERT macros, which return nothing, cannot be used;
        // failures leave by hand with what was gathered so far.
        if (!first) return out;
        for (const auto& r : map_of(c, first->id)) {
          struct stat st {};
          EXPECT_EQ(::stat(c.stores.mac.sharded(r.hash).c_str(), &st), 0);
          // Keyed by full path, so a block that occurs twice in the map is held once. These paths
          // belong to one drive and are compared only with later readings from the same drive.
          out.earlier_inodes[c.stores.mac.sharded(r.hash)] = st.st_ino;
        }
      }
      auto installed =
          commit_file_by(c, index::Install{index::Install::Child{0, "file.bin"}}, write_file(d, "file.bin", k.bytes), way);
      EXPECT_TRUE(installed.ok()) << installed.error().text();
      if (!installed) return out;
      out.map = map_of(c, installed->id);
      out.files = block_file_bytes(d);
      out.resident = c.resident;
      EXPECT_EQ(c.resident, *c.index.resident_bytes());
      EXPECT_TRUE(test::temporaries_in(d.dir.path()).empty());
      for (const auto& [path, ino] : out.earlier_inodes) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        out.earlier_inodes_after[path] = st.st_ino;
      }
      return out;
    };
    const Outcome exact = commit(CommitWay::exact);
    const Outcome fast = commit(CommitWay::bound_first);

    // Guards the indexing below, as both maps are read with one `i`.
    ASSERT_EQ(fast.map.size(), exact.map.size());
    std::set<cipher::Hash> distinct;
    uint64_t at = 0;
    for (size_t i = 0; i < fast.map.size(); ++i) {
      EXPECT_EQ(fast.map[i].hash, exact.map[i].hash) << "block " << i;
      EXPECT_EQ(fast.map[i].byte_offset, exact.map[i].byte_offset) << "block " << i;
      EXPECT_EQ(fast.map[i].len, exact.map[i].len) << "block " << i;
      // Equal maps could still share a gap, so the offsets are also checked to run on from 0
      // without holes up to the file's size.
      EXPECT_EQ(fast.map[i].byte_offset, at);
      at += fast.map[i].len;
      distinct.insert(fast.map[i].hash);
    }
    EXPECT_EQ(at, k.bytes.size());
    if (k.repeats) {
      EXPECT_LT(distinct.size(), fast.map.size()) << "the fixture must repeat a chunk";
    }
    // Compares sealed bytes, so it also relies on both drives using one key and on sealing giving
    // the same output for the same block.
    EXPECT_EQ(fast.files, exact.files) << "the same block files with the same bytes";
    EXPECT_EQ(fast.resident, exact.resident);
    // With nothing committed before, both maps are empty and this holds trivially; the sharing
    // case is the one that tests it.
    EXPECT_EQ(fast.earlier_inodes_after, fast.earlier_inodes) << "blocks kept before are not written again";
    if (k.bytes.empty()) {
      EXPECT_TRUE(fast.map.empty());
      EXPECT_TRUE(fast.files.empty());
    }
  }
}

// On a small disk, a file whose bound does not fit but whose distinct blocks do still commits
// (through the exact order), saying nothing and moving no pressure state; one whose blocks do not
// fit either is refused before anything is written.
TEST(CommitFileBy, ABoundThatDoesNotFitFallsBackToTheExactCount) {
  constexpr uint64_t kMiB = 1048576;
  struct Case {
    const char* what;
    Bytes bytes;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"40 MiB of zeros: one distinct block", Bytes(40 * kMiB, 0), true},
      {"40 MiB of distinct blocks", make_block(31, 40 * kMiB).plain, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The source lies outside the small disk, since its 40 MiB would not fit there and would
    // distort the free space.
    testing::TempDir source("pelk-commit-source");
    const std::string path = source.write("local.bin", std::string(k.bytes.begin(), k.bytes.end()));
    Drive d;
    auto disk = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, d.dir.path(), "small",
                                                 32 * kMiB);
    d.root = disk.path();
    Cache& c = d.open();
    // Of the 32 MiB disk at most 24 MiB may be used, which is too little for 40 MiB of distinct
    // blocks but ample for one block of 1 MiB.
    c.stores.mac.floor = 8 * kMiB;
    // An unknown free space becomes the largest value and fails the check, so the test cannot go
    // on without knowing that the bound is too big.
    ASSERT_LT(c.volume_free().value_or(UINT64_MAX) - 8 * kMiB, commit_bound(k.bytes.size()))
        << "the bound must not fit";
    {
      pelk::testing::StderrCapture cap;
      std::lock_guard<std::mutex> hold(c.mu);
      auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "local.bin"}}, path);
      const std::string said = cap.text();
      if (k.fits) {
        ASSERT_TRUE(installed.ok()) << installed.error().text();
        auto map = map_of(c, installed->id);
        // Forty rows of 1 MiB all name the same block, so the map covers 40 MiB while only 1 MiB
        // is resident.
        EXPECT_EQ(map.size(), 40u);
        EXPECT_EQ(c.resident, kMiB);
        EXPECT_EQ(c.pressure, 0u);
        EXPECT_EQ(c.pressure_changes, 0u);
        EXPECT_EQ(said, "");
      } else {
        ASSERT_FALSE(installed.ok());
        EXPECT_NE(installed.error().as<CacheError::DiskFull>(), nullptr) << installed.error().text();
        // Unlike the fallback that succeeds, a real refusal does move the pressure state.
        EXPECT_EQ(c.pressure, 2u);
        EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM files WHERE id != 0"), 0);
      }
    }
    size_t blocks = 0;
    // The disk is mounted as "small" inside the drive's folder, so the cache's own folders are
    // found below it.
    for (auto& e : std::filesystem::recursive_directory_iterator(d.dir.join("small/blocks"))) {
      blocks += e.is_regular_file();
    }
    EXPECT_EQ(blocks, k.fits ? 1u : 0u);
    EXPECT_TRUE(std::filesystem::is_empty(d.dir.join("small/tmp")));
    d.cache.reset();  // the cache's files are closed before the disk is unmounted
  }
}


// A write that fails part-way through a commit that writes while it cuts (the disk fills up
// under a ledger that read it as roomy) removes every temporary file written, places no block and
// installs nothing.
TEST(CommitFileBy, AWriteThatFailsWhileCuttingLeavesNoFileBehind) {
  constexpr uint64_t kMiB = 1048576;
  testing::TempDir source("pelk-commit-source");
  // 48 MiB of distinct blocks against a 28 MiB disk, so the writes must run out of room part-way.
  const Bytes bytes = make_block(32, 48 * kMiB).plain;
  const std::string path = source.write("local.bin", std::string(bytes.begin(), bytes.end()));
  Drive d;
  auto disk =
      pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, d.dir.path(), "small", 28 * kMiB);
  d.root = disk.path();
  Cache& c = d.open();
  c.stores.mac.floor = 0;
  // The ledger is told of 1 TiB free whatever the path. The commit therefore passes the check made
  // in advance, and the shortage first shows up in a write.
  c.stores.mac.space = std::make_shared<Space>([](const std::string&) { return std::optional<uint64_t>(1ull << 40); });
  {
    std::lock_guard<std::mutex> hold(c.mu);
    auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "local.bin"}}, path);
    ASSERT_FALSE(installed.ok());
    // Io marks a write that failed; a refusal made in advance would be DiskFull, and would mean
    // this test never reached the writing.
    EXPECT_NE(installed.error().as<CacheError::Io>(), nullptr) << installed.error().text();
    EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM files WHERE id != 0"), 0);
    // A reservation that outlived the failed commit would keep reducing the room offered to later
    // ones.
    EXPECT_EQ(c.stores.mac.space->reserved(), 0u) << "the bound was given back";
  }
  size_t blocks = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(d.dir.join("small/blocks"))) blocks += e.is_regular_file();
  EXPECT_EQ(blocks, 0u);
  EXPECT_TRUE(std::filesystem::is_empty(d.dir.join("small/tmp")));
  d.cache.reset();  // the cache's files are closed before the disk is unmounted
}

}  // namespace
}  // namespace pelk::cache

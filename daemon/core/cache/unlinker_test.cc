/*
 * Runs Unlinks and Unlinker against a real index file and real block files in a temporary folder,
 * then compares what is left on disk with what the index said. A Drive writes each block twice
 * over, as an index row and as a file, so a test can make the two disagree. Failures are provoked
 * by putting folders where a file is expected, and the messages they cause are read back from
 * captured stderr. The Unlinker test looks at the disk after the unlinker is destroyed, because
 * its destructor is what waits for batches still queued.
 */
#include "daemon/core/cache/unlinker.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/stores/stores.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::cache {
namespace {

using Hash = std::array<uint8_t, 32>;

// The number goes big-endian into the last four bytes, so different n give different hashes: 258
// ends in 00 00 01 02.
Hash nth(uint32_t n) {
  Hash h{};
  h[0] = 0xA5;
  h[28] = static_cast<uint8_t>(n >> 24);
  h[29] = static_cast<uint8_t>(n >> 16);
  h[30] = static_cast<uint8_t>(n >> 8);
  h[31] = static_cast<uint8_t>(n);
  return h;
}

// An SQL blob literal to paste into a statement; nth(1) gives x'A5, then 60 zeros, then 01'.
std::string blob(const Hash& h) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "x'";
  for (uint8_t b : h) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s + "'";
}

// lstat also finds a folder or a dangling link under the name. A failed call of whatever cause
// reads as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A drive root with its stores and index, and block files written in this Mac's store; resident
// says which of them the index calls resident.
struct Drive {
  // Members are initialised in this order and later ones use earlier ones: open_stores needs the
  // folder and fills the key, so both must stand before stores.
  testing::TempDir dir{"pelk-unlink"};
  cipher::Key key{};
  stores::Stores stores = open_stores();
  index::Index index = open_index(dir.path());

  stores::Stores open_stores() {
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(7 + i);
    auto s = stores::Stores::open(dir.path(), key);
    EXPECT_TRUE(s.ok()) << (s ? "" : s.error().text);
    return std::move(s).value();
  }
  static index::Index open_index(const std::string& root) {
    auto i = index::Index::open(platform::join(root, "index.sqlite"));
    EXPECT_TRUE(i.ok()) << (i ? "" : i.error().display());
    return std::move(i).value();
  }

  // A failed ASSERT here leaves this helper but not the calling test, which goes on with the block
  // half made.
  void block(uint32_t n, uint32_t len, bool resident) {
    auto r = index.conn().exec("INSERT INTO objects (hash, len, resident, last_used) VALUES (" + blob(nth(n)) + ", " +
                               std::to_string(len) + ", " + (resident ? "1" : "0") + ", 1)");
    ASSERT_TRUE(r.ok()) << r.error().message;
    std::string tmp = stores.mac.tmp(nth(n));
    auto fd = stores.mac.open_tmp(tmp);
    ASSERT_TRUE(fd.ok());
    ASSERT_TRUE(platform::write_all(fd->get(), std::string(len, 'b'), tmp).ok());
    ASSERT_TRUE(stores.mac.place(tmp, nth(n), false).ok());
  }
  bool has_file(uint32_t n) const { return exists(stores.mac.sharded(nth(n))); }

  // The batch is made from the numbers alone, so it may name blocks that are resident or have no
  // file; run_counting has to sort those out.
  Unlinks unlinks(uint32_t first, uint32_t count, uint32_t len) const {
    Unlinks u{dir.path(), stores, {}, {}};
    for (uint32_t n = first; n < first + count; ++n) {
      u.hashes.push_back(nth(n));
      u.sizes.push_back(len);
    }
    return u;
  }
};

// Blocks evicted by the index lose their files; those resident again and those without a file are
// not counted, across runs of the lock.
TEST(Unlinks, RemovesOnlyFilesOfBlocksStillNotResident) {
  Drive d;
  // 130 blocks make three runs, of 64, 64 and 2.
  const uint32_t total = 2 * kUnlinkRun + 2;
  for (uint32_t n = 0; n < total; ++n) {
    if (n == 5) continue;  // evicted, but its file is already gone
    d.block(n, 10, n % 3 == 0);
  }
  ASSERT_TRUE(d.index.conn().exec("INSERT INTO objects (hash, len, resident, last_used) VALUES (" + blob(nth(5)) +
                                  ", 10, 0, 1)").ok());
  std::atomic<uint64_t> bytes{0};
  uint64_t removed = d.unlinks(0, total, 10).run_counting(d.index, &bytes);

  // Of 130 blocks, 44 are multiples of 3 and stay. Number 5 had no file to remove, which leaves 85
  // files and 850 bytes.
  uint64_t expected = 0;
  for (uint32_t n = 0; n < total; ++n) {
    bool kept = n % 3 == 0;
    if (n != 5) {
      EXPECT_EQ(d.has_file(n), kept) << n;
    }
    if (!kept && n != 5) ++expected;
  }
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(bytes.load(), expected * 10);
}

TEST(Unlinks, FailuresLeaveTheRestForTheScrubAndSaySo) {
  struct Case {
    const char* what;
    bool lock_unopenable;
    // Zero means that no block is blocked.
    uint32_t blocked;  // a block whose name is a folder with something in it: its removal fails
    uint64_t removed;  // files that went, the failing run's before its failure included
    const char* said;
  };
  const Case cases[] = {
      {"the lock would not open", true, 0, 0,
       "pelkos-core: cache: 130 evicted block file(s) were not removed, the block folder's lock would not open ("},
      {"a removal failed in the second run", false, kUnlinkRun + 3, kUnlinkRun + 3,
       "pelkos-core: cache: up to 66 evicted block file(s) were not removed (cache io: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive d;
    for (uint32_t n = 0; n < 130; ++n) {
      if (n == c.blocked && n != 0) {
        ASSERT_TRUE(d.index.conn().exec("INSERT INTO objects (hash, len, resident, last_used) VALUES (" +
                                        blob(nth(n)) + ", 10, 0, 1)").ok());
        std::string path = d.stores.mac.sharded(nth(n));
        // The enclosing folder may exist already from an earlier block, so EEXIST is accepted.
        ASSERT_EQ(::mkdir(platform::folder_of(path).c_str(), 0700) == 0 || errno == EEXIST, true);
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_TRUE(platform::replace_file(path + "/inside", "x").ok());
        continue;
      }
      d.block(n, 10, false);
    }
    if (c.lock_unopenable) {
      // A folder under the lock's name cannot be opened as a lock file, so the batch fails before
      // its first run.
      ASSERT_EQ(::mkdir(d.dir.join("blocks.lock").c_str(), 0700), 0);
    }
    testing::StderrCapture err;
    uint64_t removed = d.unlinks(0, 130, 10).run_counting(d.index, nullptr);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(err.count(c.said), 1u) << err.text();
    EXPECT_EQ(err.count("the start-up scrub removes them"), 1u);
    // Nothing past the failure was touched.
    EXPECT_TRUE(d.has_file(129));
  }
}

// Batches handed to the thread are all run before the unlinker is gone; without a second index
// connection the caller's thread does the work, and says why.
TEST(Unlinker, EveryHandedBatchIsRunBeforeItGoes) {
  struct Case {
    const char* what;
    bool with_thread;
    bool index_unopenable;
    bool threaded;
  };
  const Case cases[] = {
      {"on its thread", true, false, true},
      {"on the caller's thread", false, false, false},
      {"a second connection would not open", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive d;
    for (uint32_t n = 0; n < 200; ++n) d.block(n, 3, false);
    testing::TempDir elsewhere{"pelk-unlink-index"};
    // The folder blocks just the unlinker's own connection. The caller's connection, d.index, is
    // open on another root and can still do the work.
    if (c.index_unopenable) {
      ASSERT_EQ(::mkdir(elsewhere.join("index.sqlite").c_str(), 0700), 0);
    }
    std::string index_root = c.index_unopenable ? elsewhere.path() : d.dir.path();
    auto counter = std::make_shared<std::atomic<uint64_t>>(0);
    testing::StderrCapture err;
    {
      // The inner scope ends the unlinker before the files are checked; with a thread, batches may
      // still be queued until then.
      Unlinker u(index_root, c.with_thread, counter);
      EXPECT_EQ(u.threaded(), c.threaded);
      for (uint32_t first = 0; first < 200; first += 50) u.hand(d.unlinks(first, 50, 3), d.index);
    }
    for (uint32_t n = 0; n < 200; ++n) EXPECT_FALSE(d.has_file(n)) << n;
    EXPECT_EQ(counter->load(), 600u);
    EXPECT_EQ(err.count("a second index connection would not open ("), c.index_unopenable ? 1u : 0u);
  }
}

}  // namespace
}  // namespace pelk::cache

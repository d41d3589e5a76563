// A commit killed while it writes its block files, at each step of the batch's order (bytes
// written while the file is still cut, bytes forced, names moved into place, names settled): at the next start the index names
// no block whose file is missing or does not open, the start-up scrub clears what the dead commit
// left, and the same file commits afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/scrub.h"
#include "daemon/core/cache/stage_test_drive.h"
#include "daemon/core/cache/test_cache.h"
#include "daemon/core/sealing/chunk/chunker.h"
#include "testing/crash.h"

namespace pelk::cache {
namespace {

using test::Drive;
using test::make_block;

std::string write_file(const Drive& d, const std::string& name, const Bytes& bytes) {
  return d.dir.write(name, std::string(bytes.begin(), bytes.end()));
}

// The distinct block hashes of a file, as a commit cuts it.
std::set<Hash> blocks_of(const std::string& path) {
  std::set<Hash> out;
  auto fd = platform::open_file(path, O_RDONLY);
  EXPECT_TRUE(fd.ok());
  if (!fd) return out;
  auto cuts = chunk::cuts_at(fd->get(), 0, std::filesystem::file_size(path));
  while (auto next = cuts.next()) {
    EXPECT_TRUE(next->ok());
    if (!next->ok()) break;
    out.insert(cipher::block_hash(next->value().bytes));
  }
  return out;
}

std::vector<std::string> files_under(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out.push_back(e.path().string());
  }
  return out;
}

// Whether a file's bytes are the whole sealed block of one of `hashes`.
bool opens_as_one_of(const cipher::Cipher& c, const std::string& path, const std::set<Hash>& hashes) {
  auto sealed = platform::read_file(path);
  if (!sealed) return false;
  for (const Hash& h : hashes) {
    if (c.open(h, platform::as_bytes(*sealed)).ok()) return true;
  }
  return false;
}

// The blocks of every file in the index that the index has resident.
std::set<Hash> referenced_resident(Cache& c) {
  std::set<Hash> out;
  auto rows = c.index.conn().prepare(
      "SELECT DISTINCT b.hash FROM blocks b JOIN objects o ON o.hash = b.hash WHERE o.resident = 1");
  EXPECT_TRUE(rows.ok());
  if (!rows) return out;
  while (true) {
    auto step = rows->step();
    EXPECT_TRUE(step.ok());
    if (!step || !*step) break;
    auto h = rows->hash(0);
    EXPECT_TRUE(h.ok());
    if (h) out.insert(*h);
  }
  return out;
}

// Every block the index has resident for a file has its file, whole, under the drive key.
void expect_referenced_blocks_open(Cache& c, const cipher::Key& key, const std::string& when) {
  const cipher::Cipher cipher(key);
  const std::set<Hash> referenced = referenced_resident(c);
  EXPECT_FALSE(referenced.empty()) << when;
  for (const Hash& h : referenced) {
    auto sealed = platform::read_file(c.stores.mac.sharded(h));
    ASSERT_TRUE(sealed.ok()) << when << ": block " << platform::to_hex(h) << " is referenced but has no file";
    EXPECT_TRUE(cipher.open(h, platform::as_bytes(*sealed)).ok())
        << when << ": block " << platform::to_hex(h) << " is referenced but does not open";
  }
}

int64_t files_named(Cache& c, const std::string& name) {
  return test::sql_int(c.index, "SELECT count(*) FROM files WHERE name = '" + name + "'");
}

TEST(CommitFileToCrash, AKilledCommitLeavesNothingReferencedMissingOrTornAndTheScrubClearsWhatItLeft) {
  struct Row {
    const char* what;
    std::optional<testing::FaultArm> arm;
    uint32_t file_bytes = 3 << 20;
  };
  const std::vector<Row> rows = {
      {"killed after the bytes were forced, before any move into place", testing::FaultArm{"write_blocks.forced"}},
      {"killed after the second block was moved into place", testing::FaultArm{"write_blocks.placed", 2}},
      {"killed after every move, before the names were settled", testing::FaultArm{"write_blocks.renamed"}},
      // About 190 chunks: the first window's files are written while later windows are still cut.
      {"killed once the first window's files were written, while the file was still being cut",
       testing::FaultArm{"commit_file_to.window_written"}, 48 << 20},
      {"not killed", std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Drive d;
    // A file committed before, so the index is not empty and its blocks must come through intact.
    {
      Cache& c = d.open();
      const std::string kept = write_file(d, "kept.bin", make_block(12, 1 << 20).plain);
      std::lock_guard<std::mutex> hold(c.mu);
      auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "kept.bin"}}, kept);
      ASSERT_TRUE(installed.ok()) << installed.error().text();
    }
    d.cache.reset();
    const std::string path = write_file(d, "new.bin", make_block(11, r.file_bytes).plain);
    const std::set<Hash> fresh = blocks_of(path);
    ASSERT_GT(fresh.size(), 8u) << "the file must be written by more than one group of writers";

    auto commit = [&] {
      auto c = Cache::open(d.root, 1ull << 40, d.key);
      if (!c) ::_exit(2);
      std::lock_guard<std::mutex> hold((*c)->mu);
      (*c)->stores.mac.floor = 0;  // as the drive fixture: the test disk need not keep a Mac's free space
      if (!(*c)->commit_file_to(index::Install{index::Install::Child{0, "new.bin"}}, path)) ::_exit(3);
    };
    const testing::ChildEnd end = testing::run_child(commit, r.arm);
    if (r.arm) {
      ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
    } else {
      ASSERT_TRUE(end.completed()) << end.describe();
    }

    const cipher::Cipher cipher(d.key);
    const std::vector<std::string> left = test::temporaries_in(d.dir.path());
    if (r.arm && r.arm->point == "write_blocks.forced") {
      // Nothing was moved before every block's bytes were whole in its temporary file.
      EXPECT_EQ(left.size(), fresh.size());
      for (const std::string& tmp : left) EXPECT_TRUE(opens_as_one_of(cipher, tmp, fresh)) << tmp;
      auto probe = Cache::open(d.root, 1ull << 40, d.key);
      ASSERT_TRUE(probe.ok());
      for (const Hash& h : fresh) EXPECT_FALSE((*probe)->stores.mac.holds(h)) << platform::to_hex(h);
    }
    if (r.arm && r.arm->point == "commit_file_to.window_written") {
      // Some blocks were written, none moved into place: the rest of the file was still to come.
      EXPECT_GT(left.size(), 0u);
      EXPECT_LT(left.size(), fresh.size());
      for (const std::string& tmp : left) EXPECT_TRUE(opens_as_one_of(cipher, tmp, fresh)) << tmp;
      auto probe = Cache::open(d.root, 1ull << 40, d.key);
      ASSERT_TRUE(probe.ok());
      for (const Hash& h : fresh) EXPECT_FALSE((*probe)->stores.mac.holds(h)) << platform::to_hex(h);
    }

    // The next start: what the index names is all there.
    {
      Cache& c = d.open();
      EXPECT_EQ(files_named(c, "new.bin"), r.arm ? 0 : 1);
      expect_referenced_blocks_open(c, d.key, "after the commit ended");
      d.cache.reset();
    }
    {
      auto idx = index::Index::open(d.dir.join("index.sqlite"));
      ASSERT_TRUE(idx.ok());
      auto scrubbed = scrub_before(d.root, d.key, *idx, test::wall_now());
      ASSERT_TRUE(scrubbed.ok()) << scrubbed.error().text();
      EXPECT_EQ(scrubbed->partial, left.size());
      EXPECT_EQ(scrubbed->foreign, 0u);
    }
    {
      Cache& c = d.open();
      EXPECT_TRUE(test::temporaries_in(d.dir.path()).empty());
      std::set<std::string> expected;
      for (const Hash& h : referenced_resident(c)) expected.insert(c.stores.mac.sharded(h));
      const std::vector<std::string> placed = files_under(d.dir.join("blocks"));
      EXPECT_EQ(std::set<std::string>(placed.begin(), placed.end()), expected)
          << "after the scrub only the blocks the index has resident keep files";
      expect_referenced_blocks_open(c, d.key, "after the scrub");

      // And the drive takes the same save again.
      std::lock_guard<std::mutex> hold(c.mu);
      auto again = c.commit_file_to(index::Install{index::Install::Child{0, "again.bin"}}, path);
      ASSERT_TRUE(again.ok()) << again.error().text();
      expect_referenced_blocks_open(c, d.key, "after committing again");
    }
  }
}

}  // namespace
}  // namespace pelk::cache

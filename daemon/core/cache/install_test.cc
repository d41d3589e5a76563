#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/test_cache.h"
#include "daemon/core/chunk/cut.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::Drive;
using test::make_block;
using test::sql_int;

void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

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
  out.insert(out.end(), 3 * 1048576, 0);
  Bytes tail = make_block(2, 500000).plain;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::string write_file(const Drive& d, const std::string& name, const Bytes& bytes) {
  return d.dir.write(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<index::BlockRow> map_of(Cache& c, int64_t id) {
  auto m = c.index.read_map(id, 0, UINT64_MAX);
  EXPECT_TRUE(m.ok() && m->has_value());
  return m.ok() && m->has_value() ? (*m)->blocks : std::vector<index::BlockRow>{};
}

size_t block_files(const Drive& d) {
  size_t n = 0;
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
    if (distinct.insert(r.hash).second) distinct_bytes += r.len;
    auto sealed = platform::read_file(c.stores.mac.sharded(r.hash));
    ASSERT_TRUE(sealed.ok());
    auto plain = cipher::Cipher(d.key).open(r.hash, platform::as_bytes(*sealed));
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(std::equal(plain->begin(), plain->end(), bytes.begin() + static_cast<ptrdiff_t>(r.byte_offset)));
  }
  EXPECT_EQ(at, bytes.size());
  ASSERT_LT(distinct.size(), map.size()) << "the fixture must repeat a chunk";
  EXPECT_EQ(block_files(d), distinct.size());
  EXPECT_EQ(c.resident, distinct_bytes);
  EXPECT_EQ(c.resident, *c.index.resident_bytes());
  EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM pending"), 0);
  EXPECT_EQ(std::filesystem::is_empty(d.dir.join("tmp")), true);
}

TEST(CommitFileTo, AFileOfManyHashingWindowsIsCutAndNamedAsOneSequentialCut) {
  Drive d;
  Cache& c = d.open();
  // About 90 chunks: more than one window of hashes, and more than one growth of the chunk list.
  const Bytes bytes = make_block(9, 23 << 20).plain;
  const std::string path = write_file(d, "large.bin", bytes);
  std::vector<chunk::Block> expected;
  for (std::span<const uint8_t> rest(bytes); !rest.empty();) {
    auto block = rest.first(chunk::cut(rest).len);
    expected.push_back(chunk::Block{cipher::block_hash(block), static_cast<uint64_t>(block.data() - bytes.data()),
                                    static_cast<uint32_t>(block.size())});
    rest = rest.subspan(block.size());
  }
  ASSERT_GT(expected.size(), 64u);

  std::lock_guard<std::mutex> hold(c.mu);
  auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "large.bin"}}, path);
  ASSERT_TRUE(installed.ok()) << installed.error().text();
  auto map = map_of(c, installed->id);
  ASSERT_EQ(map.size(), expected.size());
  for (size_t i = 0; i < map.size(); ++i) {
    EXPECT_EQ(map[i].hash, expected[i].hash) << "block " << i;
    EXPECT_EQ(map[i].byte_offset, expected[i].offset) << "block " << i;
    EXPECT_EQ(map[i].len, expected[i].len) << "block " << i;
  }
}

TEST(CommitFileTo, ABlockResidentWithItsFileIsPassedOverAndOneWhoseFileWentIsWrittenAgain) {
  Drive d;
  Cache& c = d.open();
  const Bytes bytes = make_block(5, 900000).plain;
  const std::string path = write_file(d, "local.bin", bytes);
  std::lock_guard<std::mutex> hold(c.mu);
  auto first = c.commit_file_to(index::Install{index::Install::Child{0, "one.bin"}}, path);
  ASSERT_TRUE(first.ok()) << first.error().text();
  auto map = map_of(c, first->id);
  ASSERT_GE(map.size(), 2u);
  const std::string lost = c.stores.mac.sharded(map[0].hash);
  const std::string kept = c.stores.mac.sharded(map[1].hash);
  ASSERT_EQ(::unlink(lost.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);
  const uint64_t resident = c.resident;

  auto second = c.commit_file_to(index::Install{index::Install::Child{0, "two.bin"}}, path);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(::access(lost.c_str(), F_OK), 0) << "written again";
  struct stat after {};
  ASSERT_EQ(::stat(kept.c_str(), &after), 0);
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
  EXPECT_DOUBLE_EQ(**seconds, 120.0);
}

TEST(CommitFileTo, AFileThatCannotBeReadIsAnIoErrorAndInstallsNothing) {
  Drive d;
  Cache& c = d.open();
  std::lock_guard<std::mutex> hold(c.mu);
  auto installed = c.commit_file_to(index::Install{index::Install::Child{0, "x"}}, d.dir.join("missing"));
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().as<CacheError::Io>(), nullptr) << installed.error().text();
  EXPECT_EQ(sql_int(c.index, "SELECT count(*) FROM files WHERE id != 0"), 0);
}

}  // namespace
}  // namespace pelk::cache

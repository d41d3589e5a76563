// Reading files and the open check through the dispatcher, on drives opened as the daemon opens
// them: request bodies, ranges and the frame cap, readers held to a content version, a store
// that stopped answering, and cold opens while the store cannot be reached.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/key.h"
#include "daemon/service/read/files/read_file.h"
#include "daemon/service/serve/wire/reply.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/moto.h"
#include "daemon/service/testing/served_drive.h"
#include "testing/thread_refusal.h"
#include "tools/fault-store/fault_store.h"

namespace pelk::service {
namespace {

using testing::bytes_of;
using testing::u64s;
using Bytes = std::vector<uint8_t>;

// Serves assertion messages, where the result may be either kind: the error is read only when
// there is one.
std::string text_of(const wire::OpResult& r) { return r.ok() ? "(success)" : wire::text_of(r.error()); }

// Appends bytes of 0xEE, a filler that would change the outcome if the decoder took them for part
// of the request.
Bytes with_tail(Bytes body, size_t extra) {
  body.resize(body.size() + extra, 0xEE);
  return body;
}

// Each case is one request and its exact outcome, either bytes or words. The same item serves most
// of them, so the cases differ in range and body length rather than in content.
TEST(ReadFiles, RangesAreClippedToTheFileAndBodiesAreDecodedByTheirLength) {
  testing::ServedDrive served;
  const std::string content = testing::varied(1 << 20, 1);
  const auto id = static_cast<uint64_t>(served.commit("notes", content));
  const uint64_t version = served.version(static_cast<int64_t>(id));
  const auto folder = static_cast<uint64_t>(served.folder("docs"));
  const auto empty = static_cast<uint64_t>(served.commit("empty", ""));

  struct Case {
    std::string what;
    uint8_t op;
    Bytes body;
    std::optional<Bytes> bytes;  // none: the failure's words
    std::string words;
  };
  // The edge cases are counted back from this: an offset of size - 5 with length 100 leaves 5
  // bytes, and size - 7 with UINT64_MAX would wrap if added plainly, yet must give the last 7.
  const uint64_t size = content.size();
  const std::vector<Case> cases = {
      {"24 bytes read unpinned", 4, u64s({id, 10, 100}), bytes_of(content, 10, 100), ""},
      {"32 bytes read pinned to the version", 4, u64s({id, 10, 100, version}), bytes_of(content, 10, 100), ""},
      {"bytes after the version are not read", 4, with_tail(u64s({id, 10, 100, version}), 3),
       bytes_of(content, 10, 100), ""},
      {"fewer than 24 bytes", 4, u64s({id, 10}), std::nullopt, "short body"},
      {"past the end, clipped", 4, u64s({id, size - 5, 100}), bytes_of(content, size - 5), ""},
      {"an offset and length beyond 2^64 read to the end", 4, u64s({id, size - 7, UINT64_MAX}),
       bytes_of(content, size - 7), ""},
      {"zero length", 4, u64s({id, 10, 0}), Bytes{}, ""},
      {"at the end", 4, u64s({id, size, 10}), Bytes{}, ""},
      {"the whole file", 1, u64s({id}), bytes_of(content), ""},
      {"an empty file", 1, u64s({empty}), Bytes{}, ""},
      {"a folder", 4, u64s({folder, 0, 10}), std::nullopt, "docs is a folder and has no bytes"},
      {"no such item", 1, u64s({999}), std::nullopt, "no item 999"},
      {"operation 1 needs an id", 1, Bytes(7, 0), std::nullopt, "short body"},
      {"operation 30 needs an id", 30, Bytes(7, 0), std::nullopt, "short body"},
      {"a file here may be opened", 30, u64s({id}), Bytes{}, ""},
  };
  std::vector<Case> all = cases;
  // Covers each length between the two valid forms. A full 32-byte body is cut short, so at 25 one
  // byte of the version remains and at 31 only its last is gone; none of them may fall back to an
  // unpinned read.
  for (size_t n = 25; n <= 31; n++) {
    Bytes body = u64s({id, 0, 10, version});
    body.resize(n);
    all.push_back({std::to_string(n) + " bytes", 4, body, std::nullopt, "short body"});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    auto got = served.request(c.op, c.body);
    if (c.bytes) {
      ASSERT_TRUE(got.ok()) << text_of(got);
      EXPECT_EQ(*got, *c.bytes);
    } else {
      ASSERT_FALSE(got.ok());
      // These failures carry the general kind 0xFF, so a client tells them apart by their words
      // alone.
      EXPECT_EQ(wire::kind_of(got.error()), 0xFF);
      EXPECT_EQ(wire::text_of(got.error()), c.words);
    }
  }
  // The requests above must have left a last-read time; the lock is the one hydrate holds while
  // writing it.
  std::lock_guard<std::mutex> hold(served.drive().last_read.lock);
  EXPECT_TRUE(served.drive().last_read.value.has_value());
}

// Long ranges are taken in several stretches at once and each block is copied to its own place:
// whatever the range, from disk or from the hot set, the reply is the file's own bytes, and a
// block that fails its check on disk fails the read however long the range.
class LongRanges : public ::testing::Test {
 protected:
  // Commits one 24 MiB file and keeps its block rows, from which the tests work out offsets that
  // fall on, or just beside, a block's edge.
  void SetUp() override {
    content = testing::varied(kLength, 9);
    id = static_cast<uint64_t>(served.commit("film", content));
    auto listed = served.ix().blocks_from(static_cast<int64_t>(id), 0, UINT32_MAX);
    ASSERT_TRUE(listed.ok());
    rows = *listed;
    // Also keeps the picks below valid and far apart: with 41 rows, rows[3] and rows[size - 4] are
    // indexes 3 and 37.
    ASSERT_GT(rows.size(), 40u) << "the file is cut into many blocks";
  }
  // Changes the cache's limit under its own lock, which is released before a request is sent,
  // because the read takes that lock itself.
  void hot_bytes(uint64_t limit) {
    std::lock_guard<std::mutex> hold(served.drive().cache->mu);
    served.drive().cache->set_hot_bytes(limit);
  }

  static constexpr uint64_t kLength = 24ull << 20;
  testing::ServedDrive served;
  std::string content;
  uint64_t id = 0;
  std::vector<index::BlockRow> rows;
};

// Runs the same ranges with no hot set and with one larger than the file, two rounds each, so
// blocks are copied from both sources and the replies must not differ.
TEST_F(LongRanges, AreTheFilesOwnBytesAcrossEveryBlockEdge) {
  const index::BlockRow& a = rows[3];
  const index::BlockRow& b = rows[rows.size() - 4];
  struct Case {
    std::string what;
    uint64_t offset, length;
  };
  // With a at 1000 and b at 9000, the second case starts at 1017 and has length 7988, so it ends
  // at 9005, five bytes into b. The third ends exactly where b does, and the fourth asks for one
  // byte more than a's offset beyond the file's end.
  const std::vector<Case> cases = {
      {"the whole file", 0, kLength},
      {"from inside one block to inside another", a.byte_offset + 17, b.byte_offset + 5 - (a.byte_offset + 17)},
      {"from a block's first byte to a block's last", a.byte_offset, b.byte_offset + b.len - a.byte_offset},
      {"past the end, clipped", a.byte_offset + 1, kLength},
  };
  for (uint64_t limit : {uint64_t{0}, uint64_t{1} << 30}) {
    hot_bytes(limit);
    for (int round = 0; round < 2; ++round) {  // the second round of a large hot set is all hot
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what + (limit ? ", hot set" : ", from disk") + " round " + std::to_string(round));
        auto got = served.request(4, u64s({id, c.offset, c.length}));
        ASSERT_TRUE(got.ok()) << text_of(got);
        ASSERT_EQ(got->size(), std::min(c.length, kLength - c.offset));
        // Compared inside EXPECT_TRUE, so a mismatch reports one line and not megabytes of bytes.
        EXPECT_TRUE(*got == bytes_of(content, c.offset, c.length));
      }
    }
  }
}

TEST_F(LongRanges, ABlockThatFailsItsCheckOnDiskFailsTheWholeRead) {
  // With no hot set the damaged copy on disk has to be read; a block held in memory would hide the
  // damage.
  hot_bytes(0);
  // Two thirds of the way in, so intact blocks lie on both sides: with 42 rows it is index 28.
  const index::BlockRow& bad = rows[rows.size() * 2 / 3];
  std::string path;
  {
    // The lock covers the lookup only. Holding it into the request below would block the read,
    // which needs the same lock.
    std::lock_guard<std::mutex> hold(served.drive().cache->mu);
    auto found = served.drive().cache->stores.locate(bad.hash);
    ASSERT_TRUE(found.ok());
    path = *found;
  }
  auto sealed = platform::read_file(path);
  ASSERT_TRUE(sealed.ok());
  (*sealed)[sealed->size() / 2] ^= 0x01;
  // One flipped bit leaves the length unchanged, so the damage shows in the block's content and
  // not in its size.
  ASSERT_TRUE(platform::replace_file(path, *sealed).ok());

  testing::StderrCapture err;
  auto got = served.request(4, u64s({id, 0, kLength}));
  ASSERT_FALSE(got.ok()) << "a damaged block was served";
  EXPECT_NE(wire::text_of(got.error()).find("integrity: block " + platform::to_hex(bad.hash) + " failed verification"),
            std::string::npos)
      << wire::text_of(got.error());
  // A range that leaves the damaged block out is still read.
  auto before = served.request(4, u64s({id, 0, bad.byte_offset}));
  // The range ends at the damaged block's offset, which is exclusive, so it takes in the last byte
  // before that block and none of its own.
  ASSERT_TRUE(before.ok()) << text_of(before);
  EXPECT_TRUE(*before == bytes_of(content, 0, bad.byte_offset));
}

// The version check must hold even where there would be no bytes to send, or a reader could take
// an empty reply for the end of the file it opened.
TEST(ReadFiles, AReaderHeldToAReplacedVersionIsRefusedWhateverItsRange) {
  testing::ServedDrive served;
  const int64_t id = served.commit("draft", testing::varied(300000, 2));
  const uint64_t opened = served.version(id);
  // Much shorter than the first content, so offset 5000 lies inside the old version and past the
  // end of the new one.
  const std::string shorter = testing::varied(1000, 3);
  const uint64_t now = served.replace(id, shorter);
  ASSERT_NE(now, opened);
  const std::string words = "draft was replaced under an open reader: it opened content version " +
                            std::to_string(opened) + ", the file is at " + std::to_string(now) +
                            "; reopen it to read the new version";
  const auto file = static_cast<uint64_t>(id);
  // The first range has bytes, while the second and third are empty after clipping. Those two
  // reach the version check only because hydrate does not return early for a pinned read.
  for (const Bytes& body : {u64s({file, 0, 10, opened}), u64s({file, 5000, 10, opened}), u64s({file, 0, 0, opened})}) {
    auto got = served.request(4, body);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(wire::kind_of(got.error()), kReplaced);
    EXPECT_EQ(wire::class_of(got.error()), ops::FailureClass::AppCompat);
    EXPECT_EQ(wire::text_of(got.error()), words);
  }
  // Unpinned, the same ranges read the new content.
  EXPECT_EQ(*served.request(4, u64s({file, 0, 10})), bytes_of(shorter, 0, 10));
  // Clipping gives end 1000, raised to the offset 5000, so the reply is empty and successful.
  EXPECT_EQ(*served.request(4, u64s({file, 5000, 10})), Bytes{});
  // Held to the version it is at, it reads.
  EXPECT_EQ(*served.request(4, u64s({file, 990, 100, now})), bytes_of(shorter, 990));
}

// The file is committed empty, so an unpinned read would succeed with no bytes if the upload were
// not noticed.
TEST(ReadFiles, AFileAnotherMacIsStillUploadingIsNeitherReadNorOpened) {
  testing::ServedDrive served;
  const auto id = static_cast<uint64_t>(served.commit("upload.mov", ""));
  {
    Daemon& drive = served.drive();
    // Written through the drive's main index under its own lock; the requests look it up through
    // the separate read connection.
    std::lock_guard<std::mutex> hold(*drive.index_lock);
    // The one timestamp bound to ?2 fills all three time columns, so the upload was listed, heard
    // from and progressing just now.
    auto listed = drive.index->conn().run(
        "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) "
        "VALUES (?1, 'other-mac', 10, ?2, ?2, ?2)",
        static_cast<int64_t>(id), index::now_millis());
    ASSERT_TRUE(listed.ok()) << listed.error().message;
  }
  // The pinned body names version 1, and the refusal is still the upload's, because that check
  // comes before the pool compares versions.
  for (const auto& [op, body] : std::vector<std::pair<uint8_t, Bytes>>{
           {1, u64s({id})}, {4, u64s({id, 0, 10})}, {4, u64s({id, 0, 10, 1})}, {30, u64s({id})}}) {
    SCOPED_TRACE(op);
    auto got = served.request(op, body);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(wire::kind_of(got.error()), 0xF6);
    EXPECT_EQ(wire::class_of(got.error()), ops::FailureClass::AppCompat);
    const std::string words = wire::text_of(got.error());
    EXPECT_EQ(words.rfind("upload.mov: ", 0), 0u) << words;
    EXPECT_TRUE(words.ends_with(". It cannot be opened until the upload finishes; no part of it is served.")) << words;
  }
}

// Probes both sides of the limit with one file of kReadCap + 1 bytes, so the clipped size is over
// the cap by a single byte.
TEST(ReadFiles, ARangeOfTheFrameCapIsReadAndOneByteMoreIsRefused) {
  testing::ServedDrive served;
  const auto id = static_cast<uint64_t>(served.commit_zeros("big", kReadCap + 1));
  auto whole = served.request(4, u64s({id, 0, kReadCap}));
  ASSERT_TRUE(whole.ok()) << text_of(whole);
  EXPECT_EQ(whole->size(), kReadCap);
  EXPECT_EQ(std::count(whole->begin(), whole->end(), 0), static_cast<std::ptrdiff_t>(kReadCap));
  // Both requests clip to 268435457 bytes. Shifted right by 20 that is 256, which is why the
  // message gives the same figure for the range and the cap.
  for (const auto& [op, body] : std::vector<std::pair<uint8_t, Bytes>>{{4, u64s({id, 0, kReadCap + 1})}, {1, u64s({id})}}) {
    auto over = served.request(op, body);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(wire::text_of(over.error()), "big range of 256MB is over the 256MB frame cap; ask for less");
  }
}

TEST(ColdOpens, AFolderOfColdFilesListedWhileOfflineStartsOneProbe) {
  // A store that takes uploads and, once told to, keeps every read waiting, so the first probe
  // stays in flight while the other files are opened.
  std::atomic<bool> holding{false};
  std::string why;
  // The handler refers to holding, which is declared first and so outlives the store. While it is
  // false, listings come back empty and other GETs give 404; requests with other methods get the
  // default reply.
  auto store = faultstore::FaultStore::start(
      [&](const faultstore::Request& req) {
        faultstore::Reply r;
        if (req.method == "GET") {
          if (holding) {
            r.delay_head_ms = 60000;
          } else if (req.target.find("list-type") != std::string::npos) {
            r.body = "<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>";
          } else {
            r.status = 404;
            r.body = "<Error><Code>NoSuchKey</Code></Error>";
          }
        }
        return r;
      },
      &why);
  ASSERT_TRUE(store) << why;
  testing::ServedDrive served(store->endpoint());
  std::vector<uint64_t> ids;
  for (int i = 0; i < 5; i++) ids.push_back(static_cast<uint64_t>(served.commit("clip" + std::to_string(i), testing::varied(4000, 10 + i))));
  served.ship_and_evict();
  // Set only after the blocks are shipped and evicted, so the delay cannot hold up the setup.
  holding = true;
  // Dated five seconds back, so the drive already counts as unreachable when the first open
  // arrives.
  served.drive().reach->fail(reach::Fault::Unreachable, 0, "r2 http: timed out",
                             reach::Reach::Clock::now() - std::chrono::seconds(5));

  // Created after the setup, just ahead of the opens, so the count below is about the threads they
  // start.
  testing::RefusedThreadStarts counted(1);
  for (uint64_t id : ids) {
    auto got = served.request(30, u64s({id}));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(wire::kind_of(got.error()), kCannotFetch);
  }
  // Five refused opens share one probe: while it waits on the store, the later opens must not
  // start another. None may even have tried, hence zero refused starts.
  EXPECT_EQ(counted.started(), 1u);
  EXPECT_EQ(counted.refused(), 0u);
  {
    std::lock_guard<std::mutex> hold(served.drive().refusals.lock);
    // Sharing a probe does not merge the refusals, so all five opens are counted.
    EXPECT_EQ(served.drive().refusals.value.total, ids.size());
  }
  // The store goes away under the waiting probe, which then ends and lets the next one start.
  store.reset();
  // The flag is cleared on the probe's thread some time after the store is gone, so it is polled
  // and not read once.
  EXPECT_TRUE(testing::eventually([&] { return !served.drive().probing.load(); }));
}

}  // namespace
}  // namespace pelk::service

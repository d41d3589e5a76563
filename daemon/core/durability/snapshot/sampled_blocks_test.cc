/*
 * Checks samples against an in-memory store with sound, missing, altered and refused payloads.
 * mixed builds the samples and expect_mixed holds their verdicts, so the same set is run both with
 * threads and with thread starts refused. The store's call log tells which thread made each read.
 */
#include "daemon/core/durability/snapshot/sampled_blocks.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/crypto.h"
#include "testing/memory_store.h"
#include "testing/thread_refusal.h"

namespace pelk::snapshot {
namespace {

using Kind = SampleVerdict::Kind;

class SampledBlocksTest : public ::testing::Test {
 protected:
  // A block sealed alone into its own payload under `key`.
  Sample put(const std::string& key, char fill) {
    std::string content(300, fill);
    Sample s;
    s.hash = cipher::block_hash(platform::as_bytes(content));
    auto sealed = cipher_.seal(s.hash, platform::as_bytes(content));
    EXPECT_TRUE(sealed.ok());
    s.okey = key;
    s.sealed_len = static_cast<int64_t>(sealed->size());
    store_.seed(key, *sealed);
    return s;
  }

  // The order is fixed: expect_mixed looks the five samples up by index, so the two have to change
  // together.
  std::vector<Sample> mixed() {
    std::vector<Sample> s;
    s.push_back(put("packs/sound", 'a'));
    s.push_back(put("packs/gone", 'b'));
    EXPECT_TRUE(store_.remove("packs/gone").ok());
    s.push_back(put("packs/other-bytes", 'c'));
    // The replacement has the sealed block's length, so the read itself succeeds and only the
    // opening can fail.
    store_.seed("packs/other-bytes", Bytes(static_cast<size_t>(s.back().sealed_len), 0x33));
    s.push_back(put("packs/short", 'd'));
    store_.fail("packs/short", StoreError::content("packs/short holds fewer bytes than asked for"));
    s.push_back(put("packs/negative", 'e'));
    // The payload stays intact and only the offset is spoiled, which leaves the range check as the
    // one step that can object.
    s.back().offset = -1;
    return s;
  }

  void expect_mixed(const std::vector<SampleVerdict>& v, const std::vector<Sample>& s) {
    // A failed ASSERT leaves only this helper, which is enough to keep the indexing below in
    // range.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].kind, Kind::Sound);
    EXPECT_EQ(v[1].kind, Kind::Gone);
    EXPECT_EQ(v[2].kind, Kind::Damaged);
    EXPECT_EQ(v[2].damage, "packs/other-bytes: a sampled block does not open");
    EXPECT_EQ(v[3].kind, Kind::Damaged);
    EXPECT_EQ(v[3].damage, "packs/short holds fewer bytes than asked for");
    EXPECT_EQ(v[4].kind, Kind::Damaged);
    EXPECT_EQ(v[4].damage, "packs/negative: location -1+" + std::to_string(s[4].sealed_len) + " is not a byte range");
  }

  cipher::Cipher cipher_{cipher::Key{1, 2, 3}};
  testing::MemoryStore store_;
};

TEST_F(SampledBlocksTest, EachSampleIsReadOnItsOwnThreadAndJudgedInOrder) {
  auto samples = mixed();
  auto v = check_samples(store_, cipher_, samples);
  ASSERT_TRUE(v.ok()) << v.error().text();
  expect_mixed(*v, samples);
  size_t reads = 0;
  for (const auto& call : store_.calls()) {
    if (call.op != testing::MemoryStore::Op::GetRange) continue;
    ++reads;
    EXPECT_NE(call.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(reads, 4u);  // a location that is no byte range is not asked for
}

TEST_F(SampledBlocksTest, WithoutThreadsTheSamplesAreCheckedHere) {
  auto samples = mixed();
  testing::RefusedThreadStarts refused;
  auto v = check_samples(store_, cipher_, samples);
  ASSERT_TRUE(v.ok()) << v.error().text();
  expect_mixed(*v, samples);
  // A start is attempted for all five samples, including the negative location, which afterwards
  // makes no read.
  EXPECT_EQ(refused.refused(), samples.size());
  for (const auto& call : store_.calls()) {
    if (call.op == testing::MemoryStore::Op::GetRange) {
      EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
  }
}

// Two samples fail with different errors. The second one's must be returned even if the third
// fails sooner, because the answers are scanned in sample order.
TEST_F(SampledBlocksTest, AFailingStoreEndsTheCheckWithItsError) {
  std::vector<Sample> samples = {put("packs/one", 'a'), put("packs/two", 'b'), put("packs/three", 'c')};
  store_.fail("packs/two", StoreError::failed("connection reset"));
  store_.fail("packs/three", StoreError::failed("timed out"));
  auto v = check_samples(store_, cipher_, samples);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().text(), "connection reset");
}

}  // namespace
}  // namespace pelk::snapshot

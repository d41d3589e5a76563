/*
 * Tests the fixed values and names of the failure classes, the layout and minting of operation
 * ids, and the stamp that joins the two. The minting tests share one process-wide counter, so they
 * compare ids with each other and never expect a certain sequence number.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/durability/ops/op_id.h"
#include "daemon/core/durability/ops/stamp.h"

namespace pelk::ops {
namespace {

TEST(FailureClasses, ByteValuesWordsAndNamesInOrder) {
  struct Case {
    FailureClass failure;
    uint8_t byte;
    const char* word;
    const char* name;
  } cases[] = {
      {FailureClass::Auth, 0, "auth", "Auth"},
      {FailureClass::Disk, 1, "disk", "Disk"},
      {FailureClass::Quota, 2, "quota", "Quota"},
      {FailureClass::ObjectStore, 3, "object-store", "ObjectStore"},
      {FailureClass::Metadata, 4, "metadata", "Metadata"},
      {FailureClass::AppCompat, 5, "app-compat", "AppCompat"},
      {FailureClass::Transport, 6, "transport", "Transport"},
      {FailureClass::Unclassified, 7, "unclassified", "Unclassified"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.failure.byte(), k.byte) << k.name;
    EXPECT_EQ(k.failure.display(), k.word) << k.name;
    EXPECT_EQ(k.failure.debug(), k.name);
  }
}

TEST(OpIds, DisplayTwelveLowerCaseHexDigitsOfTagAndSequence) {
  EXPECT_EQ(OpId::of(0xa1b2c3, 5).display(), "a1b2c3000005");
  EXPECT_EQ(OpId::of(0, 0xab).display(), "0000000000ab");
  EXPECT_EQ(OpId::of(0xffffff, 0xffffff).display(), "ffffffffffff");
  // Only 24 bits of each part are kept.
  EXPECT_EQ(OpId::of(0x1a1b2c3, 0x1000005), OpId::of(0xa1b2c3, 5));
}

TEST(OpIds, RunTagMixesClockAndProcessThroughTheFinalizer) {
  // Values worked out by hand from the finalizer's steps.
  EXPECT_EQ(run_tag_from(1'700'000'000'123'456'789ull, 812), 0x4855adu);
  EXPECT_EQ(run_tag_from(0, 1), 0x1dcdafu);
  // Zero passes unchanged through each shift, xor and multiplication.
  EXPECT_EQ(run_tag_from(0, 0), 0u);
  EXPECT_LT(run_tag(), 1u << 24);
  EXPECT_EQ(run_tag(), run_tag());
}

TEST(OpIds, MintedIdsCountUpUnderOneTagAndWrapAfter2To24) {
  OpId first = OpId::mint();
  OpId second = OpId::mint();
  EXPECT_EQ(first.tag(), run_tag());
  EXPECT_EQ(second.tag(), first.tag());
  // The mask covers a first id that took the last number, 0xFFFFFF, and is followed by 0.
  EXPECT_EQ(second.sequence(), (first.sequence() + 1) & 0xFFFFFF);
  // Two ids are already taken, so this loop brings the total to 16,777,216 and the next one
  // repeats the first. A mint from another thread meanwhile would break the count.
  for (uint64_t i = 2; i < (uint64_t{1} << 24); ++i) (void)OpId::mint();
  EXPECT_EQ(OpId::mint(), first);
  EXPECT_EQ(OpId::mint(), second);
}

TEST(OpIds, ThreadsMintingAtOnceNeverShareAnIdAndAgreeOnTheTag) {
  constexpr int kThreads = 4;
  constexpr int kEach = 20000;
  // Sized before the threads start, so each thread appends to its own inner vector without a lock.
  std::vector<std::vector<OpId>> minted(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&minted, t] {
      for (int i = 0; i < kEach; ++i) minted[t].push_back(OpId::mint());
    });
  }
  for (auto& t : threads) t.join();
  std::set<uint64_t> seen;
  for (const auto& ids : minted) {
    for (OpId id : ids) {
      EXPECT_EQ(id.tag(), run_tag());
      seen.insert(id.value());
    }
  }
  // The 80,000 ids are far fewer than one wrap of the sequence, so a repeat could only come from
  // two threads getting the same number.
  EXPECT_EQ(seen.size(), size_t{kThreads * kEach});
}

TEST(OpStamps, NameTheOpAndTheClassAfterABlank) {
  EXPECT_EQ(stamp(OpId::of(0xa1b2c3, 5), FailureClass::Transport), " [op a1b2c3000005, class transport]");
  std::string store = stamp(OpId::mint(), FailureClass::ObjectStore);
  EXPECT_EQ(store.front(), ' ');
  EXPECT_TRUE(store.ends_with("class object-store]")) << store;
  // The minted id is not known in advance, so the length is checked instead: exactly twelve digits
  // between the fixed parts.
  EXPECT_EQ(store.size(), std::string(" [op ").size() + 12 + std::string(", class object-store]").size());
}

}  // namespace
}  // namespace pelk::ops

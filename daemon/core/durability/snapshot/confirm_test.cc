/*
 * Runs confirm against indexes and stores set up by SnapshotDrive, covering both the path that
 * must not reach a store and the outcomes that depend on HEAD, the bodies and the passed-over
 * mark. The table test seeds HEAD and bodies independently, so a case can have HEAD name a body
 * that does not exist. It also inspects the store's call record to show that confirming only
 * reads.
 */
#include "daemon/core/durability/snapshot/confirm.h"

#include <gtest/gtest.h>

#include "testing/memory_store.h"
#include "testing/snapshot_drive.h"

namespace pelk::snapshot {
namespace {

using testing::kSnapshotPrefix;
using testing::MemoryStore;
using testing::SnapshotDrive;

// A store that fails every call and counts them.
class RefusingStore : public Store {
 public:
  int calls = 0;
  Result<void, StoreError> put(const std::string&, std::span<const uint8_t>) override { return refuse(); }
  Result<void, StoreError> put_if(const std::string&, std::span<const uint8_t>,
                                  const std::optional<std::string>&) override {
    return refuse();
  }
  Result<Fetched, StoreError> get(const std::string&, uint64_t) override { return refuse(); }
  Result<Bytes, StoreError> get_range(const std::string&, uint64_t, uint32_t) override { return refuse(); }
  Result<std::vector<Entry>, StoreError> list(const std::string&) override { return refuse(); }
  Result<void, StoreError> remove(const std::string&) override { return refuse(); }

 private:
  // Returns a bare failure, which converts to the differing Result types of the overrides, so they
  // can all share one counter.
  Failure<StoreError> refuse() {
    ++calls;
    return Err(StoreError::failed("no store was to be asked"));
  }
};

// A fresh drive has no lineage. Had confirm read HEAD anyway, the refusing store would have turned
// the result into an error and raised the count.
TEST(Confirm, AnIndexWithNoLineageHasNothingToConfirmAndAsksNoStore) {
  SnapshotDrive drive;
  RefusingStore store;
  auto r = confirm(drive.index_path(), drive.cipher(), store, kSnapshotPrefix);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(store.calls, 0);
}

TEST(Confirm, AnswersByWhatHeadAndTheStoreStillHold) {
  const Generation five = SnapshotDrive::entry(5), six = SnapshotDrive::entry(6), seven = SnapshotDrive::entry(7);
  struct Case {
    const char* name;
    std::vector<Generation> head;  // empty: no HEAD
    std::vector<Generation> bodies;
    Generation lineage;
    std::optional<Generation> passed_over;
    std::string error;  // empty: succeeds
    std::optional<uint64_t> confirmed;
  };
  // Cases that leave out the last field expect an empty `confirmed`, which is compared only when
  // `error` is empty. The last two differ in the mark: a mark for 7 matches the end of HEAD and is
  // accepted, while a mark for 6 does not and gives stale_fork(5, 7).
  const Case cases[] = {
      {"HEAD ends with the lineage and holds its body", {five, six}, {six}, six, std::nullopt, "", 6},
      {"the body was deleted", {five, six}, {five}, six, std::nullopt,
       SnapshotError::diverged("generation 6's body is gone though HEAD names it").text()},
      {"HEAD is gone", {}, {six}, six, std::nullopt,
       SnapshotError::diverged("HEAD is gone; this index last published generation 6").text()},
      {"HEAD was rolled back", {five}, {five, six}, six, std::nullopt,
       SnapshotError::diverged("HEAD was rolled back to generation 5; this index descends from 6").text()},
      {"another index published since", {five, six, seven}, {five, six, seven}, five, std::nullopt,
       SnapshotError::stale_fork(5, 7).text()},
      {"restored past 6 and 7, HEAD still ends at 7", {five, six, seven}, {five}, five, seven, "", std::nullopt},
      {"restored past 6, HEAD has moved on to 7", {five, six, seven}, {five, seven}, five, six,
       SnapshotError::stale_fork(5, 7).text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotDrive drive;
    MemoryStore store;
    if (!c.head.empty()) drive.put_head(store, c.head);
    drive.put_bodies(store, c.bodies);
    drive.set_lineage(c.lineage);
    if (c.passed_over) drive.set_passed_over(*c.passed_over);

    // The seeding above is recorded by the same store, so only calls from this index onwards
    // belong to confirm.
    const size_t seeded = store.calls().size();
    auto r = confirm(drive.index_path(), drive.cipher(), store, kSnapshotPrefix);
    // Confirming writes nothing.
    auto calls = store.calls();
    for (size_t i = seeded; i < calls.size(); ++i)
      EXPECT_TRUE(calls[i].op == MemoryStore::Op::Get || calls[i].op == MemoryStore::Op::GetRange) << calls[i].key;
    if (!c.error.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error().text();
    // Both sides are optionals, so a success with nothing to confirm is told apart from a
    // confirmed generation.
    EXPECT_EQ(*r, c.confirmed);
  }
}

}  // namespace
}  // namespace pelk::snapshot

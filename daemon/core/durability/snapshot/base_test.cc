/*
 * Runs decide_base over a table of HEAD states, lineages, marks and fork flags and checks the
 * error text or the fields of the base. The helpers build entries whose digests follow from their
 * numbers, so a row can state a matching parent or a deliberate mismatch by number alone.
 */
#include "daemon/core/durability/snapshot/base.h"

#include <gtest/gtest.h>

#include "testing/snapshot_drive.h"

namespace pelk::snapshot {
namespace {

using testing::SnapshotDrive;

// entry must give the same digest for the same number on each call and another for another number:
// the rows compare g(7).digest with HEAD's 7 and use g(9).digest as one that does not match.
Generation g(uint64_t n) { return SnapshotDrive::entry(n); }

// numbers runs from oldest to newest and must not be empty, since back() names the etag: {6, 7}
// gives etag-7.
Present head_of(std::vector<uint64_t> numbers) {
  Present p;
  for (uint64_t n : numbers) p.generations.push_back(g(n));
  p.etag = "etag-" + std::to_string(numbers.back());
  return p;
}

Lineage from(uint64_t n) { return Lineage{n, g(n).digest}; }

TEST(DecideBase, TheTableOfHeadsAndLineages) {
  struct Case {
    const char* name;
    HeadState head;
    std::optional<Lineage> lineage;
    std::optional<PassedOver> mark;
    bool fork;
    // Expected: the error's text, or the base.
    std::string error;
    // From here on the members have defaults, so a row that expects an error can stop after its
    // text.
    uint64_t generation = 0;
    Digest parent{};
    std::vector<uint64_t> start;
    bool expects_etag = false;
    std::string note;
  };
  const Digest zeros{};
  const std::string stale_5_7 = SnapshotError::stale_fork(5, 7).text();
  const std::string forking_7 = "forking: publishing over generation 7, which this index does not descend from";
  // The rows with fork set show its limits: it turns stale_fork and foreign_lineage into a base on
  // HEAD's last generation, but an unreadable HEAD still fails. A passed-over mark counts only
  // while both its number and its digest equal HEAD's last entry.
  const Case cases[] = {
      {"first take", Absent{}, std::nullopt, std::nullopt, false, "", 1, zeros, {}, false, ""},
      {"HEAD lost below lineage 12", Absent{}, from(12), std::nullopt, false, "", 13, g(12).digest, {}, false,
       "the backend has no snapshot HEAD although this index descends from generation 12: its snapshot history was "
       "deleted; publishing generation 13 as a new root"},
      {"lineage is HEAD's last", head_of({6, 7}), from(7), std::nullopt, false, "", 8, g(7).digest, {6, 7}, true, ""},
      {"HEAD rolled back to 10 under lineage 12", head_of({9, 10}), from(12), std::nullopt, false, "", 13,
       g(12).digest, {9, 10}, true,
       "the backend's snapshot HEAD names generation 10 as newest, but this index published 12: the backend was "
       "rolled back; publishing 13 on top of this index's lineage"},
      {"restored from 5 while HEAD names 7", head_of({5, 6, 7}), from(5), std::nullopt, false, stale_5_7},
      {"the same, forking", head_of({5, 6, 7}), from(5), std::nullopt, true, "", 8, g(7).digest, {5, 6, 7}, true,
       forking_7},
      {"same number, another digest", head_of({5}), Lineage{5, g(9).digest}, std::nullopt, false,
       SnapshotError::stale_fork(5, 5).text()},
      {"a fresh index under a history", head_of({6, 7}), std::nullopt, std::nullopt, false,
       SnapshotError::foreign_lineage(7).text()},
      {"the same, forking", head_of({6, 7}), std::nullopt, std::nullopt, true, "", 8, g(7).digest, {6, 7}, true,
       forking_7},
      {"restored past 6 and 7, HEAD still ends at 7", head_of({5, 6, 7}), from(5), PassedOver{7, g(7).digest}, false,
       "", 8, g(7).digest, {5, 6, 7}, true,
       "this index was restored from generation 5 because the restore passed over the generations up to 7: "
       "publishing 8 supersedes them"},
      {"restored past 7, HEAD has moved on to 8", head_of({5, 6, 7, 8}), from(5), PassedOver{7, g(7).digest}, false,
       SnapshotError::stale_fork(5, 8).text()},
      {"a mark naming 7 with another digest", head_of({5, 6, 7}), from(5), PassedOver{7, g(9).digest}, false,
       stale_5_7},
      {"HEAD unreadable", Unreadable{"HEAD does not open"}, from(5), std::nullopt, true,
       SnapshotError::head_unreadable("HEAD does not open").text()},
      {"generation numbers run out", Absent{}, Lineage{kMaxGeneration, zeros}, std::nullopt, false,
       SnapshotError::exhausted().text()},
  };
  for (const Case& c : cases) {
    // Names the row in failure output; an ASSERT that fails ends the test, so the rows after it do
    // not run.
    SCOPED_TRACE(c.name);
    auto base = decide_base(c.head, c.lineage, c.mark, c.fork);
    if (!c.error.empty()) {
      ASSERT_FALSE(base);
      EXPECT_EQ(base.error().text(), c.error);
      continue;
    }
    ASSERT_TRUE(base) << base.error().text();
    EXPECT_EQ(base->generation, c.generation);
    EXPECT_EQ(base->parent, c.parent);
    std::vector<uint64_t> start;
    // Only the numbers are compared, not the whole entries.
    for (const auto& e : base->start) start.push_back(e.generation);
    EXPECT_EQ(start, c.start);
    if (c.expects_etag)
      EXPECT_EQ(base->etag, std::get<Present>(c.head).etag);
    else
      EXPECT_FALSE(base->etag);
    // value_or makes a missing note and an empty one equal here.
    EXPECT_EQ(base->note.value_or(""), c.note);
  }
}

}  // namespace
}  // namespace pelk::snapshot

// The records every adoption step shares: the feed cursor, the convergence state, deferred changes,
// the pass counts and the adoption error's sentences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/deferred.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/state.h"

namespace pelk::adopt {
namespace {

using index::test::exec;

// Pins the accepted grammar: a lower-case v1, then exactly two decimal numbers, each with at most
// one leading plus and no larger than a u64 holds. Spaces, minus signs, hex, empty parts and
// trailing text are refused.
TEST(FeedCursor, OnlyV1WithTwoUnsignedNumbersIsACursor) {
  struct Case {
    std::string text;
    // None means the text must be refused as BadCursor.
    std::optional<CursorAt> at;
  } cases[] = {
      {"v1.7.1234", CursorAt{7, 1234}},
      {"v1.0.0", CursorAt{0, 0}},
      {"v1.+7.+1234", CursorAt{7, 1234}},
      {"v1.18446744073709551615.18446744073709551615", CursorAt{UINT64_MAX, UINT64_MAX}},
      {"v1.18446744073709551616.1", std::nullopt},  // one past the largest u64
      {"v1.1.99999999999999999999", std::nullopt},
      {"v2.1.5", std::nullopt},
      {"V1.1.5", std::nullopt},
      {"v1.1", std::nullopt},
      {"v1.1.5.6", std::nullopt},
      {"v1.1.5.", std::nullopt},
      {"v1..5", std::nullopt},
      {"v1.+.5", std::nullopt},
      {"v1.++1.5", std::nullopt},
      {"v1.-1.5", std::nullopt},
      {"v1. 1.5", std::nullopt},
      {"v1.1.5x", std::nullopt},
      {"v1.a.5", std::nullopt},
      {"v1.0x1.5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = parse_cursor(c.text);
    if (c.at) {
      ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().display();
      EXPECT_EQ(*r, *c.at) << c.text;
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      ASSERT_TRUE(r.error().is<AdoptError::BadCursor>()) << c.text;
      // The error carries the whole text as it was given, not just the part that failed to parse.
      EXPECT_EQ(r.error().as<AdoptError::BadCursor>()->text, c.text);
    }
  }
  // Formatting writes no plus signs, so text such as v1.+7.+1234 parses to the same position but
  // does not come back as the same string.
  EXPECT_EQ(format_cursor(7, 1234), "v1.7.1234");
  EXPECT_EQ(*parse_cursor(format_cursor(UINT64_MAX, 3)), (CursorAt{UINT64_MAX, 3}));
}

// Compares whole sentences, so a change of wording, of number order or of quoting in any listed
// case fails here.
TEST(AdoptErrors, EachCaseShowsItsSentence) {
  struct Case {
    // An index error converts to an AdoptError, and the first case expects it to show the index
    // error's own sentence unchanged.
    AdoptError error;
    std::string text;
  } cases[] = {
      {AdoptError(index::IndexError::NotPending{"k1"}),
       index::IndexError(index::IndexError::NotPending{"k1"}).display()},
      {AdoptError::Fetch{"0123abcd", 4, "no such key"}, "manifest of 0123abcd v4 could not be fetched: no such key"},
      {AdoptError::Gap{10, 14}, "the page starts at seq 14, the cursor is at 10"},
      {AdoptError::Incarnation{3, 5}, "the feed is at incarnation 5, this index converged under 3"},
      {AdoptError::Walking{true}, "a heads walk is running; tail after it finishes"},
      {AdoptError::Walking{false}, "no heads walk is running; begin one first"},
      {AdoptError::WalkRefused{}, "the walk refused a head; begin it again"},
      {AdoptError::BadCursor{"v2.1.5"}, "\"v2.1.5\" is not a feed cursor"},
      {AdoptError::BadCursor{"a\"b\n"}, "\"a\\\"b\\n\" is not a feed cursor"},
  };
  // The last BadCursor case holds a quote and a newline; both must come out escaped, which keeps
  // the message on one line.
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text);
  EXPECT_EQ(parse_cursor("v1.1").error().display(), "\"v1.1\" is not a feed cursor");
}

// Gives each test its own drive and index. The members depend on one another in declaration order:
// the index is opened from the drive, and the connection is a reference into the index, so
// reordering them would use a member before it is built.
class Records : public ::testing::Test {
 protected:
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
};

TEST_F(Records, StateReadsDefaultsUntilSetAndSetCursorKeepsTheWalk) {
  // Emptied first, so that state is read with no row in the table; it must then answer the
  // defaults and not an error.
  exec(c, "DELETE FROM feed_cursor");
  auto none = state(c);
  ASSERT_TRUE(none.ok()) << none.error().display();
  EXPECT_EQ(*none, State{});

  // Starts from the empty table, so this call has to create the row; the later call meets an
  // existing one.
  ASSERT_TRUE(set_cursor(c, 7, 1234).ok());
  auto first = state(c);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, (State{.cursor = "v1.7.1234", .incarnation = 7, .seq = 1234}));

  // Sets the walk's columns directly, to values that differ from the defaults, so that a
  // set_cursor that reset them would show.
  exec(c, "UPDATE feed_cursor SET walking = 1, cold = 1, refused = 1, walk_as_of = 'v1.8.40'");
  // The shifted value is 9223372036854775807, the largest a signed 64-bit SQLite integer holds.
  // The incarnation moves from 7 to 8 as well, and even that must leave the walk's columns alone.
  ASSERT_TRUE(set_cursor(c, 8, UINT64_MAX >> 1).ok());
  auto walked = state(c);
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(*walked, (State{.cursor = "v1.8." + std::to_string(UINT64_MAX >> 1), .incarnation = 8,
                            .seq = UINT64_MAX >> 1, .walking = true, .cold = true, .refused = true,
                            .walk_as_of = "v1.8.40"}));
  // The second call changed the row in place and did not add another.
  EXPECT_EQ(index::test::int_of(c, "SELECT COUNT(*) FROM feed_cursor"), 1);
}

TEST_F(Records, DeferredChangesReadBackBySeq) {
  // Inserted with seqs 30, 10, 20 and expected back as 10, 20, 30, so insertion order cannot pass
  // for feed order. The rows also cover a NULL manifest key, first_seq and parent, which must read
  // back as none.
  exec(c,
       "INSERT INTO remote_ahead (public_id, version, kind, manifest_key, seq, first_seq, device, reason, parent) "
       "VALUES ('k3', 2, 'live', 'd/x/c/dev/m/aa', 30, 5, 'dev', 'parent', 'kp'), "
       "('k1', 9, 'tombstone', NULL, 10, NULL, '', 'pending', NULL), "
       "('k2', 1, 'odd', 'd/x/c/dev/m/bb', 20, NULL, 'dev', 'cycle', NULL)");
  auto r = deferred(c);
  ASSERT_TRUE(r.ok()) << r.error().display();
  std::vector<Deferred> want = {
      {Change{"k1", 9, true, std::nullopt, 10, std::nullopt, ""}, "pending", std::nullopt},
      // Any kind but "tombstone" is a live change.
      {Change{"k2", 1, false, "d/x/c/dev/m/bb", 20, std::nullopt, "dev"}, "cycle", std::nullopt},
      {Change{"k3", 2, false, "d/x/c/dev/m/aa", 30, 5, "dev"}, "parent", "kp"},
  };
  EXPECT_EQ(*r, want);

  // An empty table is an ordinary answer, an empty list, and not an error.
  exec(c, "DELETE FROM remote_ahead");
  auto empty = deferred(c);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// Counters add up across calls, while first_stuck and refused are taken from a part only as long
// as the total has none.
TEST(PassCounts, AddSumsCountersAndKeepsTheFirstStuckAndRefusedChange) {
  const Refused early{"k1", "sha256 mismatch", 3, 10};
  const Refused late{"k2", "bad name", 4, 20};
  // Each counter gets a different value, so a sum that mixed up two fields would show: 1 + 10
  // gives 11 for recorded, 6 + 60 gives 66 for stuck.
  Applied total{.recorded = 1, .skipped = 2, .deferred = 3, .resolved = 4, .retried = 5, .stuck = 6};
  Applied part{.recorded = 10, .skipped = 20, .deferred = 30, .resolved = 40, .retried = 50, .stuck = 60,
               .first_stuck = early, .refused = early};
  add(total, part);
  EXPECT_EQ(total, (Applied{11, 22, 33, 44, 55, 66, early, early})) << "the part's, taken while the total had none";

  // Brings a second stuck and a second refused change to a total that already has both; only the
  // counter may move, from 11 to 12.
  Applied later{.recorded = 1, .first_stuck = late, .refused = late};
  add(total, later);
  EXPECT_EQ(total.recorded, 12u);
  EXPECT_EQ(total.first_stuck, early) << "the total's own is kept";
  EXPECT_EQ(total.refused, early);

  // Each of the two is taken on its own.
  Applied only_stuck{.first_stuck = early};
  // The total has a stuck change but no refused one, so it keeps early for the first and takes
  // late for the second.
  add(only_stuck, Applied{.first_stuck = late, .refused = late});
  EXPECT_EQ(only_stuck.first_stuck, early);
  EXPECT_EQ(only_stuck.refused, late);
}

}  // namespace
}  // namespace pelk::adopt

/*
 * Checks the condition table from two sides: the exact lines each operation writes to stderr, and
 * which message becomes the headline under the feed worker's own key order. The first test replays
 * a sequence on one table, the second builds up overlapping conditions and removes one.
 */
#include "daemon/service/workers/feed/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/service/workers/feed/feed_worker.h"
#include "testing/log_capture.h"

namespace pelk::service {
namespace {

// One operation on the table and the lines it should write, in order.
struct Op {
  // True calls set(), false calls clear(), which ignores `state`.
  bool set = true;
  std::string key;
  std::string state;
  std::string message;
  std::vector<std::string> lines;
};

TEST(Conditions, EachSituationLogsOnceWhenItBeginsOrChangesAndOnceWhenItClears) {
  // The rows share one table, so their order matters: the third is silent only because the second
  // left "db locked" in place, and the last logs "disk full" again only because a clear came
  // between.
  const std::vector<Op> ops = {
      {false, "gateway", "", "never set, so never cleared aloud", {}},
      {true, "index", "db locked", "CHANGE FEED NOT APPLIED: db locked", {"pelkos-daemon: D: CHANGE FEED NOT APPLIED: db locked"}},
      {true, "index", "db locked", "CHANGE FEED NOT APPLIED: db locked again", {}},
      {true, "index", "disk full", "CHANGE FEED NOT APPLIED: disk full", {"pelkos-daemon: D: CHANGE FEED NOT APPLIED: disk full"}},
      {false, "index", "", "the change feed applies again", {"pelkos-daemon: D: the change feed applies again"}},
      {false, "index", "", "the change feed applies again", {}},
      {true, "index", "disk full", "back after clearing", {"pelkos-daemon: D: back after clearing"}},
  };
  Conditions table("D");
  for (const Op& op : ops) {
    // A fresh capture for each operation, so its lines are compared without those of earlier rows.
    testing::StderrCapture log;
    if (op.set) {
      table.set(op.key, op.state, op.message);
    } else {
      table.clear(op.key, op.message);
    }
    EXPECT_EQ(log.lines(), op.lines) << op.key << " " << op.message;
  }
}

TEST(Conditions, TheHeadlineIsTheFirstSetKeyInOrderAndKeepsItsFirstMessage) {
  testing::StderrCapture quiet;
  Conditions table("D");
  EXPECT_EQ(table.headline(kFeedHeadline), std::nullopt);

  table.set("walk", "restore", "RESYNC: restore; walking every head of the drive");
  table.set("stuck", "4:1", "1 deferred version(s) STUCK");
  table.set("walk-report", "x", "WALK NOT REPORTED");
  EXPECT_EQ(table.headline(kFeedHeadline), std::nullopt) << "walk, stuck and walk-report never make the headline";

  table.set("gateway", "Unreachable", "CHANGE FEED UNREACHABLE (Unreachable): first");
  // Same state as the line before, so this message is dropped and the headline still ends in
  // "first".
  table.set("gateway", "Unreachable", "CHANGE FEED UNREACHABLE (Unreachable): second");
  EXPECT_EQ(table.headline(kFeedHeadline), "CHANGE FEED UNREACHABLE (Unreachable): first");

  // Set after "gateway" yet shown ahead of it: the order list decides, not the time of setting.
  table.set("lease", "", "the change feed waits for this drive's first credential");
  EXPECT_EQ(table.headline(kFeedHeadline), "the change feed waits for this drive's first credential");
  table.clear("lease", "a credential arrived; reading the change feed");
  EXPECT_EQ(table.headline(kFeedHeadline), "CHANGE FEED UNREACHABLE (Unreachable): first");
}

}  // namespace
}  // namespace pelk::service

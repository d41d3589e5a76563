// An op is on disk once it is begun: a process killed right after the commit leaves the op that a
// restart sends again, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "daemon/core/index/test_support.h"
#include "testing/crash.h"

namespace pelk::outbox {
namespace {

using index::test::text_of;

// Starts with no op, so the only row the parent can find afterwards is the one the killed child
// committed.
TEST(PublicationBeginCrash, AKilledBeginLeavesTheOpARestartSendsUnchanged) {
  index::test::Drive d;
  { index::Index ix = d.open(); }
  const std::string public_id(32, 'c');
  Content content;
  content.manifest = {0, 1, 2, 0xFF};
  content.packs = {"c/s/p/" + std::string(64, 'a'), "c/s/p/" + std::string(64, 'b')};
  content.ranges = {{{0, 10}, {20, 5}}, {{0, 7}}};

  // The index opened above was closed by its block, so the child works through its own handle on
  // the same path and nothing of the op passes through the parent's memory.
  auto end = testing::run_child(
      [&] {
        auto ix = index::Index::open(d.path);
        if (ix.ok()) (void)ix->publication_begin(public_id, 0, content);
      },
      testing::FaultArm{"outbox.begin.committed", 1, fault::Action::kill});
  // A child that ended without reaching the fault would leave the same row, so everything below
  // would pass without proving anything about a crash.
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();

  index::Index ix = d.open();
  const std::string kRow = "SELECT op_id || ' ' || expected || ' ' || kind || ' ' || incarnation || ' ' || "
                           "hex(manifest) || ' [' || packs || '] ' || attempts FROM publication_pending";
  const std::string written = text_of(ix.conn(), kRow);
  auto pending = ix.publication_pending(public_id);
  ASSERT_TRUE(pending.ok() && pending->has_value());
  const PublishRequest& op = **pending;
  // Ranges {0,10} and {20,5} read as "0:10,20:5" after the first pack's name. The closing 0 is the
  // attempts count.
  EXPECT_EQ(written, op.op_id + " 0 live 1 000102FF [c/s/p/" + std::string(64, 'a') + " 0:10,20:5\nc/s/p/" +
                         std::string(64, 'b') + " 0:7] 0");
  EXPECT_EQ(op.manifest, content.manifest);
  EXPECT_EQ(op.packs, content.packs);
  EXPECT_EQ(op.ranges, content.ranges);

  // Same file and expected version but different content: the op already in flight is answered,
  // and the row still equals the text read earlier.
  Content other;
  other.manifest = {7};
  auto again = ix.publication_begin(public_id, 0, other);
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_EQ(again->op_id, op.op_id);
  EXPECT_EQ(again->manifest, op.manifest);
  EXPECT_EQ(again->packs, op.packs);
  EXPECT_EQ(again->ranges, op.ranges);
  EXPECT_EQ(text_of(ix.conn(), kRow), written);
}

}  // namespace
}  // namespace pelk::outbox

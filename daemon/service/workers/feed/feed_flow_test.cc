// The change-feed worker over the real gateway client, feed and store: another machine publishes a
// file through the gateway stand-in, and one step of this machine's worker on an empty index walks
// the drive's heads, takes the file in, offers the drive for mounting and starts its boot scrub.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "daemon/core/index/test_support.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/workers/feed/feed_worker.h"
#include "daemon/service/workers/feed/live_feed_links.h"
#include "daemon/service/drives/handover/places.h"
#include "testing/log_capture.h"
#include "testing/test_publisher.h"
#include "testing/two_machines.h"

namespace pelk::service {
namespace {

using index::test::exec;
using testing::TwoMachines;

// A file of one 100-byte block, as a save that shipped its block would leave it.
void saved_file(testing::Machine& m, const std::string& name) {
  auto id = m.index.create_file(0, name);
  ASSERT_TRUE(id.ok()) << id.error().display();
  const std::string file = std::to_string(*id);
  const std::string hash = "unhex('" + std::string(60, '0') + "0a0a')";
  exec(m.index.conn(), "INSERT OR IGNORE INTO objects (hash, len, resident) VALUES (" + hash + ", 100, 1)");
  exec(m.index.conn(), "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + file + ", 0, 0, " + hash + ")");
  exec(m.index.conn(), "INSERT OR IGNORE INTO locations (hash, okey, offset, sealed_len) VALUES (" + hash + ", '" +
                           TwoMachines::kPrefix + "c/" + m.device + "/p/" + std::string(64, 'a') + "', 0, 128)");
  exec(m.index.conn(), "UPDATE files SET size = 100, generation = generation + 1 WHERE id = " + file);
}

TEST(FeedFlow, AStepOnAnEmptyIndexWalksTheHeadsTakesInAnotherMachinesFileAndOffersTheDrive) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  ASSERT_TRUE(moto) << why;
  auto two = TwoMachines::start(*moto, &why);
  ASSERT_TRUE(two) << why;
  saved_file(two->a(), "report.txt");
  auto turn = testing::publish_owed(two->a().index, two->a().gateway, TwoMachines::kDrive, TwoMachines::kPrefix,
                                    cipher::Cipher(two->drive_key()));
  ASSERT_TRUE(turn.ok()) << turn.error();
  ASSERT_EQ(turn->accepted, 1u);

  // This machine: a drive root of its own, leased as layout 2, signed in as the second device.
  testing::TempDir root("pelk-feed-flow");
  auto ix = index::Index::open(root.join("index.sqlite"));
  ASSERT_TRUE(ix.ok()) << ix.error().display();
  auto drive = std::make_shared<Daemon>();
  drive->root = root.path();
  drive->id = TwoMachines::kDrive;
  drive->label = "Drive B";
  drive->key = two->drive_key();
  drive->converging.store(true);
  drive->live = lease::LiveR2::fixed(s3::R2("127.0.0.1:" + std::to_string(moto->port()), two->bucket(), "k", "s"));
  drive->layout = std::make_shared<LayoutSlot>();
  Leased leased;
  leased.storage_layout = 2;
  leased.scope = std::string(lease::kReadOnlyScope);
  leased.prefix = TwoMachines::kPrefix;
  leased.write_prefix = std::string(TwoMachines::kPrefix) + "w/" + TwoMachines::kDeviceB + "/";
  drive->layout->put(leased);
  handover::set_places({std::nullopt, two->authority().base()});
  session().hand("org", TwoMachines::kDeviceB);

  int scrubs = 0;
  LiveFeedLinks links(drive, std::move(ix).value(), [&] { ++scrubs; });
  FeedWorker worker(drive, links, true);
  testing::StderrCapture log;
  ASSERT_TRUE(worker.step(FeedWorker::Clock::now()));
  EXPECT_EQ(worker.headline(), std::nullopt) << log.text();
  EXPECT_EQ(log.count("pelkos-daemon: Drive B: applied 1 change(s) from other Macs"), 1u) << log.text();
  EXPECT_EQ(log.count("pelkos-daemon: Drive B: every head walked; the drive is offered for mounting"), 1u) << log.text();
  EXPECT_FALSE(drive->converging.load());
  EXPECT_EQ(scrubs, 1);
  EXPECT_EQ(drive->publish_nudges.load(), 1u);

  auto reader = index::Index::open(root.join("index.sqlite"));
  ASSERT_TRUE(reader.ok()) << reader.error().display();
  auto child = reader->child_named(0, "report.txt");
  ASSERT_TRUE(child.ok()) << child.error().display();
  EXPECT_TRUE(child->has_value());
}

}  // namespace
}  // namespace pelk::service

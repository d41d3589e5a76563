// The change-journal watch on the built daemon: impacket keeps a CHANGE_NOTIFY pending on a folder
// of a share of the server core, another client of the daemon creates a file on the drive
// (op 11), and the pending request completes with STATUS_NOTIFY_ENUM_DIR within a second. With
// two drives, each with its watch, a change on either completes the requests of both shares.
//
// The share the client holds its request on is served by the directory test backend over a folder
// of its own (the drive's share backend is not part of this test): nothing but the watch, through
// the server core's notify path, can complete it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/journal_watch.h"
#include "smb/adapter/service/testing/notify_peer.h"
#include "smb/adapter/service/testing/notify_server.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::chrono_literals;
using testing::FaultProxy;
using testing::NotifyPeer;
using testing::NotifyServer;
using testing::ServedDaemon;

constexpr uint8_t kOpCreate = 11, kOpChanges = 40;

// One drive served by its own daemon, its watch's link passing through a proxy that counts the
// journal requests, and a share of the server with a client holding a request on its Inbox.
struct WatchedDrive {
  WatchedDrive(NotifyServer& server, const std::string& share) : share(share) {
    auto started = daemon.start();
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    auto made = FaultProxy::start(daemon.home() + "/watch.sock", daemon.drive_socket());
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    if (made) proxy = std::move(*made);
    folder.write("Inbox/.keep", "");
    auto added = server.add_share(share, folder.path());
    EXPECT_TRUE(added.ok()) << (added.ok() ? "" : added.error());
    client = std::make_unique<NotifyPeer>(server.port(), share, "Inbox");
  }
  void watch(NotifyServer& server) {
    server.spawn(watch_journal(share, Daemon::make({proxy->path(), share, nullptr, nullptr}), server.server()));
  }
  // The watch holds its position and waits on its long poll: its second request has reached the
  // daemon, so the first answer (and anything after it) has been taken.
  bool watching(uint64_t requests = 2) const {
    return pelk::testing::eventually([&] { return proxy->requests(kOpChanges) >= requests; });
  }
  // A file made on the drive by another client of the daemon; true when the daemon made it.
  bool create_elsewhere(const std::string& name) const {
    Bytes body;
    wire::put_u64(body, 0);
    wire::put_u8(body, 0);
    wire::put_text(body, name);
    auto r = pelk::testing::daemon_request(daemon.drive_socket(), kOpCreate, body);
    return r.ok() && r->reply.kind == wire::kSuccess;
  }

  std::string share;
  ServedDaemon daemon{PELKOS_DAEMON_PATH};
  std::unique_ptr<FaultProxy> proxy;
  pelk::testing::TempDir folder{"share"};
  std::unique_ptr<NotifyPeer> client;
};

class JournalWatchServed : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server.failure(), ""); }
  // The watches end before their daemons do.
  void TearDown() override { server.stop(); }
  WatchedDrive& drive(const std::string& share) {
    return *drives.emplace_back(std::make_unique<WatchedDrive>(server, share));
  }

  NotifyServer server;
  std::vector<std::unique_ptr<WatchedDrive>> drives;
};

TEST_F(JournalWatchServed, APendingRequestCompletesWithinASecondOfAChangeMadeElsewhere) {
  WatchedDrive& drive = this->drive("Docs");
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(drive.client->await_pending()) << drive.client->transcript();
  drive.watch(server);
  ASSERT_TRUE(drive.watching());
  // The first answer only gave the position.
  EXPECT_EQ(server.held_notifies(), 1u);
  EXPECT_FALSE(drive.client->said_something()) << drive.client->transcript();

  ASSERT_TRUE(drive.create_elsewhere("from-another-mac.txt"));
  const auto made = std::chrono::steady_clock::now();
  EXPECT_EQ(drive.client->await_completed(), testing::kStatusNotifyEnumDir) << drive.client->transcript();
  const auto completed = std::chrono::steady_clock::now();
  EXPECT_LT(completed - made, 1s);
  EXPECT_EQ(server.held_notifies(), 0u);
}

TEST_F(JournalWatchServed, WithTwoDrivesAChangeOnEitherCompletesTheRequestsOfBoth) {
  WatchedDrive& alpha = drive("Alpha");
  WatchedDrive& beta = drive("Beta");
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (WatchedDrive* d : {&alpha, &beta}) ASSERT_TRUE(d->client->await_pending()) << d->client->transcript();
  alpha.watch(server);
  beta.watch(server);
  ASSERT_TRUE(alpha.watching());
  ASSERT_TRUE(beta.watching());

  ASSERT_TRUE(alpha.create_elsewhere("on-alpha.txt"));
  for (WatchedDrive* d : {&alpha, &beta}) {
    EXPECT_EQ(d->client->await_completed(), testing::kStatusNotifyEnumDir) << d->share << d->client->transcript();
  }
  // Alpha's watch asks again from its new position; both clients arm again.
  ASSERT_TRUE(alpha.watching(3));
  for (WatchedDrive* d : {&alpha, &beta}) {
    d->client->arm();
    ASSERT_TRUE(d->client->await_pending()) << d->client->transcript();
  }
  EXPECT_EQ(server.held_notifies(), 2u);

  ASSERT_TRUE(beta.create_elsewhere("on-beta.txt"));
  for (WatchedDrive* d : {&alpha, &beta}) {
    EXPECT_EQ(d->client->await_completed(), testing::kStatusNotifyEnumDir) << d->share << d->client->transcript();
  }
}

}  // namespace
}  // namespace pelk::smb::adapter

// The daemon link against the built daemon: what it lists and looks up is what the daemon holds,
// its refusals come through as the server's kinds, and the faults a fault proxy puts between them
// come out as the link promises: a request that reached the daemon leaves the reached flag set,
// whatever became of its reply.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::LinkRunner;
using smb::testing::ManualTimerClock;

constexpr uint8_t kOpMetadata = 2, kOpList = 3, kOpCreate = 11;

// The field order is the wire order of a create request: parent id, one byte for folder or file,
// then the name. Parent 0 is the root.
Bytes create_body(uint64_t parent, bool folder, const std::string& name) {
  Bytes body;
  wire::put_u64(body, parent);
  wire::put_u8(body, folder ? 1 : 0);
  wire::put_text(body, name);
  return body;
}

// Each test gets a fresh daemon and an empty drive. The helpers talk to the drive's socket
// directly, past the link under test, so their answers can serve as the reference.
class ServedDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  // An item made straight through the daemon's socket.
  uint64_t make(bool folder, const std::string& name) {
    auto r = pelk::testing::daemon_request(served.drive_socket(), kOpCreate, create_body(0, folder, name));
    // A failed create marks the test as failed but does not stop it; the caller then gets id 0.
    EXPECT_TRUE(r.ok() && r->reply.kind == wire::kSuccess) << (r.ok() ? r->text() : r.error());
    if (!r.ok()) return 0;
    wire::Body b(r->reply.body);
    return b.u64().value_or(0);
  }
  // The root's listing as the daemon's own socket gives it.
  std::vector<Item> daemon_listing() {
    Bytes body;
    wire::put_u64(body, 0);
    auto r = pelk::testing::daemon_request(served.drive_socket(), kOpList, body);
    // A refused or failed listing looks the same as an empty one, so callers that need items must
    // also check the count or a name.
    if (!r.ok() || r->reply.kind != wire::kSuccess) return {};
    wire::Body b(r->reply.body);
    // The reply is a 32-bit count followed by that many items. The fields have to be read in
    // exactly this order, since each read moves the cursor on.
    std::vector<Item> out(b.u32().value());
    for (Item& item : out) {
      item.id = b.u64().value();
      item.size = b.u64().value();
      item.version = b.u64().value();
      item.mtime = b.u64().value();
      item.flags = b.u8().value();
      item.name = std::string(b.str().value());
    }
    return out;
  }
  bool daemon_has(const std::string& name) {
    for (const Item& item : daemon_listing()) {
      if (item.name == name) return true;
    }
    return false;
  }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  // Declared after served, so the runner is destroyed before the daemon is killed.
  LinkRunner runner;
};

TEST_F(ServedDrive, ListingsAndLookupsAreWhatTheDaemonHolds) {
  const uint64_t readme = make(false, "readme.txt");
  make(true, "Docs");
  make(false, "b.bin");
  auto link = Daemon::make({served.drive_socket(), "work", clock, nullptr});

  auto listed = runner.run(link->list(0));
  ASSERT_TRUE(listed.ok()) << listed.error().io_text();
  const std::vector<Item> expected = daemon_listing();
  // Guards the comparison below: two empty listings would be equal too.
  EXPECT_EQ(expected.size(), 3u);
  EXPECT_EQ(*listed, expected);

  // The name was created in lower case, so this passes only if the lookup ignores case and still
  // returns the stored spelling.
  auto found = runner.run(link->child(0, "README.TXT"));
  ASSERT_TRUE(found.ok()) << found.error().io_text();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->name, "readme.txt");
  EXPECT_EQ((*found)->id, readme);

  // A missing name is a successful lookup with no value, not an error.
  auto missing = runner.run(link->child(0, "nothing.txt"));
  ASSERT_TRUE(missing.ok()) << missing.error().io_text();
  EXPECT_FALSE(missing->has_value());
}

TEST_F(ServedDrive, AnUnknownItemIsNoItemSaidOnceAsTheDaemonsRefusal) {
  auto link = Daemon::make({served.drive_socket(), "work", clock, nullptr});
  // Capturing starts after the link is made, so the line counts below cover just the metadata
  // request.
  pelk::testing::StderrCapture err;
  auto result = runner.run(link->metadata(999999));
  ASSERT_FALSE(result.ok());
  const NoItem* gone = result.error().io_detail<NoItem>();
  ASSERT_NE(gone, nullptr) << result.error().io_text();
  EXPECT_TRUE(gone->text().starts_with("daemon refused op 2: ")) << gone->text();
  EXPECT_EQ(err.count("pelkos-smb: daemon refused op 2: "), 1u);
  // One line in total, and none saying FAILED: a refusal by the daemon is logged differently from
  // a broken link.
  EXPECT_EQ(err.lines().size(), 1u) << err.text();
  EXPECT_EQ(err.count("FAILED"), 0u);
}

// Sends one create request through each kind of fault and compares three views of it: the link's
// reached flag, the proxy's request count and the daemon's own listing.
TEST_F(ServedDrive, FaultsOnTheWayLeaveTheReachedFlagAsTheRequestGotFar) {
  struct Case {
    const char* name;
    std::optional<FaultProxy::Fault> fault;  // none: connections are refused
    bool reached;
    bool daemon_made_it;
  };
  // With DropReply the daemon does the work and only the answer is lost. With CloseAfterRequest
  // the flag is still set, although nothing is asserted about the item. A refused connection
  // carries no request, so the flag stays clear.
  const Case cases[] = {
      {"dropped.txt", FaultProxy::Fault::DropReply, true, true},
      {"closed.txt", FaultProxy::Fault::CloseAfterRequest, true, false},
      {"refused.txt", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new proxy takes the same socket path in each round; the previous one was destroyed at the
    // end of its round.
    auto proxy = FaultProxy::start(served.home() + "/proxy.sock", served.drive_socket());
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    if (c.fault) {
      (*proxy)->set(kOpCreate, *c.fault);
    } else {
      ASSERT_TRUE((*proxy)->refuse_connections(true).ok());
    }
    auto link = Daemon::make({(*proxy)->path(), "work", clock, nullptr});
    pelk::testing::StderrCapture err;
    std::atomic<bool> reached{false};
    auto result = runner.run(link->call_tracked(kOpCreate, create_body(0, false, c.name), 30s, reached));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), SmbError::Io);
    EXPECT_EQ(reached.load(), c.reached);
    EXPECT_EQ(err.count("pelkos-smb: op 11 FAILED ["), 1u) << err.text();
    // Exactly one request where a fault is set shows that the link did not send the create again
    // after losing the reply.
    EXPECT_EQ((*proxy)->requests(kOpCreate), c.fault ? 1u : 0u);
    if (c.daemon_made_it) {
      // The link can fail before the proxy has counted the daemon's answer, so this is polled.
      // Once it is counted, the item can be looked up at once.
      EXPECT_TRUE(pelk::testing::eventually([&] { return (*proxy)->answered(kOpCreate) == 1; }));
      EXPECT_TRUE(daemon_has(c.name));
    }
    if (!c.fault) {
      EXPECT_FALSE(daemon_has(c.name));
      // Listening again, the same request goes through.
      ASSERT_TRUE((*proxy)->refuse_connections(false).ok());
      // A separate flag keeps this second attempt apart from the one already checked.
      std::atomic<bool> again{false};
      EXPECT_TRUE(runner.run(link->call_tracked(kOpCreate, create_body(0, false, c.name), 30s, again)).ok());
      EXPECT_TRUE(daemon_has(c.name));
    }
  }
}

TEST_F(ServedDrive, AReplyHeldPastTheLimitTimesOutThoughTheDaemonDidTheWork) {
  auto proxy = FaultProxy::start(served.home() + "/proxy.sock", served.drive_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  // Held far beyond any run of this test; the proxy lets go when it ends.
  (*proxy)->set(kOpCreate, FaultProxy::Fault::DelayReply, std::chrono::hours(1));
  auto link = Daemon::make({(*proxy)->path(), "work", clock, nullptr});
  pelk::testing::StderrCapture err;
  std::atomic<bool> reached{false};
  auto pending = runner.start(link->call_tracked(kOpCreate, create_body(0, false, "late.txt"), 30s, reached));
  // Time stands still until the daemon has answered, so the item exists before the timeout is
  // provoked.
  ASSERT_TRUE(pelk::testing::eventually([&] { return (*proxy)->answered(kOpCreate) == 1; }));
  // One second short of the 30s limit the call must still be pending. Waiting for the alarm at 30s
  // first makes sure the timer is set before the clock is moved onto it.
  clock->advance_to(29s);
  ASSERT_TRUE(clock->await_alarm(30s));
  EXPECT_FALSE(pending->done());
  clock->advance_to(30s);
  auto& result = pending->get();
  ASSERT_FALSE(result.ok());
  // What the caller gets is the failure as logged with its id.
  EXPECT_TRUE(result.error().io_text().starts_with("daemon timed out [op ")) << result.error().io_text();
  EXPECT_EQ(err.count("pelkos-smb: op 11 FAILED ["), 1u) << err.text();
  // The flag tells the caller that the create may have taken effect despite the timeout, and the
  // next line shows that it did.
  EXPECT_TRUE(reached.load());
  EXPECT_TRUE(daemon_has("late.txt"));
}

TEST(ServedDaemonOneSocket, TheOneSocketAnswersTheFleetAndTheDrive) {
  ServedDaemon served(PELKOS_DAEMON_PATH, {.one_socket = true});
  auto started = served.start();
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(served.drive_socket(), served.fleet_socket());
  LinkRunner runner;
  auto link = Daemon::make({served.drive_socket(), "work", ManualTimerClock::make(), nullptr});
  auto listed = runner.run(link->list(0));
  ASSERT_TRUE(listed.ok()) << listed.error().io_text();
  EXPECT_TRUE(listed->empty());
  // The listing above is a drive operation and this one asks for the drives, so both kinds are
  // answered on the same socket.
  EXPECT_EQ(runner.run(link->drives()).size(), 1u);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing

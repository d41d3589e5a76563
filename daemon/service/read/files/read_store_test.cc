// Reading files whose blocks are only in the object store (a real one on loopback): a store that
// stopped answering, and a cold open while the store cannot be reached. The store's client signs
// on the fetch pool's threads while the test's thread tears the store down, inside a library the
// thread checker cannot see into, so these run outside the concurrency label; the probe's own
// hand-offs are checked there by the cold-open tests of read_test.cc.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/read/files/read_file.h"
#include "daemon/service/serve/wire/reply.h"
#include "testing/ends_with_its_threads.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/moto.h"
#include "daemon/service/testing/served_drive.h"
#include "tools/fault-store/fault_store.h"
#include "tools/fault-store/keeping_store.h"

namespace pelk::service {
namespace {

using testing::bytes_of;
using testing::u64s;
using Bytes = std::vector<uint8_t>;

class StoreReads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    moto = testing::MotoServer::start(&why);
    ASSERT_TRUE(moto) << why;
    ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
    served = std::make_unique<testing::ServedDrive>("127.0.0.1:" + std::to_string(moto->port()));
    threads.from_here();  // the drive's fetch workers run for the life of the process
  }

  // First, so that it is the last to go: a GET the reader no longer waits for may still run.
  testing::EndsWithItsThreads threads;
  std::unique_ptr<testing::MotoServer> moto;
  std::unique_ptr<testing::ServedDrive> served;
};

TEST_F(StoreReads, AStoppedStoreIsTriedTwiceAndTheReadIsRefusedAsUnreachable) {
  const std::string content = testing::varied(5000, 4);
  const auto id = static_cast<uint64_t>(served->commit("memo", content));
  served->ship_and_evict();
  // Read back from the store first: the blocks really are there.
  EXPECT_EQ(*served->request(4, u64s({id, 0, 100})), bytes_of(content, 0, 100));
  served->ship_and_evict();
  moto.reset();

  testing::StderrCapture err;
  auto got = served->request(4, u64s({id, 100, 100}));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(wire::kind_of(got.error()), kCannotFetch) << wire::text_of(got.error());
  EXPECT_EQ(wire::class_of(got.error()), ops::FailureClass::Transport);
  EXPECT_EQ(wire::text_of(got.error()).rfind("memo: cannot fetch (Unreachable for ", 0), 0u) << wire::text_of(got.error());
  // The retry found the store unreachable and went out as the probe, whose failure ended it.
  EXPECT_TRUE(testing::eventually([&] { return err.count("failed on attempt 1/3, retrying: r2 http: ") >= 1; }))
      << err.text();
  EXPECT_EQ(err.count("failed on attempt 2/3"), 0u) << err.text();
}

TEST_F(StoreReads, AColdOpenWhileTheStoreIsUnreachableIsRefusedCountedAndProbed) {
  const std::string content = testing::varied(3 << 20, 5);
  const int64_t id = served->commit("film", content);
  // Its last bytes are here, its first are not.
  served->ship();
  served->drop_first_block(id);
  const uint64_t size = content.size();
  Daemon& drive = served->drive();
  drive.reach->fail(reach::Fault::Unreachable, 0, "r2 http: connection refused",
                    reach::Reach::Clock::now() - std::chrono::seconds(5));

  testing::StderrCapture err;
  auto refused = served->request(30, u64s({static_cast<uint64_t>(id)}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(wire::kind_of(refused.error()), kCannotFetch);
  EXPECT_EQ(wire::class_of(refused.error()), ops::FailureClass::Transport);
  const std::string words = wire::text_of(refused.error());
  EXPECT_EQ(words.rfind("film: ", 0), 0u) << words;
  const std::string reason = drive.reach->state().message.value_or("");
  EXPECT_NE(reason.find("r2 http: connection refused"), std::string::npos) << reason;
  EXPECT_NE(words.find(" of " + std::to_string(size) + " bytes are on this Mac and backend unreachable for 5s: " + reason),
            std::string::npos)
      << words;
  {
    std::lock_guard<std::mutex> hold(drive.refusals.lock);
    EXPECT_EQ(drive.refusals.value.total, 1u);
    EXPECT_EQ(drive.refusals.value.last_name, "film");
  }
  // The probe's fetch reached the store: the drive is online again and opens are let through.
  EXPECT_TRUE(testing::eventually([&] {
    return err.count("pelkos-daemon: Reads: probe on film reached the backend; cold opens are allowed again") == 1;
  })) << err.text();
  EXPECT_TRUE(served->request(30, u64s({static_cast<uint64_t>(id)})).ok());
}

using SlowStore = faultstore::KeepingStore;

TEST(SlowReads, AReadOfHalfASecondOrMoreIsLoggedWithWhereItsTimeWent) {
  testing::EndsWithItsThreads threads;
  SlowStore store;
  std::string why;
  store.server = faultstore::FaultStore::start([&](const faultstore::Request& req) { return store.answer(req); }, &why);
  ASSERT_TRUE(store.server) << why;
  testing::ServedDrive served(store.server->endpoint());
  threads.from_here();  // the drive's fetch workers run for the life of the process
  const std::string content = testing::varied(20000, 6);
  const auto id = static_cast<uint64_t>(served.commit("slow", content));
  served.ship_and_evict();
  {
    std::lock_guard hold(store.mu);
    store.delay_ms = 600;
  }
  testing::StderrCapture err;
  auto got = served.request(4, u64s({id, 4096, 8192}));
  ASSERT_TRUE(got.ok()) << wire::text_of(got.error());
  EXPECT_EQ(*got, bytes_of(content, 4096, 8192));
  const std::regex line(
      "pelkos-daemon: Reads: a read of slow \\(8 KB at byte 4096\\) took (\\d+) ms at unix ms \\d{13}: \\d+ ms "
      "waiting for the index, \\d+ ms in it, (\\d+) ms reading");
  size_t seen = 0;
  for (const std::string& l : err.lines()) {
    std::smatch m;
    if (!std::regex_search(l, m, line)) continue;
    seen++;
    EXPECT_GE(std::stoi(m[1]), 600) << l;
    EXPECT_GE(std::stoi(m[1]), std::stoi(m[2])) << l;
  }
  EXPECT_EQ(seen, 1u) << err.text();
}

}  // namespace
}  // namespace pelk::service

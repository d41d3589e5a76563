// The two-machine harness: both machines read one feed from one authority and one object store,
// each with an index of its own.
#include "testing/two_machines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelk::testing {
namespace {

struct TwoMachinesTest : ::testing::Test {
  static void SetUpTestSuite() {
    std::string why;
    moto = MotoServer::start(&why).release();
    ASSERT_NE(moto, nullptr) << why;
  }
  static void TearDownTestSuite() {
    delete moto;
    moto = nullptr;
  }
  static MotoServer* moto;
};
MotoServer* TwoMachinesTest::moto = nullptr;

TEST_F(TwoMachinesTest, BothMachinesSeeTheSameFeedAndStoreEachWithAnIndexOfItsOwn) {
  ASSERT_NE(moto, nullptr);
  std::string why;
  auto two = TwoMachines::start(*moto, &why);
  ASSERT_TRUE(two) << why;
  Machine& a = two->a();
  Machine& b = two->b();
  EXPECT_NE(a.device, b.device);
  EXPECT_NE(a.root->path(), b.root->path());

  // What A puts in the store, B reads back.
  const std::string key = std::string(TwoMachines::kPrefix) + "c/" + a.device + "/m/" + std::string(64, 'a');
  const std::vector<uint8_t> sealed = {1, 2, 3, 4, 5};
  auto put = a.store.put(key, sealed);
  ASSERT_TRUE(put.ok()) << put.error().text();
  auto got = b.store.get(key, 1024);
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(got->bytes, sealed);

  // A version A publishes reaches both machines' feed with A's device, and both see the same heads.
  two->authority().publish_as(TwoMachines::kDrive, a.device, "f1", false, key);
  auto from_a = a.source().changes(std::nullopt);
  auto from_b = b.source().changes(std::nullopt);
  ASSERT_TRUE(from_a.ok()) << from_a.error().message;
  ASSERT_TRUE(from_b.ok()) << from_b.error().message;
  ASSERT_TRUE(from_a->has_value() && from_b->has_value());
  EXPECT_EQ((*from_a)->changes, (*from_b)->changes);
  EXPECT_EQ((*from_a)->cursor, (*from_b)->cursor);
  ASSERT_EQ((*from_b)->changes.size(), 1u);
  EXPECT_EQ((*from_b)->changes[0].device, a.device);
  EXPECT_EQ((*from_b)->changes[0].manifest_key, key);
  auto heads_a = a.source().heads(std::nullopt);
  auto heads_b = b.source().heads(std::nullopt);
  ASSERT_TRUE(heads_a.ok() && heads_b.ok());
  EXPECT_EQ(heads_a->heads, heads_b->heads);
  EXPECT_EQ(heads_a->as_of, heads_b->as_of);

  // The authority knows each machine by its own device.
  ASSERT_TRUE(gateway::report_walk(b.gateway, TwoMachines::kDrive, 1).ok());
  EXPECT_EQ(two->authority().walks_recorded(TwoMachines::kDrive), (std::vector<std::string>{b.device}));

  // The indexes are apart: a folder made on A is not on B.
  ASSERT_TRUE(a.index.mkdir_in(0, "Only on A").ok());
  auto on_a = a.index.conn().query_int("SELECT COUNT(*) FROM files WHERE name = 'Only on A'");
  auto on_b = b.index.conn().query_int("SELECT COUNT(*) FROM files WHERE name = 'Only on A'");
  ASSERT_TRUE(on_a.ok() && on_b.ok());
  EXPECT_EQ(on_a->value_or(-1), 1);
  EXPECT_EQ(on_b->value_or(-1), 0);
}

}  // namespace
}  // namespace pelk::testing

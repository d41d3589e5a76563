// A pack PUT to a real S3-compatible store (moto_server on loopback) by a process that dies before
// recording it is sent again by the next pass under the same key with the same bytes, so the
// bucket gains no second object.
#include <gtest/gtest.h>

#include <csignal>

#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/remote/s3/r2.h"
#include "testing/crash.h"
#include "testing/dirty_drive.h"
#include "testing/moto.h"

namespace pelk::s3 {
namespace {

class PayloadReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = testing::MotoServer::start(&why);
    ASSERT_NE(server_, nullptr) << why;
    ASSERT_TRUE(server_->create_bucket("drive", &why)) << why;
  }
  R2 client() const {
    return R2::with_prefix(R2("127.0.0.1:" + std::to_string(server_->port()), "drive", "AKIDTEST", "SECRETTEST"),
                           "d1/w/p");
  }
  // The sink of the upload worker: one PUT through the client, named by the pack's bytes.
  static upload::Sink sink_of(const R2& r2, std::vector<std::string>* keys = nullptr) {
    return [&r2, keys](const upload::Payload& p) -> Result<std::string, std::string> {
      auto put = r2.put_payload(p.bytes, nullptr);
      if (!put) return Err(put.error().text());
      if (keys) keys->push_back(put->first);
      return put->first;
    };
  }

  std::unique_ptr<testing::MotoServer> server_;
};

TEST_F(PayloadReplay, APutThatLandedUnrecordedIsSentAgainUnderTheSameKey) {
  testing::DirtyDrive d;
  const std::vector<testing::BlockHash> blocks = {d.add(300'000, 1), d.add(500'000, 2), d.add(700'000, 3)};
  d.close_index();

  // The child uploads the pack and dies once the PUT has returned, before recording it.
  const testing::ChildEnd end = testing::run_child(
      [&] {
        d.open_index();
        const R2 r2 = client();
        upload::UploadBuffer buffer(d.stores(), d.key(), upload::StreamCount{2, true});
        (void)buffer.flush(d.index(), sink_of(r2));
      },
      testing::FaultArm{"upload.landed", 1, fault::Action::kill}, 120000);
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();

  const R2 r2 = client();
  auto before = r2.list("d1/w/p/");
  ASSERT_TRUE(before.ok()) << before.error().text();
  ASSERT_EQ(before->size(), 1u) << "the PUT landed";
  auto landed = r2.get(before->at(0).key, 64 << 20);
  ASSERT_TRUE(landed.ok()) << landed.error().text();

  d.open_index();
  EXPECT_EQ(d.intents(), 1) << "the intent outlived the process";
  for (const auto& h : blocks) EXPECT_TRUE(d.dirty(h));

  std::vector<std::string> keys;
  upload::UploadBuffer buffer(d.stores(), d.key(), upload::StreamCount{2, true});
  auto shipped = buffer.flush(d.index(), sink_of(r2, &keys));
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(keys, std::vector<std::string>{before->at(0).key}) << "the same key, and nothing else";
  auto again = r2.get(keys.at(0), 64 << 20);
  ASSERT_TRUE(again.ok()) << again.error().text();
  EXPECT_EQ(again->bytes, landed->bytes);
  auto after = r2.list("d1/w/p/");
  ASSERT_TRUE(after.ok()) << after.error().text();
  EXPECT_EQ(after->size(), 1u);
  EXPECT_EQ(d.intents(), 0);
  for (const auto& h : blocks) EXPECT_FALSE(d.dirty(h));
  EXPECT_EQ(d.location(blocks[0]), keys[0] + "@0");
}

}  // namespace
}  // namespace pelk::s3

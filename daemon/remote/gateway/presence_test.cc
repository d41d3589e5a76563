#include "daemon/remote/gateway/presence.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

TEST(Presence, BodiesNameUploadsOnlyWhenThereAreSome) {
  EXPECT_EQ(presence_body_with({}, {}), R"({"files":[]})");
  EXPECT_EQ(presence_body_with({{"f\"1", 5}}, {}), R"({"files":[{"file":"f\"1","since":5}]})");
  // The values follow the struct's field order: size 10, sent 4, idle_ms 7, mtime 8, since 9. The
  // sealed name comes out as lower-case hex.
  UploadReport u{"f", "p", {0xab, 0x01}, 10, 4, 7, 8, 9};
  EXPECT_EQ(presence_body_with({}, {u}),
            R"({"files":[],"uploads":[{"file":"f","parent":"p","name_sealed":"ab01","size":10,"sent":4,)"
            R"("idle_ms":7,"mtime":8,"since":9}]})");
}

TEST(Presence, RepliesKeepWhatCanBeReadAndCountTheRest) {
  // The smallest accepted reply: holds is required even when empty, and a missing uploads array
  // stays nullopt instead of becoming an empty list.
  auto bare = presence_reply_full(200, "p", R"({"holds":[]})");
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->holds.empty());
  EXPECT_FALSE(bare->uploads.has_value());
  EXPECT_TRUE(bare->ignored.empty());
  EXPECT_FALSE(bare->feed.has_value());

  // Fields shared by the three uploads below, which differ in name_sealed and sent: the first
  // claims 99 sent of 10, the second has an odd number of hex digits, the third has no sent.
  const std::string upload =
      R"("file":"f","parent":"p","device":"m","size":10,"idle_ms":1,"mtime":2,"since":3,"age_ms":4,"state":"live")";
  const std::string body = R"({"holds":[{"file":"f","device":"m","since":1,"state":"closing","mine":true}],)"
                           R"("uploads":[{"name_sealed":"AB01","sent":99,)" + upload + R"(},)"
                           R"({"name_sealed":"abc","sent":1,)" + upload + R"(},)"
                           R"({"name_sealed":"ab",)" + upload + R"(}],)"
                           R"("uploads_ignored":[{"file":"x","why":"too old"},{"file":"y"}],)"
                           R"("feed":{"s":"}","inc":2,"top":40}})";
  auto full = presence_reply_full(200, "p", body);
  ASSERT_TRUE(full.ok()) << full.error().text();
  ASSERT_EQ(full->holds.size(), 1u);
  EXPECT_FALSE(full->holds[0].live);
  EXPECT_TRUE(full->holds[0].mine);
  ASSERT_TRUE(full->uploads.has_value());
  ASSERT_EQ(full->uploads->size(), 1u);
  EXPECT_EQ((*full->uploads)[0].sent, 10u);  // never more than the size
  EXPECT_EQ((*full->uploads)[0].name_sealed, (std::vector<uint8_t>{0xab, 0x01}));
  EXPECT_EQ(full->unreadable_uploads, 2u);  // odd-length name, missing sent
  EXPECT_EQ(full->ignored, (std::vector<std::pair<std::string, std::string>>{{"x", "too old"}}));
  // The feed has a "}" inside a string ahead of inc and top, so reading both shows that this brace
  // did not end the object.
  ASSERT_TRUE(full->feed.has_value());
  EXPECT_EQ(*full->feed, (FeedPosition{2, 40}));

  // A feed without top is dropped while the reply still succeeds. The replies after it fail, and
  // their errors name the missing key and quote the text that lacks it.
  EXPECT_FALSE(presence_reply_full(200, "p", R"({"holds":[],"feed":{"inc":2}})")->feed.has_value());
  auto stateless = presence_reply_full(200, "p", R"({"holds":[{"file":"f","device":"m","since":1}]})");
  ASSERT_FALSE(stateless.ok());
  EXPECT_EQ(stateless.error().text(), R"(r2 the gateway's reply has no state: {"file":"f","device":"m","since":1})");
  auto sinceless = presence_reply_full(200, "p", R"({"holds":[{"file":"f","device":"m","state":"live"}]})");
  ASSERT_FALSE(sinceless.ok());
  EXPECT_EQ(sinceless.error().text().rfind("r2 a presence hold has no since: ", 0), 0u);
  EXPECT_EQ(presence_reply_full(200, "p", "{}").error().text(), "r2 the presence reply has no holds array: {}");
}

TEST(Presence, AnotherMachinesOpenFileComesBackAsAHold) {
  testing::TempDir dir;
  standin::Options opt;
  opt.db_path = dir.join("gateway.db");
  opt.tokens = {"mac-a", "mac-b"};
  std::string why;
  auto s = standin::Standin::start(opt, &why);
  ASSERT_TRUE(s) << why;
  auto a = Gateway::create(s->base(), "mac-a");
  auto b = Gateway::create(s->base(), "mac-b");
  ASSERT_TRUE(a.ok() && b.ok());
  s->publish_as("drv", "mac-a", "f1", false, "m");
  // Order matters: the first machine must report f1 as open before the second one asks. The second
  // sends empty lists and still learns of the hold, with the since of 1234 that the first one
  // gave.
  ASSERT_TRUE(presence_with_uploads(*a, "drv", {{"f1", 1234}}, {}).ok());
  auto seen = presence_with_uploads(*b, "drv", {}, {});
  ASSERT_TRUE(seen.ok()) << seen.error().text();
  ASSERT_EQ(seen->holds.size(), 1u);
  EXPECT_EQ(seen->holds[0].file, "f1");
  EXPECT_EQ(seen->holds[0].device, "mac-a");
  EXPECT_EQ(seen->holds[0].since, 1234u);
  EXPECT_TRUE(seen->holds[0].live);
  EXPECT_EQ(seen->feed, (FeedPosition{1, 1}));
}

}  // namespace
}  // namespace pelk::gateway

// Named streams through the dispatcher on a real drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/service/testing/served_drive.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

// GoogleTest builds a new fixture for each test, so streams set in one test do not show up in
// another.
class Streams : public ::testing::Test {
 protected:
  // The remove argument comes last only so that it can have a default; on the wire its byte goes
  // before the data.
  wire::OpResult set(int64_t id, const std::string& name, const std::string& data, uint8_t remove = 0) {
    return d.ask(18, BodyOf{}.u64(static_cast<uint64_t>(id)).text(name).u8(remove).raw(data));
  }
  std::vector<std::pair<std::string, uint64_t>> listed(int64_t id) {
    auto r = d.ask(16, BodyOf{}.u64(static_cast<uint64_t>(id)));
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    std::vector<std::pair<std::string, uint64_t>> out;
    // EXPECT_TRUE does not stop the test, so a failed reply has to leave here before it is
    // dereferenced.
    if (!r.ok()) return out;
    wire::Body in(*r);
    uint32_t n = in.u32().value();
    for (uint32_t i = 0; i < n; ++i) {
      std::string name(in.str().value());
      out.emplace_back(name, in.u64().value());
    }
    // Leftover bytes would mean that this reader and the reply disagree about the layout.
    EXPECT_EQ(in.left(), 0u);
    return out;
  }

  ServedDrive d;
};

TEST_F(Streams, WrittenReadListedReplacedAndRemoved) {
  int64_t file = d.file(0, "photo.jpg");
  EXPECT_TRUE(listed(file).empty());
  ASSERT_TRUE(set(file, "tags", "first").ok());
  ASSERT_TRUE(set(file, "tags", "second!").ok());
  ASSERT_TRUE(set(file, "Tags", "x").ok());  // names compare byte for byte
  // The capital comes first because "T" is a smaller byte than "t". The length 7 belongs to
  // "second!", which shows that the second write replaced the five bytes of "first".
  EXPECT_EQ(listed(file), (std::vector<std::pair<std::string, uint64_t>>{{"Tags", 1}, {"tags", 7}}));
  auto got = d.ask(17, BodyOf{}.u64(static_cast<uint64_t>(file)).text("tags"));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(got->begin(), got->end()), "second!");

  // The data sent along with a removal is neither stored nor an error, and removing a stream that
  // was never there succeeds too.
  auto removed = set(file, "tags", "ignored", 1);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed->empty());
  auto again = set(file, "never-there", "", 1);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(listed(file), (std::vector<std::pair<std::string, uint64_t>>{{"Tags", 1}}));
  // The quote inside the name comes back escaped, so the quoted name in the error still has a
  // clear end.
  EXPECT_EQ(ServedDrive::error_of(d.ask(17, BodyOf{}.u64(static_cast<uint64_t>(file)).text("ta\"gs"))),
            "item " + std::to_string(file) + " has no stream \"ta\\\"gs\"");
  EXPECT_EQ(ServedDrive::error_of(d.ask(16, BodyOf{}.u64(4242))), "no item 4242");
}

TEST_F(Streams, MalformedRequestsAndNamesAreRefusedBeforeTheIndex) {
  int64_t file = d.file(0, "a");
  const uint64_t id = static_cast<uint64_t>(file);
  // The short bodies break off at different places. For op 17, four bytes fail the length check,
  // while eight bytes pass it and fail on the name; for op 18 with a name but no flag, the flag's
  // read fails. The string with a zero byte needs its explicit length, or it would end at "a".
  struct Case {
    uint8_t op;
    wire::Bytes body;
    std::string error;
  } cases[] = {
      {17, BodyOf{}.u64(id), "short body"},
      {17, BodyOf{}.u32(1), "short body"},
      {16, BodyOf{}.u32(1), "short body"},
      {18, BodyOf{}.u64(id).text("tags"), "short body"},
      {18, BodyOf{}.u64(id), "short body"},
      {18, BodyOf{}.u64(id).text("").u8(0).raw("x"), "bad stream name \"\""},
      {18, BodyOf{}.u64(id).text(std::string("a\0b", 3)).u8(0), "bad stream name \"a\\0b\""},
      {18, BodyOf{}.u64(id).text("\xff").u8(0), "not utf-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServedDrive::error_of(d.ask(c.op, c.body)), c.error) << int(c.op) << " " << c.body.size();
  }
  // None of the refused writes left a stream behind.
  EXPECT_TRUE(listed(file).empty());
}

TEST_F(Streams, SixteenMebibytesAreStoredAndOneByteMoreIsRefusedEvenForARemoval) {
  int64_t file = d.file(0, "big");
  // The cap is 16 * 1024 * 1024 = 16777216 bytes and is itself allowed, so the first refused size
  // is 16777217.
  const std::string cap(kStreamCap, 'z');
  ASSERT_TRUE(set(file, "rsrc", cap).ok());
  const std::string refused = "stream \"rsrc\" is 16777217 bytes; the cap is 16777216";
  EXPECT_EQ(ServedDrive::error_of(set(file, "rsrc", cap + "z")), refused);
  EXPECT_EQ(ServedDrive::error_of(set(file, "rsrc", cap + "z", 1)), refused);
  // Neither refusal touched the stored stream: the write did not shorten it and the removal did
  // not take it away.
  EXPECT_EQ(listed(file), (std::vector<std::pair<std::string, uint64_t>>{{"rsrc", kStreamCap}}));
  auto got = d.ask(17, BodyOf{}.u64(static_cast<uint64_t>(file)).text("rsrc"));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->size(), kStreamCap);
}

}  // namespace
}  // namespace pelk::tree

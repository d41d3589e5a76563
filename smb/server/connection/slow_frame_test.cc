/*
 * Feeds SlowFrames made-up durations and checks which frames yield a line and what it says. Each
 * test has its own object, so counts start at zero and the process-wide report stays out of it.
 */
#include "smb/server/connection/slow_frame.h"

#include <gtest/gtest.h>

#include "smb/server/testing/request_frames.h"

namespace pelk::smb {
namespace {

using std::chrono::milliseconds;

TEST(SlowFrames, WritesTheFirst200ThenPowersOfTwo) {
  SlowFrames report;
  const Bytes frame = testing::on_file(Command::Write, FileId{1, 1});
  std::vector<uint64_t> reported;
  // All 600 frames are slow at 600 ms. The first 200 yield a line, then 256 and 512, which makes
  // 202.
  for (uint64_t n = 1; n <= 600; ++n) {
    if (report.note(frame, milliseconds(300), true, milliseconds(300), 0)) reported.push_back(n);
  }
  ASSERT_EQ(reported.size(), 202u);
  EXPECT_EQ(reported[199], 200u);
  EXPECT_EQ(reported[200], 256u) << "the 201st to 255th are not reported";
  EXPECT_EQ(reported[201], 512u);
}

TEST(SlowFrames, IgnoresFramesUnderHalfASecond) {
  SlowFrames report;
  const Bytes frame = testing::on_file(Command::Read, FileId{1, 1});
  // 200 + 299 = 499 ms, one short of the limit; the 500 ms below is just enough.
  EXPECT_FALSE(report.note(frame, milliseconds(200), false, milliseconds(299), 0));
  // The quick frame was not counted: the next slow one is the first.
  auto line = report.note(frame, milliseconds(0), false, milliseconds(500), 0);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("(1 so far)"), std::string::npos) << *line;
}

TEST(SlowFrames, SaysWhereTheTimeWent) {
  SlowFrames report;
  EXPECT_EQ(report.note(testing::on_file(Command::Read, FileId{1, 1}), milliseconds(120), false, milliseconds(880),
                        1700000000123),
            "pelkos-smb: an SMB Read took 1000 ms at unix ms 1700000000123: 120 ms queued as a read, 880 ms "
            "running (1 so far)\n");
  // Five bytes are too few for a header, so the name is "unparsed". The same object is used again,
  // hence the count of 2.
  EXPECT_EQ(report.note(Bytes(5, 0), milliseconds(600), true, milliseconds(0), 5),
            "pelkos-smb: an SMB unparsed took 600 ms at unix ms 5: 600 ms queued in the lane, 0 ms running (2 so far)\n");
}

}  // namespace
}  // namespace pelk::smb

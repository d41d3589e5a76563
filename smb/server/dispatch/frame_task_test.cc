// The frame task as the reader runs it: the reply goes into the writer channel, a frame that ends
// the connection sends nothing and says so, and every frame is reported to slow_frame.
#include "smb/server/dispatch/frame_task.h"

#include <gtest/gtest.h>

#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/logon_client.h"

namespace pelk::smb {
namespace {

using testing::RequestFields;

struct Reported {
  size_t frames = 0;
  bool in_lane = false;
  std::chrono::nanoseconds queued{0};
};

// The callback captures `reported` by reference, so it must outlive the job. The 3 ms and the
// in_lane flag are fixed so that the test can find the same values in `reported` and know
// run_frame passed them on unchanged.
FrameJob job_for(testing::DispatchFixture& f, Bytes frame, Reported& reported) {
  return FrameJob{.frame = std::move(frame),
                  .queued_for = std::chrono::milliseconds(3),
                  .in_lane = true,
                  .conn = f.conn,
                  .state = f.rig.state(),
                  .writer = *f.rig.first().sender,
                  .slow_frame = [&reported](std::span<const uint8_t>, std::chrono::nanoseconds queued, bool in_lane,
                                            std::chrono::nanoseconds) {
                    ++reported.frames;
                    reported.in_lane = in_lane;
                    reported.queued = queued;
                  }};
}

// Both jobs share the fixture's connection, so what the first NEGOTIATE settled still stands when
// the same bytes arrive again.
TEST(RunFrame, TheReplyGoesToTheWriterAndASecondNegotiateSendsNothing) {
  testing::DispatchFixture f;
  Reported reported;
  const uint16_t dialects[] = {0x0210};
  const Bytes negotiate =
      testing::request(RequestFields{.command = Command::Negotiate}, testing::negotiate_body(dialects));

  auto first = f.rig.await(run_frame(job_for(f, negotiate, reported)));
  EXPECT_FALSE(first.end_connection);
  // The job sets no read_only_marker, and without one a successful reply yields no open.
  EXPECT_FALSE(first.read_only_open);
  auto sent = f.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(testing::status_of(sent[0]), STATUS_SUCCESS);

  auto second = f.rig.await(run_frame(job_for(f, negotiate, reported)));
  EXPECT_TRUE(second.end_connection);
  // This relies on the earlier f.sent() having taken the first reply out of the channel.
  EXPECT_TRUE(f.sent().empty());

  // The frame that ended the connection counts too, since run_frame reports before it looks at
  // end_connection.
  EXPECT_EQ(reported.frames, 2u);
  EXPECT_TRUE(reported.in_lane);
  EXPECT_EQ(reported.queued, std::chrono::milliseconds(3));
}

}  // namespace
}  // namespace pelk::smb

// CREATE and CLOSE reached through dispatch: a compound's related CLOSE ends the open its CREATE
// made, by the FileId the CREATE answered.
#include <filesystem>

#include <gtest/gtest.h>

#include "smb/server/dispatch/dispatch.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/request_frames.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using testing::RequestIds;

TEST(OpenCompound, ARelatedCloseEndsTheOpenItsCreateMade) {
  pelk::testing::TempDir folder("smb-compound");
  std::filesystem::create_directories(folder.join("share"));
  auto backend = testing::DirectoryBackend::make({.root = folder.join("share")}).value();
  testing::HandlerRig rig;
  const uint64_t sid = rig.log_on(0x0311);
  SharedTree tree = rig.connect_tree(rig.first(), sid, 4, backend, true);

  const RequestIds related{~0ull, ~0u, 11};
  const Bytes frame = testing::compound({
      testing::request(Command::Create, RequestIds{sid, 4, 10},
                       testing::create_body({.name = "made.txt", .desired_access = 0x40000000, .disposition = 2})),
      testing::with_flags(testing::request(Command::Close, related, testing::close_body(testing::kRelatedFileId, 0x1)),
                          kFlagRelatedOperations),
  });
  RequestContext ctx{rig.first().conn, rig.state()};
  auto reply = rig.await(dispatch_frame_given(ctx, std::nullopt, frame));
  ASSERT_TRUE(reply.reply);
  const auto responses = testing::responses_of(*reply.reply);
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(testing::status_of(responses[0]), STATUS_SUCCESS);
  EXPECT_EQ(le64(responses[0].data() + 128), 1u);  // FileId (1, 1)
  EXPECT_EQ(testing::status_of(responses[1]), STATUS_SUCCESS);
  EXPECT_EQ(le16(responses[1].data() + 64 + 2), 0x1);    // post-query echoed
  EXPECT_EQ(le32(responses[1].data() + 64 + 56), 0x80u);  // the attributes of the file made
  EXPECT_TRUE(tree->unguarded().opens.read()->empty());
  EXPECT_TRUE(std::filesystem::exists(folder.join("share/made.txt")));
}

}  // namespace
}  // namespace pelk::smb

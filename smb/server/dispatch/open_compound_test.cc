// CREATE and CLOSE reached through dispatch: a compound's related CLOSE ends the open its CREATE
// made, by the FileId the CREATE answered.
#include <filesystem>
#include <memory>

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

// A session with tree 4 over a fresh folder's "share".
class OpenCompound : public ::testing::Test {
 protected:
  // The share folder has to exist before the backend is made over it, and the logon has to come
  // before the tree connect, which needs its session id.
  OpenCompound() {
    std::filesystem::create_directories(folder.join("share"));
    backend = testing::DirectoryBackend::make({.root = folder.join("share")}).value();
    sid = rig.log_on(0x0311);
    tree = rig.connect_tree(rig.first(), sid, 4, backend, true);
  }

  // Declared first and so destroyed last: the folder outlives the backend and the rig that work in
  // it.
  pelk::testing::TempDir folder{"smb-compound"};
  std::shared_ptr<testing::DirectoryBackend> backend;
  testing::HandlerRig rig;
  uint64_t sid = 0;
  SharedTree tree;
};

TEST_F(OpenCompound, ARelatedCloseEndsTheOpenItsCreateMade) {

  // All-ones SessionId and TreeId stand for those of the request before. The MessageId stays a
  // real one, 11, following the CREATE's 10.
  const RequestIds related{~0ull, ~0u, 11};
  // The CLOSE is built before any FileId exists, so it can succeed only if dispatch carries the
  // CREATE's FileId over to it. Its 0x1 flag asks for the file's attributes in the answer.
  const Bytes frame = testing::compound({
      testing::request(Command::Create, RequestIds{sid, 4, 10},
                       testing::create_body({.name = "made.txt", .desired_access = 0x40000000, .disposition = 2})),
      testing::with_flags(testing::request(Command::Close, related, testing::close_body(testing::kRelatedFileId, 0x1)),
                          kFlagRelatedOperations),
  });
  RequestContext ctx{rig.first().conn, rig.state()};
  auto reply = rig.await(dispatch_frame_given(ctx, std::nullopt, frame));
  ASSERT_TRUE(reply.reply);
  // A reply may be held in several pieces, so it is flattened before being cut into its responses.
  const auto responses = testing::responses_of(reply.reply->flatten());
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(testing::status_of(responses[0]), STATUS_SUCCESS);
  EXPECT_EQ(le64(responses[0].data() + 128), 1u);  // FileId (1, 1)
  EXPECT_EQ(testing::status_of(responses[1]), STATUS_SUCCESS);
  // The header takes 64 bytes; in the CLOSE body after it, the flags lie at offset 2 and the
  // attributes at 56.
  EXPECT_EQ(le16(responses[1].data() + 64 + 2), 0x1);    // post-query echoed
  EXPECT_EQ(le32(responses[1].data() + 64 + 56), 0x80u);  // the attributes of the file made
  // A success status alone would not prove that the open is gone, so the tree's own table is
  // checked as well.
  EXPECT_TRUE(tree->unguarded().opens.read()->empty());
  EXPECT_TRUE(std::filesystem::exists(folder.join("share/made.txt")));
}

TEST_F(OpenCompound, RequestsRelatedToAFlushActOnTheOpenTheFlushNamed) {
  // The open is made in a frame of its own; the next frame flushes it and then, related, flushes
  // or closes "the same file" by the all-0xFF FileId.
  RequestContext ctx{rig.first().conn, rig.state()};
  // MessageIds run on across both rounds: the first uses 10 for CREATE, 11 and 12 for the compound
  // and 13 for the closing CLOSE, and the second uses 14, 15 and 16.
  uint64_t mid = 10;

  for (Command second : {Command::Flush, Command::Close}) {
    SCOPED_TRACE(second == Command::Flush ? "FLUSH, FLUSH" : "FLUSH, CLOSE");
    // The file from the first round is still on disk in the second. Disposition 5 overwrites an
    // existing file or creates a new one, whereas the 2 used in the test above fails if the name
    // exists.
    const Bytes create = testing::request(
        Command::Create, RequestIds{sid, 4, mid++},
        testing::create_body({.name = "made.txt", .desired_access = 0x40000000, .disposition = 5}));
    auto created = rig.await(dispatch_frame_given(ctx, std::nullopt, create));
    ASSERT_TRUE(created.reply);
    const Bytes response = testing::responses_of(created.reply->flatten()).at(0);
    ASSERT_EQ(testing::status_of(response), STATUS_SUCCESS);
    // The two halves lie side by side at 128 and 136. The leading FLUSH names this id outright,
    // and it is the only place the second request can get it from.
    const FileId made{le64(response.data() + 128), le64(response.data() + 136)};

    // `mid` is still the FLUSH's own id here, so the related request gets the one after it; both
    // are used up by the `mid += 2` below.
    const RequestIds related{~0ull, ~0u, mid + 1};
    const Bytes second_body = second == Command::Close ? testing::close_body(testing::kRelatedFileId)
                                                       : testing::body_with_file(Command::Flush, testing::kRelatedFileId);
    const Bytes frame = testing::compound({
        testing::request(Command::Flush, RequestIds{sid, 4, mid}, testing::body_with_file(Command::Flush, made)),
        testing::with_flags(testing::request(second, related, second_body), kFlagRelatedOperations),
    });
    mid += 2;
    auto reply = rig.await(dispatch_frame_given(ctx, std::nullopt, frame));
    ASSERT_TRUE(reply.reply);
    const auto responses = testing::responses_of(reply.reply->flatten());
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(testing::status_of(responses[0]), STATUS_SUCCESS);
    EXPECT_EQ(testing::status_of(responses[1]), STATUS_SUCCESS);
    // FLUSH leaves the open in place and CLOSE removes it, so the count shows that the second
    // request reached the right open.
    EXPECT_EQ(tree->unguarded().opens.read()->size(), second == Command::Close ? 0u : 1u);
    // After two flushes the open is still there. Without this CLOSE it would last into the next
    // round, where the table is expected to be empty.
    if (second == Command::Flush) {
      rig.await(dispatch_frame_given(ctx, std::nullopt,
                                     testing::request(Command::Close, RequestIds{sid, 4, mid++}, testing::close_body(made))));
    }
  }
}

}  // namespace
}  // namespace pelk::smb

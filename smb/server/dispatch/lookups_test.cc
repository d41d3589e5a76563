// The statuses clients get for stale ids, from the lookups every handler goes through.
#include "smb/server/handlers/lookups.h"

#include <gtest/gtest.h>

#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb {
namespace {

using testing::run_awaitable;

// The form decides whether the header carries a TreeId (the second value of SyncForm) or an
// AsyncId, which takes the same bytes on the wire.
Smb2Header header(uint64_t session_id, std::variant<SyncForm, AsyncForm> form) {
  Smb2Header h;
  h.command = Command::Create;
  h.session_id = session_id;
  h.form = form;
  return h;
}

// Tree 2 does exist, but under session 6. Asking for it through session 5 shows that a TreeId is
// looked up within its own session and not across the connection.
TEST(Lookups, StaleIdsGetTheirStatuses) {
  testing::DispatchFixture f;
  f.add_session(5, SecretKey(), 1);
  f.add_session(6, SecretKey(), 2);
  struct Case {
    const char* what;
    Smb2Header header;
    std::optional<uint32_t> status;  // none: the tree is found
  };
  // SessionId 0 and an unknown id must give the same status. The async case uses the valid session
  // 5, so its error can come only from the missing TreeId.
  const Case cases[] = {
      {"SessionId 0", header(0, SyncForm{0, 1}), STATUS_USER_SESSION_DELETED},
      {"unknown SessionId", header(9, SyncForm{0, 1}), STATUS_USER_SESSION_DELETED},
      {"async header on a valid session", header(5, AsyncForm{1}), STATUS_INVALID_PARAMETER},
      {"TreeId 7", header(5, SyncForm{0, 7}), STATUS_NETWORK_NAME_DELETED},
      {"another session's tree", header(5, SyncForm{0, 2}), STATUS_NETWORK_NAME_DELETED},
      {"the session's tree", header(5, SyncForm{0, 1}), std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = run_awaitable(lookup_session_tree(*f.conn, c.header));
    // The ASSERTs come first because error() and the value are each meaningful for one outcome
    // only.
    if (c.status) {
      ASSERT_FALSE(found.ok()) << c.what;
      EXPECT_EQ(found.error(), *c.status) << c.what;
    } else {
      ASSERT_TRUE(found.ok()) << c.what;
      EXPECT_EQ(run_awaitable((*found)->read())->tree_id, 1u) << c.what;
    }
  }
}

// The open is put straight into the tree's table, so no CREATE or backend is involved. Each miss
// changes one half of (3, 3), which would expose a lookup that compared only the other half.
TEST(Lookups, AnOpenIsFoundOnlyByBothHalvesOfItsFileId) {
  testing::DispatchFixture f;
  f.add_session(5, SecretKey(), 1);
  auto tree = run_awaitable(lookup_session_tree(*f.conn, header(5, SyncForm{0, 1})));
  ASSERT_TRUE(tree.ok());
  Open open;
  open.file_id = FileId{3, 3};
  auto record = make_open(std::move(open));
  (*tree)->unguarded().opens.write()->emplace(FileId{3, 3}, record);

  EXPECT_EQ(run_awaitable(lookup_open(*tree, FileId{3, 3})), record);
  EXPECT_EQ(run_awaitable(lookup_open(*tree, FileId{3, 4})), nullptr);
  EXPECT_EQ(run_awaitable(lookup_open(*tree, FileId{4, 3})), nullptr);
}

}  // namespace
}  // namespace pelk::smb

// A namespace change racing a new watch on a pool of threads: the change either completes the held
// request or is seen by the watch, never neither.
#include <gtest/gtest.h>

#include <future>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "smb/server/handlers/change_notify.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"

namespace pelk::smb {
namespace {

TEST(HeldNotifyRace, AChangeRacingAWatchIsNeverLost) {
  testing::HandlerRig rig;
  const uint64_t sid = rig.log_on(0x0210);
  rig.add_tree(rig.first(), sid, 1, {{1, true}});
  rig.take_sent();
  asio::thread_pool pool(4);

  for (uint64_t round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const Bytes req = testing::request(
        {.command = Command::ChangeNotify, .message_id = 100 + round, .session_id = sid, .tree_id = 1},
        testing::change_notify_body(1, 1));
    const Smb2Header header = testing::header_of(req);
    RequestContext ctx{rig.first().conn, rig.state()};
    auto watched = asio::co_spawn(pool, handle_change_notify(ctx, header, req), asio::use_future);
    auto completed = asio::co_spawn(pool, notify_enum_dir(*rig.state()), asio::use_future);
    const HandlerResponse answer = watched.get();
    const size_t handed = completed.get();

    auto sent = rig.take_sent();
    if (answer.status == STATUS_NOTIFY_ENUM_DIR) {
      // The change came first: the watch saw it and was answered at once.
      EXPECT_FALSE(answer.async_id.has_value());
      EXPECT_EQ(handed, 0u);
      EXPECT_TRUE(sent.empty());
    } else {
      // The watch was held first: the change completed it.
      ASSERT_EQ(answer.status, STATUS_PENDING);
      EXPECT_EQ(handed, 1u);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(std::get<AsyncForm>(testing::header_of(sent[0]).form).async_id, *answer.async_id);
    }
  }
  pool.join();
}

}  // namespace
}  // namespace pelk::smb

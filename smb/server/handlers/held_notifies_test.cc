// Held CHANGE_NOTIFY requests on hand-made directory opens: held with an interim answer, completed
// by a namespace change, by LOGOFF and by the selectors CANCEL uses, and never waiting for a writer.
#include <gtest/gtest.h>

#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"

namespace pelk::smb {
namespace {

using testing::HandlerRig;
using testing::RigConnection;
using testing::request;

const Bytes kEmptyNotifyBody = {0x09, 0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kErrorBody = {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct Watched {
  HandlerRig rig;
  uint64_t sid = 0;

  // Bench logged on with tree 1 holding directories 1 and 2 and the file 3.
  explicit Watched(uint16_t dialect = 0x0210) {
    sid = rig.log_on(dialect);
    rig.add_tree(rig.first(), sid, 1, {{1, true}, {2, true}, {3, false}});
    rig.take_sent();
  }

  HandlerRig::Answer watch(uint64_t file_id, uint64_t mid, RigConnection* on = nullptr, uint64_t session = 0,
                           uint16_t credits = 8) {
    return rig.run(request({.command = Command::ChangeNotify, .message_id = mid, .session_id = session ? session : sid,
                            .tree_id = 1, .credits = credits},
                           testing::change_notify_body(file_id, file_id)),
                   on);
  }
};

size_t enum_dir(HandlerRig& rig) { return rig.await(notify_enum_dir(*rig.state())); }

size_t held_count(HandlerRig& rig, Connection& conn) {
  return rig.await([&]() -> asio::awaitable<size_t> { co_return (co_await conn.pending_notifies.lock())->size(); }());
}

TEST(HeldNotify, IsAnsweredPendingThenCompletedWithEnumDirUnderTheSameAsyncId) {
  Watched w;
  auto interim = w.watch(1, 40);
  ASSERT_EQ(interim.response.status, STATUS_PENDING);
  ASSERT_TRUE(interim.response.async_id.has_value());
  const Smb2Header ih = testing::header_of(interim.bytes);
  EXPECT_TRUE(ih.flags & kFlagAsyncCommand);
  EXPECT_EQ(ih.credits, 8);  // the interim answer grants the request's credits
  EXPECT_EQ(Bytes(testing::body_of(interim.bytes).begin(), testing::body_of(interim.bytes).end()), kErrorBody);

  EXPECT_EQ(enum_dir(w.rig), 1u);
  auto sent = w.rig.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  const Smb2Header fh = testing::header_of(sent[0]);
  EXPECT_EQ(fh.status, STATUS_NOTIFY_ENUM_DIR);
  EXPECT_TRUE(fh.flags & kFlagAsyncCommand);
  EXPECT_TRUE(fh.flags & kFlagServerToRedir);
  EXPECT_EQ(std::get<AsyncForm>(fh.form).async_id, *interim.response.async_id);
  EXPECT_EQ(fh.message_id, 40u);
  EXPECT_EQ(fh.session_id, w.sid);
  EXPECT_EQ(fh.command, Command::ChangeNotify);
  EXPECT_EQ(fh.credits, 0);  // and the final grants none
  EXPECT_EQ(Bytes(testing::body_of(sent[0]).begin(), testing::body_of(sent[0]).end()), kEmptyNotifyBody);

  // The next watch of the same directory is held again, under a new AsyncId.
  auto again = w.watch(1, 41);
  EXPECT_EQ(again.response.status, STATUS_PENDING);
  EXPECT_NE(*again.response.async_id, *interim.response.async_id);
}

TEST(HeldNotify, AChangeWhileADirectoryIsUnwatchedCompletesItsNextWatchAtOnce) {
  Watched w;
  EXPECT_EQ(w.watch(1, 40).response.status, STATUS_PENDING);
  EXPECT_EQ(enum_dir(w.rig), 1u);  // directory 2 is open but not watched
  w.rig.take_sent();

  auto at_once = w.watch(2, 41);
  EXPECT_EQ(at_once.response.status, STATUS_NOTIFY_ENUM_DIR);
  EXPECT_FALSE(at_once.response.async_id.has_value());
  EXPECT_FALSE(testing::header_of(at_once.bytes).flags & kFlagAsyncCommand);
  EXPECT_EQ(at_once.response.body, kEmptyNotifyBody);
  // It is up to date now: the following watch is held.
  EXPECT_EQ(w.watch(2, 42).response.status, STATUS_PENDING);
  // And the directory whose watch the change completed is up to date too.
  EXPECT_EQ(w.watch(1, 43).response.status, STATUS_PENDING);
}

TEST(HeldNotify, OneChangeCompletesEveryWatcher) {
  Watched w;
  EXPECT_EQ(w.watch(1, 40).response.status, STATUS_PENDING);
  EXPECT_EQ(w.watch(2, 41).response.status, STATUS_PENDING);
  EXPECT_EQ(enum_dir(w.rig), 2u);
  EXPECT_EQ(w.rig.take_sent().size(), 2u);
  EXPECT_EQ(enum_dir(w.rig), 0u);
}

TEST(HeldNotify, RefusedWatches) {
  Watched w;
  struct Case {
    const char* name;
    Bytes body;
    uint32_t tree;
    uint64_t session;
    uint32_t status;
  };
  const Case cases[] = {
      {"a file, not a directory", testing::change_notify_body(3, 3), 1, w.sid, STATUS_INVALID_PARAMETER},
      {"a FileId no CREATE supplied", testing::change_notify_body(~0ULL, ~0ULL), 1, w.sid, STATUS_NOT_SUPPORTED},
      {"a closed FileId", testing::change_notify_body(9, 9), 1, w.sid, STATUS_FILE_CLOSED},
      {"another volatile half", testing::change_notify_body(1, 2), 1, w.sid, STATUS_FILE_CLOSED},
      {"an unknown tree", testing::change_notify_body(1, 1), 7, w.sid, STATUS_NETWORK_NAME_DELETED},
      {"an unknown session", testing::change_notify_body(1, 1), 1, w.sid + 5, STATUS_USER_SESSION_DELETED},
      {"a short body", Bytes{32, 0, 0, 0}, 1, w.sid, STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = w.rig.run(
        request({.command = Command::ChangeNotify, .message_id = 9, .session_id = c.session, .tree_id = c.tree}, c.body));
    EXPECT_EQ(a.response.status, c.status);
  }
  EXPECT_TRUE(held_count(w.rig, *w.rig.first().conn) == 0);
}

TEST(HeldNotify, CancelSelectorsAnswerCancelledWithTheErrorBody) {
  Watched w;
  const uint64_t by_async = *w.watch(1, 40).response.async_id;
  w.watch(2, 41);
  Connection& conn = *w.rig.first().conn;

  struct Case {
    const char* name;
    NotifySelector select;
    uint64_t message_id;
  };
  const Case cases[] = {
      {"by AsyncId", [by_async](const PendingNotify& p) { return p.async_id == by_async; }, 40},
      {"by MessageId", [](const PendingNotify& p) { return p.header.message_id == 41; }, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.rig.await(complete_pending_notifies(conn, c.select, STATUS_CANCELLED)), 1u);
    auto sent = w.rig.take_sent();
    ASSERT_EQ(sent.size(), 1u);
    const Smb2Header h = testing::header_of(sent[0]);
    EXPECT_EQ(h.status, STATUS_CANCELLED);
    EXPECT_EQ(h.message_id, c.message_id);
    EXPECT_TRUE(h.flags & kFlagAsyncCommand);
    EXPECT_EQ(Bytes(testing::body_of(sent[0]).begin(), testing::body_of(sent[0]).end()), kErrorBody);
  }
  EXPECT_EQ(enum_dir(w.rig), 0u);
}

// A client may send CANCEL right behind its CHANGE_NOTIFY, and the two run side by side: a CANCEL
// that overtakes its watch must still end it, or the client waits for an answer that never comes.
TEST(HeldNotify, ACancelThatOvertakesItsWatchEndsTheWatchWhenItArrives) {
  Watched w;
  Connection& conn = *w.rig.first().conn;
  auto cancel = [&](uint64_t mid, std::optional<uint64_t> async_id = std::nullopt) {
    Smb2Header h;
    h.command = Command::Cancel;
    h.message_id = mid;
    if (async_id) h.form = AsyncForm{*async_id};
    return w.rig.await(cancel_held_notifies(conn, h));
  };

  EXPECT_EQ(cancel(50), 0u);
  auto overtaken = w.watch(1, 50);
  EXPECT_EQ(overtaken.response.status, STATUS_CANCELLED);
  EXPECT_FALSE(overtaken.response.async_id.has_value());
  EXPECT_EQ(held_count(w.rig, conn), 0u);
  // The early CANCEL was used up, and it ended no other watch.
  EXPECT_EQ(w.watch(1, 50).response.status, STATUS_PENDING);
  const uint64_t async_id = *w.watch(2, 51).response.async_id;
  EXPECT_EQ(held_count(w.rig, conn), 2u);

  // A held watch is ended by a CANCEL of its MessageId or its AsyncId, and nothing is remembered.
  EXPECT_EQ(cancel(50), 1u);
  EXPECT_EQ(cancel(0, async_id), 1u);
  EXPECT_EQ(w.rig.take_sent().size(), 2u);
  EXPECT_EQ(w.watch(1, 60).response.status, STATUS_PENDING);

  // An async CANCEL naming no held watch is not remembered: its AsyncId cannot come again.
  EXPECT_EQ(cancel(61, 999), 0u);
  EXPECT_EQ(w.watch(2, 61).response.status, STATUS_PENDING);

  // Only the newest early CANCELs are kept: one whose request never comes is pushed out.
  for (uint64_t mid = 100; mid < 100 + NotifyMoves::kCancelledEarlyKept + 1; ++mid) EXPECT_EQ(cancel(mid), 0u);
  EXPECT_EQ(w.watch(1, 100).response.status, STATUS_PENDING);
  EXPECT_EQ(w.watch(2, 100 + NotifyMoves::kCancelledEarlyKept).response.status, STATUS_CANCELLED);
}

// A client that signs with AES-CMAC cancels a request it has had no interim answer for under
// MessageId 0: that ends its session's newest held watch, one at a time, and no other session's.
TEST(HeldNotify, ASyncCancelOfMessageIdZeroEndsTheSessionsNewestWatch) {
  Watched w;
  Connection& conn = *w.rig.first().conn;
  const uint64_t other = w.rig.log_on(0x0210);
  w.rig.add_tree(w.rig.first(), other, 1, {{1, true}});
  w.watch(1, 70);
  w.watch(2, 72);
  w.watch(1, 90, nullptr, other);
  w.rig.take_sent();
  auto cancel_zero = [&](uint64_t session) {
    Smb2Header h;
    h.command = Command::Cancel;
    h.message_id = 0;
    h.session_id = session;
    return w.rig.await(cancel_held_notifies(conn, h));
  };
  for (uint64_t expected : {72u, 70u}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(cancel_zero(w.sid), 1u);
    auto sent = w.rig.take_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testing::header_of(sent[0]).message_id, expected);
    EXPECT_EQ(testing::header_of(sent[0]).status, STATUS_CANCELLED);
  }
  EXPECT_EQ(cancel_zero(w.sid), 0u);
  EXPECT_EQ(held_count(w.rig, conn), 1u) << "the other session's watch stays";
  // Nothing is remembered for a watch still to come.
  EXPECT_EQ(w.watch(1, 73).response.status, STATUS_PENDING);
}

TEST(HeldNotify, LogoffCompletesTheSessionsWatchesBeforeItsOwnAnswer) {
  Watched w;
  // A second session on the same connection keeps its watch.
  const uint64_t other = w.rig.log_on(0x0210);
  w.rig.add_tree(w.rig.first(), other, 1, {{1, true}});
  w.rig.take_sent();
  w.watch(1, 40);
  w.watch(1, 41, nullptr, other);

  auto logoff = w.rig.run(request({.command = Command::Logoff, .message_id = 42, .session_id = w.sid},
                                  testing::logoff_body()));
  EXPECT_EQ(logoff.response.status, STATUS_SUCCESS);
  // The completion is in the writer channel already, ahead of the LOGOFF answer the frame sends next.
  auto sent = w.rig.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(testing::header_of(sent[0]).status, STATUS_NOTIFY_CLEANUP);
  EXPECT_EQ(testing::header_of(sent[0]).message_id, 40u);
  EXPECT_EQ(Bytes(testing::body_of(sent[0]).begin(), testing::body_of(sent[0]).end()), kEmptyNotifyBody);
  EXPECT_EQ(enum_dir(w.rig), 1u);  // the other session's
}

TEST(HeldNotify, ACompletionSignsWhenTheHeldRequestWasSigned) {
  Watched w(0x0300);
  auto signed_watch = w.rig.run(request({.command = Command::ChangeNotify, .message_id = 40, .session_id = w.sid,
                                         .tree_id = 1, .flags = kFlagSigned},
                                        testing::change_notify_body(1, 1)));
  ASSERT_EQ(signed_watch.response.status, STATUS_PENDING);
  w.watch(2, 41);
  EXPECT_EQ(enum_dir(w.rig), 2u);
  auto sent = w.rig.take_sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(testing::header_of(sent[0]).flags & kFlagSigned);
  EXPECT_FALSE(testing::header_of(sent[1]).flags & kFlagSigned);
}

TEST(HeldNotify, AClientThatReadsNothingDelaysNoOtherConnection) {
  Watched w;
  RigConnection& stalled = w.rig.add_connection(/*writer_capacity=*/1);
  const uint64_t stalled_sid = w.rig.log_on(0x0210, &stalled);
  w.rig.add_tree(stalled, stalled_sid, 1, {{1, true}, {2, true}});
  w.rig.take_sent(stalled);
  w.watch(1, 40, &stalled, stalled_sid);
  w.watch(2, 41, &stalled, stalled_sid);
  // Its writer channel is full and nobody reads it.
  ASSERT_EQ(stalled.sender->offer(Bytes(64, 0)).status, OfferOutcome::Status::Sent);
  w.watch(1, 50);

  // Runs to its end on one thread with the stalled connection never read.
  EXPECT_EQ(enum_dir(w.rig), 3u);
  EXPECT_EQ(w.rig.take_sent().size(), 1u);
  EXPECT_EQ(stalled.receiver->queued(), 1u);  // only what filled it

  // Read at last, the stalled connection gets both completions, in order, behind what filled it.
  auto late = w.rig.take_sent(stalled);
  ASSERT_EQ(late.size(), 3u);
  EXPECT_EQ(testing::header_of(late[1]).message_id, 40u);
  EXPECT_EQ(testing::header_of(late[2]).message_id, 41u);
  EXPECT_EQ(stalled.conn->notify_backlog->waiting(), 0u);
}

TEST(HeldNotify, AConnectionWhoseWriterIsGoneDropsItsWatchesQuietly) {
  Watched w;
  w.watch(1, 40);
  w.rig.first().receiver.reset();
  EXPECT_EQ(enum_dir(w.rig), 0u);
  EXPECT_TRUE(held_count(w.rig, *w.rig.first().conn) == 0);
}

}  // namespace
}  // namespace pelk::smb

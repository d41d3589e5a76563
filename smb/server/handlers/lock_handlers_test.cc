// LOCK and OPLOCK_BREAK run on request bytes as clients send them, over opens CREATE made on a
// share of a real folder, from two connections of one server: which ranges are granted, which are
// refused with which status, and when a held range is free again.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "smb/server/handlers/lock.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/request_frames.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using testing::CreateFields;
using testing::HandlerRig;
using testing::RigConnection;
using testing::request;

constexpr uint32_t kGenericReadWrite = 0xC0000000;
constexpr uint32_t kShared = kLockFlagShared, kExclusive = kLockFlagExclusive, kUnlock = kLockFlagUnlock;
constexpr uint32_t kNow = kLockFlagFailImmediately;

LockElement range(uint64_t offset, uint64_t length, uint32_t flags) { return {offset, length, flags, 0}; }

uint64_t u64_at(std::span<const uint8_t> b, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v |= uint64_t{b[at + i]} << (8 * i);
  return v;
}

// One logged-on client: its connection, session and tree 1 on the share "Files".
struct Client {
  RigConnection* on = nullptr;
  uint64_t session_id = 0;
};

// Two connections of one server, each with a session and tree 1 on one share over a folder
// holding "data" and "other", whose handles have identities or (`by_path`) not.
class LockRig {
 public:
  explicit LockRig(bool by_path = false) {
    folder_.write("share/data", "0123456789");
    folder_.write("share/other", "abc");
    testing::DirectoryShare share;
    share.root = folder_.join("share");
    share.without_identity = by_path;
    backend_ = testing::DirectoryBackend::make(std::move(share)).value();
    first = log_on(rig.first());
    second = log_on(rig.add_connection());
  }

  HandlerRig::Answer send(const Client& c, Command command, const Bytes& body, uint32_t tree_id = 1,
                          std::optional<uint64_t> session_id = {}) {
    return rig.run(request({.command = command, .message_id = next_mid_++,
                            .session_id = session_id.value_or(c.session_id), .tree_id = tree_id},
                           body),
                   c.on);
  }
  FileId open(const Client& c, const std::string& name) {
    auto a = send(c, Command::Create,
                  testing::create_body(CreateFields{.name = name, .desired_access = kGenericReadWrite}));
    EXPECT_EQ(a.response.status, STATUS_SUCCESS) << name;
    return FileId{u64_at(a.response.body, 64), u64_at(a.response.body, 72)};
  }
  uint32_t lock(const Client& c, const FileId& file, std::vector<LockElement> locks) {
    return send(c, Command::Lock, testing::lock_body(file, locks)).response.status;
  }
  uint32_t close(const Client& c, const FileId& file) {
    return send(c, Command::Close, testing::close_body(file)).response.status;
  }

  HandlerRig rig;
  Client first;
  Client second;

 private:
  Client log_on(RigConnection& on) {
    Client c{&on, rig.log_on(0x0311, &on)};
    rig.connect_tree(on, c.session_id, 1, backend_, true);
    return c;
  }

  pelk::testing::TempDir folder_{"smb-lock"};
  std::shared_ptr<testing::DirectoryBackend> backend_;
  uint64_t next_mid_ = 100;
};

TEST(LockHandlerTest, TwoOpensOfOneFileAskForRanges) {
  struct Case {
    const char* name;
    LockElement held;
    bool other_connection;
    std::string other_file;
    LockElement asked;
    uint32_t status;
  };
  const Case cases[] = {
      {"one exclusive range", range(0, 10, kExclusive), false, "data", range(0, 10, kExclusive),
       STATUS_LOCK_NOT_GRANTED},
      {"failing at once changes nothing", range(0, 10, kExclusive | kNow), false, "data",
       range(5, 10, kExclusive | kNow), STATUS_LOCK_NOT_GRANTED},
      {"from another connection", range(0, 10, kExclusive), true, "data", range(9, 1, kShared), STATUS_LOCK_NOT_GRANTED},
      {"two shared ranges", range(0, 10, kShared), true, "data", range(0, 10, kShared | kNow), STATUS_SUCCESS},
      {"ranges apart", range(0, 10, kExclusive), false, "data", range(10, 10, kExclusive), STATUS_SUCCESS},
      {"another file", range(0, 10, kExclusive), true, "other", range(0, 10, kExclusive), STATUS_SUCCESS},
  };
  for (bool by_path : {false, true}) {
    for (const Case& c : cases) {
      LockRig r(by_path);
      const FileId mine = r.open(r.first, "data");
      const Client& them = c.other_connection ? r.second : r.first;
      const FileId theirs = r.open(them, c.other_file);
      ASSERT_EQ(r.lock(r.first, mine, {c.held}), STATUS_SUCCESS) << c.name;
      EXPECT_EQ(r.lock(them, theirs, {c.asked}), c.status) << c.name << (by_path ? ", by path" : ", by identity");
    }
  }
}

TEST(LockHandlerTest, UnlockingARangeNotHeldIsRefused) {
  LockRig r;
  const FileId mine = r.open(r.first, "data");
  const FileId theirs = r.open(r.second, "data");
  EXPECT_EQ(r.lock(r.first, mine, {range(0, 10, kUnlock)}), STATUS_RANGE_NOT_LOCKED) << "never locked";
  ASSERT_EQ(r.lock(r.first, mine, {range(0, 10, kExclusive)}), STATUS_SUCCESS);
  EXPECT_EQ(r.lock(r.second, theirs, {range(0, 10, kUnlock)}), STATUS_RANGE_NOT_LOCKED) << "another open's";
  EXPECT_EQ(r.lock(r.first, mine, {range(0, 5, kUnlock)}), STATUS_RANGE_NOT_LOCKED) << "a part of it";
  EXPECT_EQ(r.lock(r.first, mine, {range(0, 10, kUnlock)}), STATUS_SUCCESS);
  EXPECT_EQ(r.lock(r.first, mine, {range(0, 10, kUnlock)}), STATUS_RANGE_NOT_LOCKED) << "unlocked already";
  EXPECT_EQ(r.lock(r.second, theirs, {range(0, 10, kExclusive)}), STATUS_SUCCESS);
}

TEST(LockHandlerTest, AClosedOrTornDownOpensRangesAreFree) {
  struct Way {
    const char* name;
    Command command;
    Bytes body;
  };
  for (bool by_path : {false, true}) {
    for (const Way& way : {Way{"CLOSE", Command::Close, {}}, Way{"TREE_DISCONNECT", Command::TreeDisconnect, testing::four_byte_body()},
                           Way{"LOGOFF", Command::Logoff, testing::logoff_body()}}) {
      LockRig r(by_path);
      const FileId mine = r.open(r.first, "data");
      const FileId theirs = r.open(r.second, "data");
      ASSERT_EQ(r.lock(r.first, mine, {range(0, 10, kExclusive | kNow), range(20, 5, kShared | kNow)}), STATUS_SUCCESS);
      ASSERT_EQ(r.lock(r.second, theirs, {range(0, 10, kExclusive)}), STATUS_LOCK_NOT_GRANTED) << way.name;
      const Bytes body = way.command == Command::Close ? testing::close_body(mine) : way.body;
      ASSERT_EQ(r.send(r.first, way.command, body).response.status, STATUS_SUCCESS) << way.name;
      EXPECT_EQ(r.lock(r.second, theirs, {range(0, 10, kExclusive | kNow), range(20, 5, kExclusive | kNow)}),
                STATUS_SUCCESS)
          << way.name << (by_path ? ", by path" : ", by identity");
    }
  }
}

TEST(LockHandlerTest, RequestsRefusedBeforeAnyRangeIsTaken) {
  LockRig r;
  const FileId mine = r.open(r.first, "data");
  const FileId theirs = r.open(r.second, "data");
  const FileId closed = r.open(r.first, "other");
  ASSERT_EQ(r.close(r.first, closed), STATUS_SUCCESS);
  Bytes no_range = testing::lock_body(mine, {});
  Bytes cut = testing::lock_body(mine, {range(0, 10, kExclusive)});
  cut.pop_back();
  struct Case {
    const char* name;
    Bytes body;
    uint32_t tree_id;
    std::optional<uint64_t> session_id;
    uint32_t status;
  };
  const Case cases[] = {
      {"SessionId 0", testing::lock_body(mine, {range(0, 10, kExclusive)}), 1, 0, STATUS_USER_SESSION_DELETED},
      {"an unknown tree", testing::lock_body(mine, {range(0, 10, kExclusive)}), 9, {}, STATUS_NETWORK_NAME_DELETED},
      {"an unknown FileId", testing::lock_body(FileId{77, 77}, {range(0, 10, kExclusive)}), 1, {}, STATUS_FILE_CLOSED},
      {"a closed FileId", testing::lock_body(closed, {range(0, 10, kExclusive)}), 1, {}, STATUS_FILE_CLOSED},
      {"no range", no_range, 1, {}, STATUS_INVALID_PARAMETER},
      {"an element cut short", cut, 1, {}, STATUS_INVALID_PARAMETER},
      {"shared and exclusive at once", testing::lock_body(mine, {range(0, 10, kShared | kExclusive)}), 1, {},
       STATUS_INVALID_PARAMETER},
      {"neither shared nor exclusive", testing::lock_body(mine, {range(0, 10, kNow)}), 1, {}, STATUS_INVALID_PARAMETER},
      {"an unlock among locks", testing::lock_body(mine, {range(0, 10, kExclusive | kNow), range(0, 10, kUnlock)}), 1, {},
       STATUS_INVALID_PARAMETER},
      {"two ranges that could wait", testing::lock_body(mine, {range(0, 10, kShared | kNow), range(20, 10, kShared)}),
       1, {}, STATUS_INVALID_PARAMETER},
      {"a range past the last offset",
       testing::lock_body(mine, {range(0, 1, kExclusive | kNow), range(~0ull, 2, kExclusive | kNow)}), 1, {},
       STATUS_INVALID_LOCK_RANGE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.send(r.first, Command::Lock, c.body, c.tree_id, c.session_id).response.status, c.status) << c.name;
  }
  // None of them left a range held.
  EXPECT_EQ(r.lock(r.second, theirs, {range(0, 10, kExclusive | kNow), range(~0ull, 1, kExclusive | kNow)}),
            STATUS_SUCCESS);
}

TEST(LockHandlerTest, UnlocksBeforeAStrayElementStand) {
  LockRig r;
  const FileId mine = r.open(r.first, "data");
  const FileId theirs = r.open(r.second, "data");
  ASSERT_EQ(r.lock(r.first, mine, {range(0, 10, kExclusive)}), STATUS_SUCCESS);
  EXPECT_EQ(r.lock(r.first, mine, {range(0, 10, kUnlock), range(0, 10, kExclusive | kNow)}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(r.lock(r.second, theirs, {range(0, 10, kExclusive)}), STATUS_SUCCESS) << "the unlock stood";
  EXPECT_EQ(r.lock(r.second, theirs, {range(0, 10, kUnlock), range(20, 1, kUnlock)}), STATUS_RANGE_NOT_LOCKED);
  EXPECT_EQ(r.lock(r.first, mine, {range(0, 10, kExclusive)}), STATUS_SUCCESS) << "the unlock before it stood";
}

// Many opens on both connections ask for one exclusive range at once, on a pool of threads: each
// time exactly one gets it, and once it is unlocked the next race has a winner again.
TEST(LockRaceTest, ManyOpensRacingForOneRangeGetItOnce) {
  LockRig r;
  struct Racer {
    const Client* client;
    FileId file;
  };
  std::vector<Racer> racers;
  for (int i = 0; i < 8; ++i) {
    for (const Client* c : {&r.first, &r.second}) racers.push_back({c, r.open(*c, "data")});
  }
  asio::thread_pool pool(4);
  const auto ask = [&](const Racer& racer, uint32_t flags, uint64_t mid) {
    const Bytes req = request({.command = Command::Lock, .message_id = mid, .session_id = racer.client->session_id,
                               .tree_id = 1},
                              testing::lock_body(racer.file, {range(0, 10, flags)}));
    return asio::co_spawn(
        pool,
        [&r, &racer, req]() -> asio::awaitable<uint32_t> {
          RequestContext ctx{racer.client->on->conn, r.rig.state()};
          co_return (co_await handle_lock(ctx, testing::header_of(req), req)).status;
        },
        asio::use_future);
  };
  uint64_t mid = 1000;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::future<uint32_t>> asked;
    for (const Racer& racer : racers) asked.push_back(ask(racer, round % 2 ? kExclusive : kExclusive | kNow, ++mid));
    std::vector<size_t> winners;
    for (size_t i = 0; i < asked.size(); ++i) {
      const uint32_t status = asked[i].get();
      if (status == STATUS_SUCCESS) {
        winners.push_back(i);
      } else {
        EXPECT_EQ(status, STATUS_LOCK_NOT_GRANTED);
      }
    }
    ASSERT_EQ(winners.size(), 1u);
    EXPECT_EQ(ask(racers[winners[0]], kUnlock, ++mid).get(), STATUS_SUCCESS);
  }
}

TEST(OplockBreakHandlerTest, AnyAcknowledgmentGetsTheFixedBody) {
  LockRig r;
  const FileId mine = r.open(r.first, "data");
  const Bytes expected = {24, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const FileId& file : {mine, FileId{5, 6}}) {
    Bytes ack(24, 0);
    ack[0] = 24;
    ack[2] = 1;  // OplockLevel II, as acknowledged
    for (size_t i = 0; i < 8; ++i) {
      ack[8 + i] = static_cast<uint8_t>(file.persistent >> (8 * i));
      ack[16 + i] = static_cast<uint8_t>(file.volatile_ >> (8 * i));
    }
    auto a = r.send(r.first, Command::OplockBreak, ack);
    EXPECT_EQ(a.response.status, STATUS_SUCCESS);
    EXPECT_EQ(a.response.body, expected);
  }
}

}  // namespace
}  // namespace pelk::smb

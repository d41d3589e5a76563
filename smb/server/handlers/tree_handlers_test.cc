// TREE_CONNECT, TREE_DISCONNECT and ECHO run on request bytes as clients send them: which share a
// path names, what each identity is granted there, and what leaving a tree closes and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "smb/protocol/messages/tree_connect.h"
#include "smb/server/backend/records.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/handlers/tree_connect.h"
#include "smb/server/state/config_handle.h"
#include "smb/server/testing/counting_backend.h"
#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/noted_handle.h"

namespace pelk::smb {
namespace {

using testing::CountingBackend;
using testing::HandlerRig;
using testing::HandleNotes;
using testing::NotedHandle;
using testing::request;

uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t u32_at(std::span<const uint8_t> b, size_t at) { return u16_at(b, at) | uint32_t(u16_at(b, at + 2)) << 16; }

// A share backend with the capability bits a test gives it and no files.
class BareBackend final : public ShareBackend {
 public:
  explicit BareBackend(uint32_t caps = 0) : caps_(caps) {}
  SmbTask<std::unique_ptr<Handle>> open(SmbPath, OpenOptions) override { co_return Err(SmbError(SmbError::NotFound)); }
  SmbTask<void> unlink(SmbPath) override { co_return Err(SmbError(SmbError::NotFound)); }
  SmbTask<void> rename(SmbPath, SmbPath, bool) override { co_return Err(SmbError(SmbError::NotFound)); }
  uint32_t capabilities() const override { return caps_; }

 private:
  uint32_t caps_;
};

std::shared_ptr<CountingBackend> counted(uint32_t caps = 0) {
  return std::make_shared<CountingBackend>(std::make_shared<BareBackend>(caps));
}

// A rig whose Work share is public, with a share for each way a share can admit.
struct Shares {
  HandlerRig rig{/*public_share=*/true};
  Shares() {
    auto add = [&](std::string name, ShareAccess mode, std::set<std::string> users, uint32_t caps = 0) {
      rig.state()->shares.insert(ShareBindings::make(std::move(name), counted(caps), mode, std::move(users), false));
    };
    add("Docs", ShareAccess::PublicReadOnly, {});
    add("Frozen", ShareAccess::Public, {}, kCapReadOnly);
    add("Private", ShareAccess::Restricted, {testing::kBenchUser});
    add("Archive", ShareAccess::Restricted, {testing::kBenchUser}, kCapReadOnly);
    add("Locked", ShareAccess::Restricted, {});
    add("Others", ShareAccess::Restricted, {"alice"});
  }
};

Bytes tree_connect(uint64_t sid, std::string_view path, uint64_t mid = 10) {
  return request({.command = Command::TreeConnect, .message_id = mid, .session_id = sid},
                 testing::tree_connect_body(path));
}

SharedTree tree_of(HandlerRig& rig, uint64_t sid, uint32_t tree_id) {
  SharedSession session = rig.first().conn->sessions.read()->at(sid);
  auto trees = session->unguarded().trees.read();
  auto found = trees->find(tree_id);
  return found == trees->end() ? SharedTree{} : found->second;
}

TEST(TreeConnect, NamesAShareAndGrantsWhatItsRulesAndBackendAllow) {
  enum class Who { Bench, Anonymous, UnknownSession, SessionZero };
  struct Case {
    const char* name;
    Who who;
    std::string path;
    uint32_t status;
    uint8_t share_type = 0;
    uint32_t maximal_access = 0;
    const char* log = nullptr;  // a line that must be logged; none: no WARN at all
  };
  const Case cases[] = {
      {"IPC$ as written", Who::Bench, R"(\\127.0.0.1\IPC$)", STATUS_SUCCESS, kShareTypePipe, kMaximalAccessWritable},
      {"ipc$ in lower case", Who::Bench, R"(\\127.0.0.1\ipc$)", STATUS_SUCCESS, kShareTypePipe, kMaximalAccessWritable},
      {"iPc$ with a trailing slash", Who::Bench, R"(\\127.0.0.1\iPc$\)", STATUS_SUCCESS, kShareTypePipe,
       kMaximalAccessWritable},
      {"IPC$ anonymously", Who::Anonymous, R"(\\127.0.0.1\IPC$)", STATUS_SUCCESS, kShareTypePipe,
       kMaximalAccessWritable},
      {"a name that only starts like IPC$", Who::Bench, R"(\\127.0.0.1\IPC$x)", STATUS_BAD_NETWORK_NAME},
      {"a public share in another case", Who::Bench, R"(\\127.0.0.1\work)", STATUS_SUCCESS, kShareTypeDisk,
       kMaximalAccessWritable, "INFO tree connect tree_id=1 share=Work granted=ReadWrite"},
      {"trailing separators dropped", Who::Bench, R"(\\127.0.0.1\Work\/)", STATUS_SUCCESS, kShareTypeDisk,
       kMaximalAccessWritable},
      {"forward slashes", Who::Bench, "/Work", STATUS_SUCCESS, kShareTypeDisk, kMaximalAccessWritable},
      {"a server without a share names a share 127.0.0.1", Who::Bench, R"(\\127.0.0.1)", STATUS_BAD_NETWORK_NAME},
      {"only separators", Who::Bench, R"(\\/\)", STATUS_BAD_NETWORK_NAME, 0, 0,
       "WARN tree connect: empty share name"},
      {"an empty path", Who::Bench, "", STATUS_BAD_NETWORK_NAME, 0, 0, "WARN tree connect: empty share name"},
      {"no such share", Who::Bench, R"(\\127.0.0.1\Nowhere)", STATUS_BAD_NETWORK_NAME},
      {"a public read-only share", Who::Bench, R"(\\127.0.0.1\Docs)", STATUS_SUCCESS, kShareTypeDisk,
       kMaximalAccessReadOnly, "granted=Read"},
      {"a read-only backend under a writable rule", Who::Bench, R"(\\127.0.0.1\Frozen)", STATUS_SUCCESS,
       kShareTypeDisk, kMaximalAccessReadOnly, "INFO tree connect tree_id=1 share=Frozen granted=Read"},
      {"a listed user", Who::Bench, R"(\\127.0.0.1\Private)", STATUS_SUCCESS, kShareTypeDisk, kMaximalAccessWritable},
      {"a listed user on a read-only backend", Who::Bench, R"(\\127.0.0.1\Archive)", STATUS_SUCCESS, kShareTypeDisk,
       kMaximalAccessReadOnly},
      {"anonymous on a share of listed users", Who::Anonymous, R"(\\127.0.0.1\Private)", STATUS_ACCESS_DENIED, 0, 0,
       "WARN TREE_CONNECT denied identity=Anonymous share=Private"},
      {"a share listing nobody", Who::Bench, R"(\\127.0.0.1\Locked)", STATUS_ACCESS_DENIED, 0, 0,
       "WARN TREE_CONNECT denied"},
      {"a user the share does not list", Who::Bench, R"(\\127.0.0.1\Others)", STATUS_ACCESS_DENIED, 0, 0,
       R"(WARN TREE_CONNECT denied identity="User { user: \"bench\", domain: \"WORKGROUP\" }" share=Others)"},
      {"an unknown session", Who::UnknownSession, R"(\\127.0.0.1\Work)", STATUS_USER_SESSION_DELETED},
      {"SessionId 0", Who::SessionZero, R"(\\127.0.0.1\Work)", STATUS_USER_SESSION_DELETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shares s;
    uint64_t sid = 0;
    switch (c.who) {
      case Who::Bench: sid = s.rig.log_on(0x0311); break;
      case Who::Anonymous: sid = s.rig.log_on(0x0311, nullptr, /*anonymous=*/true); break;
      case Who::UnknownSession: sid = 999; break;
      case Who::SessionZero: sid = 0; break;
    }
    testing::LogCapture log(LogLevel::Debug);
    auto a = s.rig.run(tree_connect(sid, c.path));
    EXPECT_EQ(a.response.status, c.status);
    if (c.log) {
      EXPECT_EQ(log.count(c.log), 1u) << c.log;
    }
    if (!c.log || std::string_view(c.log).substr(0, 4) != "WARN") {
      EXPECT_EQ(log.count("WARN"), 0u);
    }
    const Smb2Header h = testing::header_of(a.bytes);
    if (c.status != STATUS_SUCCESS) {
      EXPECT_FALSE(a.response.tree_id.has_value());
      if (sid != 0 && sid != 999) {
        EXPECT_TRUE(s.rig.first().conn->sessions.read()->at(sid)->unguarded().trees.read()->empty());
      }
      continue;
    }
    const auto& body = a.response.body;
    ASSERT_EQ(body.size(), 16u);
    EXPECT_EQ(u16_at(body, 0), 16);
    EXPECT_EQ(body[2], c.share_type);
    EXPECT_EQ(u32_at(body, 4), 0u);  // ShareFlags
    EXPECT_EQ(u32_at(body, 8), 0u);  // Capabilities
    EXPECT_EQ(u32_at(body, 12), c.maximal_access);
    ASSERT_EQ(a.response.tree_id, 1u);
    EXPECT_EQ(std::get<SyncForm>(h.form).tree_id, 1u);
    SharedTree tree = tree_of(s.rig, sid, 1);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->unguarded().writable, c.maximal_access == kMaximalAccessWritable);
    EXPECT_EQ(tree->unguarded().share->is_pipe, c.share_type == kShareTypePipe);
  }
}

TEST(TreeConnect, ABodyThatDoesNotParseIsAnInvalidParameter) {
  const Bytes path_past_the_end = {9, 0, 0, 0, 72, 0, 40, 0, 'W', 0};
  const Bytes too_short = {9, 0, 0};
  for (const Bytes& body : {path_past_the_end, too_short}) {
    Shares s;
    const uint64_t sid = s.rig.log_on(0x0311);
    auto a = s.rig.run(request({.command = Command::TreeConnect, .message_id = 10, .session_id = sid}, body));
    EXPECT_EQ(a.response.status, STATUS_INVALID_PARAMETER);
  }
  // A path of an odd byte count is no text at all, so it names no share.
  Shares s;
  const uint64_t sid = s.rig.log_on(0x0311);
  testing::LogCapture log(LogLevel::Warn);
  const Bytes odd = {'W', 0, 'o'};
  auto a = s.rig.run(request({.command = Command::TreeConnect, .message_id = 10, .session_id = sid},
                             testing::tree_connect_body_raw(odd)));
  EXPECT_EQ(a.response.status, STATUS_BAD_NETWORK_NAME);
  EXPECT_EQ(log.count("WARN tree connect: empty share name path=\"\""), 1u);
}

TEST(TreeConnect, TreeIdsCountFromOneInEachSessionAndEachConnectIsItsOwnTree) {
  Shares s;
  const uint64_t first = s.rig.log_on(0x0311);
  const uint64_t second = s.rig.log_on(0x0311);
  auto one = s.rig.run(tree_connect(first, R"(\\127.0.0.1\Work)"));
  auto two = s.rig.run(tree_connect(first, R"(\\127.0.0.1\Work)"));
  auto other = s.rig.run(tree_connect(second, R"(\\127.0.0.1\IPC$)"));
  EXPECT_EQ(std::get<SyncForm>(testing::header_of(one.bytes).form).tree_id, 1u);
  EXPECT_EQ(std::get<SyncForm>(testing::header_of(two.bytes).form).tree_id, 2u);
  EXPECT_EQ(std::get<SyncForm>(testing::header_of(other.bytes).form).tree_id, 1u);
  ASSERT_TRUE(tree_of(s.rig, first, 1) && tree_of(s.rig, first, 2));
  EXPECT_NE(tree_of(s.rig, first, 1), tree_of(s.rig, first, 2));
  // The IPC$ tree is served by the pipe backend, which opens the share-list pipe.
  SharedTree ipc = tree_of(s.rig, second, 1);
  ASSERT_TRUE(ipc);
  EXPECT_EQ(ipc->unguarded().share->name, "IPC$");
  auto opened = s.rig.await(ipc->unguarded().share->backend->open(SmbPath::from_str("srvsvc").value(), OpenOptions{}));
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(s.rig.await(Handle::close(std::move(opened).value())).ok());
}

TEST(TreeConnect, TheGrantIsFixedWhenTheTreeConnects) {
  Shares s;
  const uint64_t sid = s.rig.log_on(0x0311);
  auto before = s.rig.run(tree_connect(sid, R"(\\127.0.0.1\Private)"));
  ASSERT_EQ(before.response.status, STATUS_SUCCESS);
  s.rig.state()->shares.find("Private")->allowed_users.write()->clear();
  EXPECT_TRUE(tree_of(s.rig, sid, 1)->unguarded().writable);
  EXPECT_EQ(s.rig.run(tree_connect(sid, R"(\\127.0.0.1\Private)")).response.status, STATUS_ACCESS_DENIED);
}

TEST(TreeConnect, FindsAShareAddedWhileTheSessionIsLive) {
  Shares s;
  const uint64_t sid = s.rig.log_on(0x0311);
  EXPECT_EQ(s.rig.run(tree_connect(sid, R"(\\127.0.0.1\Later)")).response.status, STATUS_BAD_NETWORK_NAME);
  ASSERT_TRUE(ConfigHandle(s.rig.state()).add_share(Share("Later", counted()).user(testing::kBenchUser)).ok());
  auto connected = s.rig.run(tree_connect(sid, R"(\\127.0.0.1\later)"));
  ASSERT_EQ(connected.response.status, STATUS_SUCCESS);
  const uint32_t tree_id = std::get<SyncForm>(testing::header_of(connected.bytes).form).tree_id;
  ASSERT_TRUE(tree_of(s.rig, sid, tree_id));
  EXPECT_EQ(tree_of(s.rig, sid, tree_id)->unguarded().share->name, "Later");
}

Bytes tree_disconnect(uint64_t sid, uint32_t tree_id, uint64_t mid = 20, uint32_t flags = 0) {
  return request({.command = Command::TreeDisconnect, .message_id = mid, .session_id = sid, .tree_id = tree_id,
                  .flags = flags},
                 testing::four_byte_body());
}

TEST(TreeDisconnect, RefusesWhatItCannotFind) {
  struct Case {
    const char* name;
    bool known_session;
    uint32_t tree_id;
    uint32_t flags;
    uint32_t status;
  };
  const Case cases[] = {
      {"an async header", true, 1, kFlagAsyncCommand, STATUS_INVALID_PARAMETER},
      {"an unknown session", false, 1, 0, STATUS_USER_SESSION_DELETED},
      {"an unknown TreeId", true, 7, 0, STATUS_NETWORK_NAME_DELETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shares s;
    const uint64_t sid = s.rig.log_on(0x0311);
    ASSERT_EQ(s.rig.run(tree_connect(sid, R"(\\127.0.0.1\Work)")).response.status, STATUS_SUCCESS);
    auto a = s.rig.run(tree_disconnect(c.known_session ? sid : 999, c.tree_id, 20, c.flags));
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_TRUE(tree_of(s.rig, sid, 1)) << "the tree stays";
  }
}

TEST(TreeDisconnect, ClosesEveryOpenEvenWhenOneCloseFailsAndTheTreeGoesOnce) {
  Shares s;
  const uint64_t sid = s.rig.log_on(0x0311);
  ASSERT_EQ(s.rig.run(tree_connect(sid, R"(\\127.0.0.1\Private)")).response.status, STATUS_SUCCESS);
  auto backend = std::static_pointer_cast<CountingBackend>(s.rig.state()->shares.find("Private")->backend);
  auto notes = std::make_shared<HandleNotes>();
  {
    SharedTree tree = tree_of(s.rig, sid, 1);
    auto& t = tree->unguarded();
    for (auto [name, fails] : {std::pair{"a", true}, std::pair{"b", false}}) {
      Open open;
      open.file_id = t.take_file_id();
      open.handle = std::make_unique<NotedHandle>(name, fails, notes);
      t.opens.write()->emplace(open.file_id, make_open(std::move(open)));
    }
  }
  auto a = s.rig.run(tree_disconnect(sid, 1));
  EXPECT_EQ(a.response.status, STATUS_SUCCESS);
  EXPECT_EQ(a.response.body, (Bytes{4, 0, 0, 0}));
  // Both are ended as at a teardown, the one whose close fails as well.
  EXPECT_EQ(notes->sorted(), (std::vector<std::string>{"a closed", "a destroyed", "a torn down", "b closed",
                                                       "b destroyed", "b torn down"}));
  EXPECT_FALSE(tree_of(s.rig, sid, 1));
  EXPECT_EQ(backend->trees_gone(), 1u);
  // Once gone, the TreeId is unknown.
  EXPECT_EQ(s.rig.run(tree_disconnect(sid, 1, 21)).response.status, STATUS_NETWORK_NAME_DELETED);
}

TEST(TreeDisconnect, AnswersTheWatchesOnItsTreeBeforeItsOwnResponse) {
  HandlerRig rig;
  const uint64_t sid = rig.log_on(0x0210);
  rig.add_tree(rig.first(), sid, 1, {{1, true}});
  rig.add_tree(rig.first(), sid, 2, {{2, true}});
  rig.take_sent();
  for (auto [tree_id, file_id, mid] : {std::tuple{1u, 1u, 40u}, std::tuple{2u, 2u, 41u}}) {
    auto held = rig.run(request({.command = Command::ChangeNotify, .message_id = mid, .session_id = sid,
                                 .tree_id = tree_id},
                                testing::change_notify_body(file_id, file_id)));
    ASSERT_EQ(held.response.status, STATUS_PENDING);
  }
  auto a = rig.run(tree_disconnect(sid, 1, 42));
  EXPECT_EQ(a.response.status, STATUS_SUCCESS);
  auto sent = rig.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(testing::header_of(sent[0]).status, STATUS_NOTIFY_CLEANUP);
  EXPECT_EQ(testing::header_of(sent[0]).message_id, 40u);
  // The other tree's watch is still held.
  EXPECT_EQ(rig.await(notify_enum_dir(*rig.state())), 1u);
}

TEST(Echo, AnswersAtOnceWhateverTheSession) {
  HandlerRig rig;
  const uint64_t sid = rig.log_on(0x0311);
  for (uint64_t session : {uint64_t{0}, sid, uint64_t{999}}) {
    auto a = rig.run(request({.command = Command::Echo, .message_id = 30, .session_id = session},
                             testing::four_byte_body()));
    EXPECT_EQ(a.response.status, STATUS_SUCCESS) << session;
    EXPECT_EQ(a.response.body, (Bytes{4, 0, 0, 0})) << session;
  }
}

}  // namespace
}  // namespace pelk::smb

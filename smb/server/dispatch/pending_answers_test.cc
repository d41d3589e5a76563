// Slow CLOSE and FLUSH requests on a connection served end to end, over a share whose backend
// waits its delays out on the test's clock: the interim answers the client sees, the requests
// that go past a commit and the ones that wait behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "smb/server/dispatch/dispatch.h"
#include "smb/server/dispatch/frame_task.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/state/session.h"
#include "smb/server/state/share_bindings.h"
#include "smb/server/state/tree_connect.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/served_connection.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::BackendOp;

constexpr uint64_t kSession = 5;
constexpr uint32_t kTree = 1;
constexpr uint32_t kReadWriteAccess = 0x0012019F;
constexpr uint32_t kFileOpen = 1;
constexpr uint16_t kCreditsAsked = 3;

// A message as the client reads it.
struct Seen {
  uint64_t mid = 0;
  uint32_t status = 0;
  bool async = false;
  uint64_t async_id = 0;
  uint16_t credits = 0;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{mid " << s.mid << " status 0x" << std::hex << s.status << std::dec << (s.async ? " async " : " sync ")
            << s.async_id << " credits " << s.credits << "}";
}

Seen seen(const Bytes& m) {
  if (m.size() < kHeaderSize) return Seen{};
  const bool async = le32(m.data() + kFlags) & 0x02;
  return Seen{le64(m.data() + kMessageId), le32(m.data() + kStatus), async, async ? le64(m.data() + kAsyncId) : 0,
              le16(m.data() + kCredits)};
}

Seen interim(uint64_t mid, uint64_t async_id) { return Seen{mid, STATUS_PENDING, true, async_id, kCreditsAsked}; }
Seen final_async(uint64_t mid, uint32_t status, uint64_t async_id) { return Seen{mid, status, true, async_id, 0}; }
Seen sync(uint64_t mid, uint32_t status) { return Seen{mid, status, false, 0, kCreditsAsked}; }

// A user's session with tree 1 on a share holding a.txt and b.txt, both open for reading and
// writing; the backend waits on the connection's clock.
class CommitRig : public testing::ServedConnection {
 public:
  CommitRig() {
    folder_.write("share/a.txt", "hello");
    folder_.write("share/b.txt", "world");
    backend_ = testing::DirectoryBackend::make(testing::DirectoryShare{.root = folder_.join("share")}).value();
    backend_->script().use_clock(clock);
    config.reader.runner = run_frame;
    config.reader.interim_bytes = interim_bytes;
    conn->dialect.set(Dialect::Smb210);
    auto session = make_session(Identity{Identity::Kind::User, "bench", ""}, kSession, SecretKey(), SecretKey());
    auto share = ShareBindings::make("work", backend_, ShareAccess::Restricted, {"bench"}, false);
    session->unguarded().trees.write()->emplace(kTree, make_tree(kTree, share, true));
    conn->sessions.write()->emplace(kSession, std::move(session));
    serve();
    a = open("a.txt");
    b = open("b.txt");
  }

  testing::OperationScript& script() { return backend_->script(); }

  // Sends one request; its MessageId.
  uint64_t ask(Command command, Bytes body) {
    const uint64_t mid = next_mid_++;
    send(testing::framed(request_of(command, mid, std::move(body))));
    return mid;
  }
  Bytes request_of(Command command, uint64_t mid, Bytes body) const {
    return testing::with_flags(testing::request(command, {kSession, kTree, mid}, std::move(body)), 0, kCreditsAsked);
  }
  uint64_t next_mid() { return next_mid_++; }
  // The next `n` messages the client reads.
  std::vector<Seen> next(size_t n = 1) {
    std::vector<Seen> out;
    for (const Bytes& m : read_to_end(n)) out.push_back(seen(m));
    return out;
  }
  // Moves the clock to `t` from the start once something waits for that instant.
  void at(milliseconds t) {
    ASSERT_TRUE(clock->await_alarm(t)) << t.count() << " ms";
    clock->advance_to(t);
  }

  struct Answered {
    uint64_t mid = 0;
    uint64_t async_id = 0;
  };
  // A `command` on a whose save lands over 40 s in `op`, and the AsyncId of its interim at 0.25 s.
  Answered commit_answered_pending(Command command, BackendOp op, Bytes body) {
    script().delay(op, 40s);
    const uint64_t mid = ask(command, std::move(body));
    EXPECT_TRUE(clock->await_alarm(40s)) << "the save waits in the backend";
    at(250ms);
    const auto first = next();
    return answered(mid, first);
  }
  // A request queued behind that commit at 0.25 s, answered pending by the reader at 0.5 s; both
  // are answered again at 15 s and 30 s on, until the commit ends at 40 s.
  Answered waits_behind_commit(Command command, Bytes body) {
    const uint64_t mid = ask(command, std::move(body));
    at(500ms);
    const auto first = next();
    for (auto t : {15'250ms, 15'500ms, 30'250ms, 30'500ms}) {
      at(t);
      next();
    }
    return answered(mid, first);
  }

  FileId a, b;

 private:
  static Answered answered(uint64_t mid, const std::vector<Seen>& first) {
    EXPECT_EQ(first.size(), 1u);
    if (first.empty()) return Answered{mid, 0};
    EXPECT_EQ(first[0], interim(mid, first[0].async_id));
    return Answered{mid, first[0].async_id};
  }

  FileId open(const std::string& name) {
    testing::CreateFields fields{.name = name, .desired_access = kReadWriteAccess, .disposition = kFileOpen};
    ask(Command::Create, testing::create_body(fields));
    const auto replies = read_to_end(1);
    EXPECT_EQ(replies.size(), 1u);
    if (replies.empty() || replies[0].size() < 144) return FileId{};
    EXPECT_EQ(le32(replies[0].data() + kStatus), STATUS_SUCCESS) << name;
    return FileId{le64(replies[0].data() + 128), le64(replies[0].data() + 136)};
  }

  pelk::testing::TempDir folder_;
  std::shared_ptr<testing::DirectoryBackend> backend_;
  uint64_t next_mid_ = 1;
};

constexpr char kStillRunning[] = "still running after";

TEST(PendingAnswers, AFortySecondCloseIsAnsweredPendingEveryFifteenSecondsThenFinallyInAsyncForm) {
  testing::LogCapture log;
  CommitRig h;
  h.script().delay(BackendOp::Close, 40s);
  const uint64_t close = h.ask(Command::Close, testing::close_body(h.a));
  ASSERT_TRUE(h.clock->await_alarm(40s)) << "the close waits in the backend";
  h.at(250ms);
  const auto first = h.next();
  ASSERT_EQ(first.size(), 1u);
  const uint64_t async_id = first[0].async_id;
  EXPECT_EQ(first[0], interim(close, async_id));
  EXPECT_NE(async_id, 0u);
  h.at(15'250ms);
  EXPECT_EQ(h.next(), std::vector<Seen>{interim(close, async_id)}) << "the same AsyncId again";
  h.at(30'250ms);
  EXPECT_EQ(h.next(), std::vector<Seen>{interim(close, async_id)});
  h.at(40s);
  EXPECT_EQ(h.next(), std::vector<Seen>{final_async(close, STATUS_SUCCESS, async_id)});
  EXPECT_EQ(log.count(kStillRunning), 1u);
  EXPECT_EQ(log.count("WARN still running after 250ms; answered STATUS_PENDING cmd=Close mid=" + std::to_string(close) +
                      " async_id=" + std::to_string(async_id)),
            1u);
  EXPECT_EQ(log.count("committing; left the lane"), 1u);
}

TEST(PendingAnswers, OtherOpensGoPastACommitWhileItsOwnOpenWaitsAnsweredPending) {
  testing::LogCapture log;
  CommitRig h;
  const auto [close, close_id] = h.commit_answered_pending(Command::Close, BackendOp::Close, testing::close_body(h.a));

  // Once the close has left its lane, b is read and written while a's save lands.
  const uint64_t read_b = h.ask(Command::Read, testing::read_body(h.b, 0, 5));
  EXPECT_EQ(h.next(), std::vector<Seen>{sync(read_b, STATUS_SUCCESS)});
  const uint64_t write_b = h.ask(Command::Write, testing::write_body(h.b, 0, "W"));
  EXPECT_EQ(h.next(), std::vector<Seen>{sync(write_b, STATUS_SUCCESS)});

  // A write to a waits behind the commit with an interim of its own.
  const auto [write_a, write_id] = h.waits_behind_commit(Command::Write, testing::write_body(h.a, 0, "W"));
  EXPECT_NE(write_id, 0u);
  EXPECT_NE(write_id, close_id);
  h.at(40s);
  // It runs after the close, on a FileId the close ended.
  EXPECT_EQ(h.next(2), (std::vector<Seen>{final_async(close, STATUS_SUCCESS, close_id),
                                          final_async(write_a, STATUS_FILE_CLOSED, write_id)}));
  EXPECT_EQ(log.count(kStillRunning), 1u);
  EXPECT_EQ(log.count("waited 250ms behind a commit; answered STATUS_PENDING"), 1u);
}

TEST(PendingAnswers, AFrameTheReaderAnsweredPendingHearsNothingMoreForFifteenSeconds) {
  testing::LogCapture log;
  CommitRig h;
  const auto [flush, flush_id] = h.commit_answered_pending(Command::Flush, BackendOp::Flush, testing::flush_body(h.a));
  // The write to a waits behind the flush; once it runs it takes 20 s.
  h.script().delay(BackendOp::Write, 20s);
  const auto [write_a, write_id] = h.waits_behind_commit(Command::Write, testing::write_body(h.a, 0, "W"));
  h.at(40s);
  EXPECT_EQ(h.next(), std::vector<Seen>{final_async(flush, STATUS_SUCCESS, flush_id)});
  // Running from 40 s, the write waits in the backend until 60 s; its first interim of its own
  // comes 15 s after it started, not 250 ms.
  ASSERT_TRUE(h.clock->await_alarm(60s));
  h.at(55s);
  EXPECT_EQ(h.next(), std::vector<Seen>{interim(write_a, write_id)});
  h.at(60s);
  EXPECT_EQ(h.next(), std::vector<Seen>{final_async(write_a, STATUS_SUCCESS, write_id)});
  EXPECT_EQ(log.count(kStillRunning), 1u) << "only the flush's";
}

// A request that ends within 250 ms, or one that lands a save outside a CLOSE or FLUSH frame,
// gets one sync response, and nothing is left waiting to answer it later.
TEST(PendingAnswers, QuickOrUnwatchedCommitsGetOneSyncResponse) {
  struct Case {
    std::string name;
    BackendOp op;
    milliseconds delay;
    std::function<Bytes(CommitRig&, uint64_t mid)> frame;
    uint32_t status = STATUS_SUCCESS;
  };
  const std::vector<Case> cases = {
      {"close in 200 ms", BackendOp::Close, 200ms,
       [](CommitRig& h, uint64_t mid) { return h.request_of(Command::Close, mid, testing::close_body(h.a)); }},
      {"flush in 200 ms", BackendOp::Flush, 200ms,
       [](CommitRig& h, uint64_t mid) { return h.request_of(Command::Flush, mid, testing::flush_body(h.a)); }},
      // The close commits inside a compound that begins with a READ: nothing answers it pending.
      {"close of 20 s after a read", BackendOp::Close, 20s,
       [](CommitRig& h, uint64_t mid) {
         return testing::compound({h.request_of(Command::Read, mid, testing::read_body(h.a, 0, 5)),
                                   h.request_of(Command::Close, mid + 1, testing::close_body(h.a))});
       }},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    CommitRig h;
    h.script().delay(c.op, c.delay);
    const uint64_t mid = h.next_mid();
    h.next_mid();
    h.send(testing::framed(c.frame(h, mid)));
    h.at(c.delay);
    const auto replies = h.read_to_end(1);
    ASSERT_EQ(replies.size(), 1u) << c.name;
    EXPECT_EQ(seen(replies[0]), sync(mid, c.status)) << c.name;
    ASSERT_TRUE(pelk::testing::eventually([&] { return h.clock->alarms().empty(); })) << c.name;
    EXPECT_EQ(log.count(kStillRunning), 0u) << c.name;
    EXPECT_EQ(log.count("committing; left the lane"), 0u) << c.name;
  }
}

}  // namespace
}  // namespace pelk::smb

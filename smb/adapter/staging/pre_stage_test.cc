// The pre-staging task against the built daemon: a long written prefix goes out a GiB at a time
// from where the daemon says it is staged, and the commit that claims the session reuses it; a
// stage whose answer is lost is answered by asking where the session stands; a daemon that cannot
// be reached gives the prefix up; a claim while a stage is out, or after an abort, never reuses.
#include "smb/adapter/staging/pre_stage.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "daemon/service/serve/wire/body.h"
#include "platform/files.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::FramePeer;
using pelk::testing::LinkRunner;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

constexpr uint8_t kOpStage = 20;
constexpr uint64_t kMiB = 1'048'576;
constexpr uint64_t kGiB = 1'073'741'824;

// One op 20 request as it reached the daemon, and the staged end the daemon answered.
struct StageAsked {
  uint64_t session = 0;
  uint64_t from = 0;
  uint64_t to = 0;
  std::string path;
  bool closing = false;
  std::optional<uint64_t> answered;
};

// A stand-in daemon in front of the real one: it hands every request on and records the stages
// with their answers. The answers of the first `drop` stages of a range are thrown away after the
// daemon did the work (the connection closes without a reply).
class Relay {
 public:
  Relay(std::string path, std::string upstream, int drop = 0)
      : upstream_(std::move(upstream)), drop_(drop), peer_(std::move(path)) {
    peer_.answer_each([this](const PeerRequest& request) { return relay(request); });
  }

  const std::string& path() const { return peer_.path(); }
  FramePeer& peer() { return peer_; }
  std::vector<StageAsked> stages() const {
    std::lock_guard hold(mu_);
    return stages_;
  }

 private:
  std::vector<PeerFrame> relay(const PeerRequest& request) {
    auto reply = pelk::testing::daemon_request(upstream_, request.op, request.body);
    if (!reply.ok()) return {};
    std::lock_guard hold(mu_);
    if (request.op == kOpStage) {
      wire::Body body(request.body);
      StageAsked asked{*body.u64(), *body.u64(), *body.u64(), std::string(*body.str()), *body.u8() == 1, std::nullopt};
      if (reply->reply.kind == wire::kSuccess) asked.answered = wire::Body(reply->reply.body).u64().value();
      stages_.push_back(asked);
      if (asked.from != asked.to && drop_ > 0) {
        --drop_;
        return {};
      }
    }
    std::vector<PeerFrame> frames;
    for (const wire::Frame& progress : reply->progress) frames.push_back(PeerFrame{progress.kind, progress.body});
    frames.push_back(PeerFrame{reply->reply.kind, reply->reply.body});
    return frames;
  }

  const std::string upstream_;
  mutable std::mutex mu_;
  int drop_;
  std::vector<StageAsked> stages_;
  // Last, so that its thread has ended before the records it writes go.
  FramePeer peer_;
};

// Fills a file with `size` bytes that repeat nowhere, so that no block of it is stored twice.
void write_random(const std::string& path, uint64_t size) {
  auto fd = platform::open_file(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_TRUE(fd.ok()) << path;
  std::vector<uint64_t> words(8 * kMiB / 8);
  uint64_t state = 0x9e3779b97f4a7c15ULL ^ size;
  for (uint64_t done = 0; done < size;) {
    for (uint64_t& w : words) {
      // splitmix64
      uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      w = z ^ (z >> 31);
    }
    const uint64_t n = std::min<uint64_t>(size - done, words.size() * 8);
    auto written = platform::write_all(fd->get(), std::span(reinterpret_cast<const uint8_t*>(words.data()), n), path);
    ASSERT_TRUE(written.ok()) << path;
    done += n;
  }
}

Bytes file_bytes(const std::string& path, uint64_t offset, uint64_t length) {
  auto fd = platform::open_file(path, O_RDONLY | O_CLOEXEC);
  if (!fd.ok()) return {};
  Bytes out(length);
  auto got = platform::pread_full(fd->get(), out.data(), out.size(), offset, path);
  if (!got.ok()) return {};
  out.resize(*got);
  return out;
}

std::string hex(uint64_t session) { return fmt::format("{:#x}", session); }

class PreStagingServed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    direct = link_to(served.drive_socket());
  }
  void TearDown() override {
    // The daemon holds staged files open; it goes before their disk does.
    served.kill();
    if (disk) disk->unmount();
  }

  // A folder under the daemon's stage roots for the scratch copies: a tmpfs of its own when the
  // test may mount one (the copies are large), else the stage folder itself.
  std::string scratch_folder(uint64_t bytes) {
    if (::geteuid() == 0) {
      disk.emplace(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, served.stage_dir(),
                                                    "scratch", bytes + 64 * kMiB));
      return disk->path();
    }
    return served.stage_dir();
  }

  // The limit is the link's own concern, tested there; a GiB staged by a daemon under a sanitizer on
  // a loaded machine may take longer than the limit a Mac's daemon is given.
  std::shared_ptr<Daemon> link_to(const std::string& socket) {
    return Daemon::make({socket, "work", nullptr, nullptr, std::chrono::minutes(10)});
  }

  // A staging record whose copy has `written` bytes written without gaps, staged to `staged`.
  SharedStager stager_of(uint64_t written, uint64_t staged = 0) {
    SharedStager stager = new_stager();
    auto s = stager->lock();
    s->usable = true;
    s->written = written;
    s->staged_end = staged;
    s->offered_end = staged;
    return stager;
  }

  // Takes the first range and spawns the task with it, as the write path does.
  std::shared_ptr<PreStaging> start(const std::string& path, std::shared_ptr<Daemon> link, const SharedStager& stager) {
    std::optional<Stager::Range> first = stager->lock()->next_range();
    EXPECT_TRUE(first.has_value());
    if (!first) return nullptr;
    return maybe_stage(runner.io().get_executor(), path, std::move(link), stager, *first);
  }

  // Runs a coroutine of the link to its end. Staging and committing GiBs may take minutes on a
  // busy machine under a sanitizer: the bound is far above what any machine needs, and below the
  // test's own time-out.
  template <class T>
  T finish(asio::awaitable<T> work) {
    auto pending = runner.start(std::move(work));
    return std::move(pending->get(std::chrono::minutes(10)));
  }
  void await_end(const std::shared_ptr<PreStaging>& task) {
    (void)finish(ended_of(task));
    EXPECT_TRUE(task->finished());
  }
  static asio::awaitable<bool> ended_of(std::shared_ptr<PreStaging> task) {
    co_await task->ended();
    co_return true;
  }

  // A file made on the drive, and its content version.
  std::pair<uint64_t, uint64_t> make_item(const std::string& name) {
    auto made = runner.run(direct->create(0, false, name));
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return {0, 0};
    auto item = runner.run(direct->metadata(*made));
    EXPECT_TRUE(item.ok());
    return {*made, item.ok() ? item->version : 0};
  }

  // Commits the copy onto the item with the claim's session, as the commit does.
  SmbResult<uint64_t> commit(uint64_t id, uint64_t base, const std::string& path, StagingClaim claim) {
    const bool none = claim.verdict == StagingVerdict::None;
    CommitRequest request{id,   base, path, none ? 0 : claim.session, claim.verdict == StagingVerdict::Reuse,
                          false, "Test Mac 2025-01-01 at 10.00.00"};
    return finish(direct->commit(request, 600s, commit_reached, nullptr));
  }

  // Whether the daemon serves the bytes of the copy at these offsets, at that version.
  void expect_drive_holds(uint64_t id, uint64_t version, const std::string& path, uint64_t size,
                          const std::vector<uint64_t>& offsets) {
    auto item = runner.run(direct->metadata(id));
    ASSERT_TRUE(item.ok());
    EXPECT_EQ(item->size, size);
    EXPECT_EQ(item->version, version);
    for (uint64_t offset : offsets) {
      SCOPED_TRACE(offset);
      const uint64_t length = std::min<uint64_t>(kMiB, size - offset);
      auto read = runner.run(direct->read_at(id, offset, length, version));
      ASSERT_TRUE(read.ok()) << read.error().io_text();
      EXPECT_TRUE(*read == file_bytes(path, offset, length));
    }
  }

  // On the disk $TMPDIR is on, not in memory: a case writes a 2 GiB file and the daemon stages as
  // much again.
  ServedDaemon served{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  std::optional<pelk::testing::MountedDisk> disk;
  // Outlives the runner, which may still hold a commit that did not end in time.
  std::atomic<bool> commit_reached{false};
  LinkRunner runner;
  // Straight to the drive's socket.
  std::shared_ptr<Daemon> direct;
};

TEST_F(PreStagingServed, ALongPrefixIsStagedAGiBAtATimeAndTheCommitReusesIt) {
  const uint64_t size = 2 * kGiB;
  const std::string path = scratch_folder(size) + "/big.part";
  write_random(path, size);
  const auto [id, base] = make_item("big.bin");
  Relay relay(served.home() + "/relay.sock", served.drive_socket());
  SharedStager stager = stager_of(size);
  const uint64_t session = stager->lock()->session;

  pelk::testing::StderrCapture err;
  auto task = start(path, link_to(relay.path()), stager);
  ASSERT_NE(task, nullptr);
  await_end(task);
  EXPECT_TRUE(err.lines().empty()) << err.text();

  // Each range starts where the daemon said the last one ended and is at most a GiB; the task
  // stops once less than a step is left beyond the staged end.
  const std::vector<StageAsked> asked = relay.stages();
  ASSERT_GE(asked.size(), 2u);
  uint64_t staged = 0;
  for (const StageAsked& a : asked) {
    SCOPED_TRACE(fmt::format("stage [{}, {})", a.from, a.to));
    EXPECT_EQ(a.session, session);
    EXPECT_EQ(a.path, path);
    EXPECT_FALSE(a.closing);
    EXPECT_EQ(a.from, staged);
    EXPECT_EQ(a.to, std::min(a.from + kGiB, size));
    ASSERT_TRUE(a.answered.has_value());
    EXPECT_GT(*a.answered, a.from);
    EXPECT_LE(*a.answered, a.to);
    staged = *a.answered;
  }
  EXPECT_LT(size - staged, kStageStep);
  {
    auto s = stager->lock();
    EXPECT_EQ(s->staged_end, staged);
    EXPECT_FALSE(s->in_flight);
    EXPECT_EQ(s->claim(), (StagingClaim{session, StagingVerdict::Reuse}));
  }

  auto committed = commit(id, base, path, StagingClaim{session, StagingVerdict::Reuse});
  ASSERT_TRUE(committed.ok()) << committed.error().io_text() << "\n" << served.log();
  EXPECT_NE(served.log().find("staged by session " + hex(session) + "; read only the rest"), std::string::npos)
      << served.log();
  // The start, the bytes around each range's end and the staged end, and the tail.
  expect_drive_holds(id, *committed, path, size,
                     {0, asked[0].to - 4096, asked[0].to - 100, staged - kMiB / 2, size - kMiB});
}

TEST_F(PreStagingServed, AStageWhoseAnswerIsLostTakesTheStagedEndFromThePoll) {
  const uint64_t size = 128 * kMiB;
  const std::string path = served.stage_dir() + "/lost.part";
  write_random(path, size);
  Relay relay(served.home() + "/relay.sock", served.drive_socket(), 1);
  SharedStager stager = stager_of(size);
  // Registered for landing: the stage and the poll after it say so.
  stager->lock()->closing = true;

  pelk::testing::StderrCapture err;
  auto task = start(path, link_to(relay.path()), stager);
  ASSERT_NE(task, nullptr);
  await_end(task);

  // The stage reached the daemon and was answered there; then the task asked where it stands.
  const std::vector<StageAsked> asked = relay.stages();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].to, size);
  ASSERT_TRUE(asked[0].answered.has_value());
  const uint64_t daemon_end = *asked[0].answered;
  EXPECT_EQ(asked[1].from, 0u);
  EXPECT_EQ(asked[1].to, 0u);
  EXPECT_EQ(asked[1].answered, daemon_end);
  EXPECT_TRUE(asked[0].closing && asked[1].closing);

  const std::string head = "pelkos-smb: a stage of " + path + " from byte 0 did not come back (";
  const std::string tail = "); the daemon has it staged to byte " + std::to_string(daemon_end);
  size_t said = 0;
  for (const std::string& line : err.lines()) {
    if (line.starts_with(head)) {
      ++said;
      EXPECT_TRUE(line.ends_with(tail)) << line;
    }
  }
  EXPECT_EQ(said, 1u) << err.text();
  EXPECT_EQ(err.count("will not reuse"), 0u) << err.text();
  auto s = stager->lock();
  EXPECT_EQ(s->staged_end, daemon_end);
  EXPECT_TRUE(s->usable);
  EXPECT_EQ(s->claim().verdict, StagingVerdict::Reuse);
}

TEST_F(PreStagingServed, ADaemonThatCannotBeReachedStopsPreStagingAndGivesThePrefixUp) {
  const std::string path = served.stage_dir() + "/down.part";
  write_random(path, 192 * kMiB);
  served.kill();
  // Staged to 64 MiB before the daemon went.
  SharedStager stager = stager_of(192 * kMiB, 64 * kMiB);
  const uint64_t session = stager->lock()->session;

  pelk::testing::StderrCapture err;
  auto task = start(path, direct, stager);
  ASSERT_NE(task, nullptr);
  await_end(task);

  const std::string head = "pelkos-smb: pre-staging " + path + " stopped at byte 67108864: ";
  size_t said = 0;
  for (const std::string& line : err.lines()) {
    if (line.starts_with(head)) {
      ++said;
      EXPECT_NE(line.find(", and asking where it stands failed too ("), std::string::npos) << line;
      EXPECT_TRUE(line.ends_with("); it commits whole on CLOSE")) << line;
    }
  }
  EXPECT_EQ(said, 1u) << err.text();
  EXPECT_EQ(err.count(fmt::format("pelkos-smb: staging session {} will not reuse its staged prefix: a stage did not "
                                  "come back OK, and neither did the poll after it; the commit reads the whole file",
                                  hex(session))),
            1u)
      << err.text();
  auto s = stager->lock();
  EXPECT_TRUE(s->given_up);
  EXPECT_FALSE(s->usable);
  EXPECT_FALSE(s->in_flight);
  EXPECT_EQ(s->staged_end, 64 * kMiB);
  EXPECT_EQ(s->claim().verdict, StagingVerdict::DoNotReuse);
  EXPECT_EQ(err.count("will not reuse"), 1u) << err.text();
}

TEST_F(PreStagingServed, AClaimWhileAStageIsOutCommitsTheWholeFile) {
  const uint64_t size = 128 * kMiB;
  const std::string path = served.stage_dir() + "/out.part";
  write_random(path, size);
  const auto [id, base] = make_item("out.bin");
  Relay relay(served.home() + "/relay.sock", served.drive_socket());
  relay.peer().hold();
  SharedStager stager = stager_of(size);
  const uint64_t session = stager->lock()->session;

  pelk::testing::StderrCapture err;
  auto task = start(path, link_to(relay.path()), stager);
  ASSERT_NE(task, nullptr);
  ASSERT_TRUE(pelk::testing::eventually([&] { return relay.peer().requests().size() == 1; }));
  const StagingClaim claim = stager->lock()->claim();
  EXPECT_EQ(claim, (StagingClaim{session, StagingVerdict::DoNotReuse}));
  EXPECT_EQ(err.lines(), std::vector<std::string>{fmt::format(
                             "pelkos-smb: staging session {} will not reuse its staged prefix: a stage was still in "
                             "flight at the commit; the commit reads the whole file",
                             hex(session))});

  // The stage comes back after the claim: it says nothing more and sends no further range.
  relay.peer().release();
  await_end(task);
  EXPECT_EQ(relay.stages().size(), 1u);
  EXPECT_EQ(err.lines().size(), 1u) << err.text();

  auto committed = commit(id, base, path, claim);
  ASSERT_TRUE(committed.ok()) << committed.error().io_text() << "\n" << served.log();
  EXPECT_NE(served.log().find("not reusing staging session " + hex(session)), std::string::npos) << served.log();
  EXPECT_EQ(served.log().find("staged by session " + hex(session)), std::string::npos) << served.log();
  expect_drive_holds(id, *committed, path, size, {0, size / 2, size - kMiB});
}

TEST_F(PreStagingServed, ASessionNeverStagedCommitsWithoutOne) {
  // Shorter than a step: no range is ever offered.
  const uint64_t size = 3 * kMiB;
  const std::string path = served.stage_dir() + "/small.part";
  write_random(path, size);
  const auto [id, base] = make_item("small.bin");
  SharedStager stager = stager_of(size);
  const uint64_t session = stager->lock()->session;
  EXPECT_EQ(stager->lock()->next_range(), std::nullopt);

  const StagingClaim claim = stager->lock()->claim();
  EXPECT_EQ(claim, (StagingClaim{session, StagingVerdict::None}));
  auto committed = commit(id, base, path, claim);
  ASSERT_TRUE(committed.ok()) << committed.error().io_text() << "\n" << served.log();
  EXPECT_EQ(served.log().find("session " + hex(session)), std::string::npos) << served.log();
  expect_drive_holds(id, *committed, path, size, {0, size - kMiB});
}

TEST_F(PreStagingServed, AnAbortEndsTheTaskAtAnyPointAndLeavesAStageOutInFlight) {
  const uint64_t size = 128 * kMiB;
  const std::string path = served.stage_dir() + "/aborted.part";
  write_random(path, size);
  auto proxy = FaultProxy::start(served.home() + "/proxy.sock", served.drive_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  // Held far beyond any run of this test; the proxy lets go when it ends.
  (*proxy)->set(kOpStage, FaultProxy::Fault::DelayReply, std::chrono::hours(1));
  auto held = link_to((*proxy)->path());
  pelk::testing::StderrCapture err;

  enum class When { AtOnce, OnceTheDaemonHasIt };
  for (When when : {When::OnceTheDaemonHasIt, When::AtOnce}) {
    SCOPED_TRACE(when == When::AtOnce ? "at once" : "once the daemon has it");
    SharedStager stager = stager_of(size);
    const uint64_t asked = (*proxy)->requests(kOpStage);
    auto task = start(path, held, stager);
    ASSERT_NE(task, nullptr);
    if (when == When::OnceTheDaemonHasIt) {
      ASSERT_TRUE(pelk::testing::eventually([&] { return (*proxy)->requests(kOpStage) == asked + 1; }));
    }
    task->abort();
    await_end(task);
    EXPECT_TRUE(task->finished());
    task->abort();  // after the end: nothing
    auto s = stager->lock();
    EXPECT_TRUE(s->in_flight);
    EXPECT_EQ(s->staged_end, 0u);
    EXPECT_EQ(s->claim().verdict, StagingVerdict::DoNotReuse);
  }

  // A task whose handle is dropped keeps going to its end.
  SharedStager stager = stager_of(size);
  start(path, direct, stager).reset();
  EXPECT_TRUE(pelk::testing::eventually([&] {
    auto s = stager->lock();
    return !s->in_flight && s->staged_end > 0;
  }));
  // And one that has ended takes an abort as nothing.
  SharedStager again = stager_of(size);
  auto task = start(path, direct, again);
  ASSERT_NE(task, nullptr);
  await_end(task);
  task->abort();
  await_end(task);
  EXPECT_GT(again->lock()->staged_end, 0u);
  EXPECT_TRUE(again->lock()->usable);
  // Only the two claims spoke; an abandoned stage is not a failure of the link.
  EXPECT_EQ(err.count("a stage was still in flight at the commit"), 2u) << err.text();
  EXPECT_EQ(err.lines().size(), 2u) << err.text();
}

}  // namespace
}  // namespace pelk::smb::adapter::testing

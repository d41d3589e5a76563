// What the file handle's tests share: the built daemon over a temporary home, a harness that plays
// the server core over it (its link on a clock the test moves, kept notices on a clock of their
// own, a board), a plain link on the steady clock for the test's own look at the drive, files made
// on the drive with chosen bytes, and a relay that can stand between the harness and the daemon,
// recording what passes and holding an operation back until the test lets it through.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "platform/files.h"
#include "smb/adapter/board/landings_reading.h"
#include "smb/adapter/file/file_harness.h"
#include "smb/adapter/landing/landing_fixture.h"
#include "smb/adapter/testing/drive_fixture.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/daemon_client.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {

using pelk::testing::FramePeer;
using pelk::testing::LinkRunner;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;
using pelk::testing::Pending;

// A stand-in daemon in front of a real one: hands every request on and every answer back, one
// connection at a time, records each request it handed on, and keeps the requests of a held
// operation waiting (up to two minutes) until the test releases it.
class RequestRelay {
 public:
  RequestRelay(std::string path, std::string upstream) : upstream_(std::move(upstream)), peer_(std::move(path)) {
    peer_.answer_each([this](const PeerRequest& request) { return relay(request); });
  }

  const std::string& path() const { return peer_.path(); }
  // The requests of `op` handed on so far.
  std::vector<Bytes> bodies(uint8_t op) const {
    std::lock_guard hold(mu_);
    std::vector<Bytes> out;
    for (const PeerRequest& r : passed_) {
      if (r.op == op) out.push_back(r.body);
    }
    return out;
  }
  size_t count(uint8_t op) const { return bodies(op).size(); }
  std::vector<uint8_t> ops() const {
    std::lock_guard hold(mu_);
    std::vector<uint8_t> out;
    for (const PeerRequest& r : passed_) out.push_back(r.op);
    return out;
  }

  void hold(uint8_t op) {
    std::lock_guard hold(mu_);
    held_.insert(op);
  }
  void release(uint8_t op) {
    {
      std::lock_guard hold(mu_);
      held_.erase(op);
    }
    cv_.notify_all();
  }
  // Whether a request of the held `op` has come and waits, within a minute.
  bool await_waiting(uint8_t op) {
    std::unique_lock hold(mu_);
    return cv_.wait_for(hold, std::chrono::minutes(1), [&] { return waiting_.contains(op); });
  }

 private:
  std::vector<PeerFrame> relay(const PeerRequest& request) {
    {
      std::unique_lock hold(mu_);
      if (held_.contains(request.op)) {
        waiting_.insert(request.op);
        cv_.notify_all();
        cv_.wait_for(hold, std::chrono::minutes(2), [&] { return !held_.contains(request.op); });
        waiting_.erase(request.op);
      }
      passed_.push_back(request);
    }
    auto reply = pelk::testing::daemon_request(upstream_, request.op, request.body);
    if (!reply.ok()) return {};
    std::vector<PeerFrame> frames;
    for (const wire::Frame& progress : reply->progress) frames.push_back(PeerFrame{progress.kind, progress.body});
    frames.push_back(PeerFrame{reply->reply.kind, reply->reply.body});
    return frames;
  }

  const std::string upstream_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<PeerRequest> passed_;
  std::set<uint8_t> held_;
  std::set<uint8_t> waiting_;
  // Last, so that its thread has ended before the records it writes go.
  FramePeer peer_;
};

inline constexpr uint8_t kOpMetadata = 2;
inline constexpr uint8_t kOpRead = 4;
inline constexpr uint8_t kOpCommit = 14;
inline constexpr uint8_t kOpStage = 20;
inline constexpr uint8_t kOpSetTime = 37;
inline constexpr uint8_t kOpCloneOnto = 44;

inline uint64_t u64_at(const Bytes& body, size_t index) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | body[index * 8 + i];
  return v;
}

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class FileServed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    direct = Daemon::make({served.drive_socket(), "work", nullptr, nullptr});
    harness_through(served.drive_socket());
  }

  // The harness speaks to `socket` (a relay or proxy in front of the daemon) from now on. Handles
  // of the harness before must have ended.
  void harness_through(const std::string& socket) {
    harness.reset();
    HarnessSetup setup;
    setup.drive_socket = socket;
    setup.stage_root = served.stage_dir();
    setup.drive_id = served.drive_id();
    setup.clock = clock;
    setup.seen_clock = kept_clock->reader();
    setup.board_path = support.join("landings");
    setup.capabilities = capabilities;
    setup.flush = flush;
    setup.icon = load_volume_icon(platform::Places::for_home(support.path()), std::nullopt,
                                  VolumeIconSetup{std::nullopt, IconFiles::live()});
    auto made = FileHarness::start(std::move(setup));
    ASSERT_TRUE(made.ok()) << made.error();
    harness = std::move(made).value();
  }

  // A relay (and, when asked, a fault proxy behind it) between the harness and the daemon.
  void relayed(bool with_proxy = false) {
    harness.reset();
    std::string upstream = served.drive_socket();
    if (with_proxy) {
      auto made = FaultProxy::start(served.home() + "/proxy.sock", upstream);
      ASSERT_TRUE(made.ok()) << made.error();
      proxy = std::move(made).value();
      upstream = proxy->path();
    }
    relay = std::make_unique<RequestRelay>(served.home() + "/relay.sock", upstream);
    harness_through(relay->path());
  }

  // The harness through a fault proxy in front of the daemon.
  void proxied() {
    harness.reset();
    auto made = FaultProxy::start(served.home() + "/proxy.sock", served.drive_socket());
    ASSERT_TRUE(made.ok()) << made.error();
    proxy = std::move(made).value();
    harness_through(proxy->path());
  }

  // A file on the drive holding `bytes`, committed straight through the drive's socket as another
  // client's save would be; its id and version.
  std::pair<uint64_t, uint64_t> saved(const std::string& name, const Bytes& bytes) {
    auto made = runner.run(direct->create(0, false, name));
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return {0, 0};
    const uint64_t version = save_over(*made, version_of(*made), bytes);
    return {*made, version};
  }
  // Another client's save of `bytes` onto the file from `base`; the new version.
  uint64_t save_over(uint64_t id, uint64_t base, const Bytes& bytes) {
    const std::string path = served.stage_dir() + "/other-" + std::to_string(++others_) + ".bin";
    auto fd = platform::open_file(path, O_CREAT | O_TRUNC | O_WRONLY, 0600);
    EXPECT_TRUE(fd.ok());
    if (!fd.ok()) return 0;
    EXPECT_TRUE(platform::write_all(fd->get(), bytes, path).ok());
    std::atomic<bool> reached{false};
    CommitRequest request{id, base, path, 0, false, false, "elsewhere, 2025-01-01 10.00.00"};
    auto committed = runner.run(direct->commit(request, std::chrono::minutes(5), reached, nullptr));
    EXPECT_TRUE(committed.ok()) << committed.error().io_text();
    return committed.ok() ? *committed : 0;
  }
  uint64_t version_of(uint64_t id) {
    auto item = runner.run(direct->metadata(id));
    EXPECT_TRUE(item.ok()) << item.error().io_text();
    return item.ok() ? item->version : 0;
  }
  Item item_of(uint64_t id) { return drive_item(runner, *direct, id); }
  // The drive's bytes of the file, read range by range.
  Bytes drive_bytes(uint64_t id) { return testing::drive_bytes(runner, *direct, id); }
  // Whether the drive holds stream `seed` for the file, `size` bytes, compared range by range.
  void expect_drive_holds(uint64_t id, uint64_t seed, uint64_t size) {
    testing::expect_drive_holds(runner, *direct, id, seed, size);
  }
  std::vector<std::string> drive_names() { return testing::drive_names(runner, *direct); }
  // Writes stream `seed` into the handle from `from` up to `to`, in pieces of `piece` bytes.
  void write_stream(File& file, uint64_t seed, uint64_t from, uint64_t to, uint64_t piece = 8 * kMiB) {
    for (uint64_t at = from; at < to; at += piece) {
      const Bytes bytes = pattern(seed, at, std::min(piece, to - at));
      auto wrote = harness->write(file, at, bytes);
      ASSERT_TRUE(wrote.ok()) << wrote.error().display();
      ASSERT_EQ(*wrote, bytes.size());
    }
  }
  std::string folder() const { return harness->scratch_folder(); }
  // The scratch folder holds no copy, intent or clone.
  bool scratch_empty() const { return with_extension(folder(), {".part", ".land", ".landing", ".clone"}).empty(); }
  // The board's row of the file (state and detail), none when it has none.
  std::optional<std::pair<std::string, std::string>> row_of(uint64_t id) {
    auto lines = read_landings(support.join("landings"));
    if (!lines) return std::nullopt;
    for (const Fields& f : *lines) {
      if (f[1] == std::to_string(id) && f[4] != "kept" && f[4] != "unlanded") return std::make_pair(f[4], f[6]);
    }
    return std::nullopt;
  }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  pelk::testing::TempDir support{"support"};
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  std::shared_ptr<ManualTimerClock> kept_clock = ManualTimerClock::make();
  LinkRunner runner;
  std::shared_ptr<Daemon> direct;
  // The capability word the harness's handles see; 0 is the daemon's own.
  uint64_t capabilities = 0;
  // The full flush the harness's handles make saves safe with; none is the device's own.
  platform::FlushFn flush = nullptr;
  std::unique_ptr<FaultProxy> proxy;
  std::unique_ptr<RequestRelay> relay;
  // Last, so that it ends (settling its landings) while the relay and the proxy still stand.
  std::unique_ptr<FileHarness> harness;
  int others_ = 0;
};

}  // namespace pelk::smb::adapter::testing

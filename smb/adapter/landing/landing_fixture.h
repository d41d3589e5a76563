// What the landing tests share: the built daemon over a temporary home, one share's parts over it
// (a scratch folder under the daemon's stage roots, the link on a clock the test moves, a board
// that does not tick unless a test makes one that does, open-file reports without a report task,
// and a runtime of two threads for the landing tasks), a plain link on the steady clock for the
// test's own look at the drive, and bytes that repeat nowhere, made again from their seed to
// compare with what the drive serves.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <asio/thread_pool.hpp>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/board/landings_reading.h"
#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/seen.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "smb/adapter/testing/drive_fixture.h"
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
using smb::testing::ManualTimerClock;

// One commit as it went past the relay, and the daemon's answer to it.
struct CommitSeen {
  uint64_t id = 0;
  uint64_t base = 0;
  std::string path;
  uint64_t session = 0;
  bool reuse = false;
  uint8_t flags = 0;
  std::optional<uint8_t> status;    // none: no answer came back to the relay
  std::optional<uint64_t> version;  // the installed version, on success
};

// A stand-in daemon in front of a real daemon's socket (or of a fault proxy in front of it): it
// hands every request on as it came and every answer back, and records the commits (op 14).
class CommitRelay {
 public:
  CommitRelay(std::string path, std::string upstream) : upstream_(std::move(upstream)), peer_(std::move(path)) {
    peer_.answer_each([this](const PeerRequest& request) { return relay(request); });
  }

  const std::string& path() const { return peer_.path(); }
  std::vector<CommitSeen> commits() const {
    std::lock_guard hold(mu_);
    return commits_;
  }

 private:
  std::vector<PeerFrame> relay(const PeerRequest& request) {
    auto reply = pelk::testing::daemon_request(upstream_, request.op, request.body);
    if (request.op == 14) {
      wire::Body body(request.body);
      CommitSeen seen;
      seen.id = body.u64().value_or(0);
      seen.base = body.u64().value_or(0);
      seen.path = std::string(body.str().value_or(""));
      seen.session = body.u64().value_or(0);
      seen.reuse = body.u8().value_or(0) == 1;
      seen.flags = body.u8().value_or(0);
      if (reply.ok()) {
        seen.status = reply->reply.kind;
        if (reply->reply.kind == wire::kSuccess && reply->reply.body.size() >= 24) {
          wire::Body answer(reply->reply.body);
          (void)answer.u64();
          (void)answer.u64();
          seen.version = answer.u64().value_or(0);
        }
      }
      std::lock_guard hold(mu_);
      commits_.push_back(seen);
    }
    if (!reply.ok()) return {};
    std::vector<PeerFrame> frames;
    for (const wire::Frame& progress : reply->progress) frames.push_back(PeerFrame{progress.kind, progress.body});
    frames.push_back(PeerFrame{reply->reply.kind, reply->reply.body});
    return frames;
  }

  const std::string upstream_;
  mutable std::mutex mu_;
  std::vector<CommitSeen> commits_;
  // Last, so that its thread has ended before the records it writes go.
  FramePeer peer_;
};

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    out.insert(it->path().filename().string());
  }
  return out;
}

// The names in a folder with one of the extensions.
inline std::set<std::string> with_extension(const std::string& folder, std::initializer_list<std::string> extensions) {
  std::set<std::string> out;
  for (const std::string& name : names_in(folder)) {
    for (const std::string& extension : extensions) {
      if (std::filesystem::path(name).extension() == extension) out.insert(name);
    }
  }
  return out;
}

class LandingServed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    const std::string& drive = served.drive_id();
    folder = served.stage_dir() + "/" + drive.substr(drive.size() - 8);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    auto cell = std::make_shared<SetOnce<std::string>>();
    cell->set(drive);
    pool = std::make_shared<ScratchPool>(folder, cell);
    direct = Daemon::make({served.drive_socket(), "work", nullptr, nullptr});
    parts = SaveParts{pool, nullptr, opens, board, runtime.get_executor()};
    link_through(served.drive_socket());
  }

  void TearDown() override {
    // Every landing ends before the runtime goes, so no task is left waiting when it does.
    std::vector<uint64_t> files;
    {
      auto held = parts.link->landings().lock();
      for (const auto& [file, landings] : *held) files.push_back(file);
    }
    for (uint64_t file : files) finish(parts.link->settle(file));
    runtime.stop();
    runtime.join();
  }

  // The share's link goes to `socket` (a proxy or relay in front of the daemon) from now on.
  void link_through(const std::string& socket) {
    parts.link = Daemon::make({socket, "work", clock, parts.board});
  }

  // A file made on the drive, with its content version.
  std::pair<uint64_t, uint64_t> make_item(const std::string& name) {
    auto made = runner.run(direct->create(0, false, name));
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return {0, 0};
    return {*made, version_of(*made)};
  }
  uint64_t version_of(uint64_t id) {
    auto item = runner.run(direct->metadata(id));
    EXPECT_TRUE(item.ok()) << item.error().io_text();
    return item.ok() ? item->version : 0;
  }

  // A scratch copy of `size` bytes of stream `seed`, its save owed onto `id` from `base`.
  std::unique_ptr<Scratch> copy_of(const std::string& name, uint64_t id, uint64_t base, uint64_t seed, uint64_t size) {
    auto made = pool->create(0, name);
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return nullptr;
    std::unique_ptr<Scratch> scratch = std::move(made).value();
    for (uint64_t at = 0; at < size; at += 8 * kMiB) {
      const Bytes piece = pattern(seed, at, std::min<uint64_t>(8 * kMiB, size - at));
      EXPECT_TRUE(platform::write_all(scratch->file().get(), piece, scratch->path()).ok());
    }
    scratch->file_id = id;
    scratch->base_version = base;
    scratch->opens = opens;
    scratch->seen = seen;
    scratch->set_dirty(true);
    return scratch;
  }
  // The same, made safe with its intent, as CLOSE hands a save to its landing.
  std::unique_ptr<Scratch> safe_copy(const std::string& name, uint64_t id, uint64_t base, uint64_t seed,
                                     uint64_t size) {
    auto scratch = copy_of(name, id, base, seed, size);
    if (scratch) {
      EXPECT_TRUE(make_safe(*scratch, true).ok());
    }
    return scratch;
  }

  // Commits stream `seed` onto the file straight through the drive's socket, as another
  // machine's save would; answers the new version.
  uint64_t save_elsewhere(uint64_t id, uint64_t base, uint64_t seed, uint64_t size) {
    const std::string path = served.stage_dir() + "/elsewhere-" + std::to_string(seed) + ".bin";
    auto fd = platform::open_file(path, O_CREAT | O_TRUNC | O_WRONLY, 0600);
    EXPECT_TRUE(fd.ok());
    if (!fd.ok()) return 0;
    EXPECT_TRUE(platform::write_all(fd->get(), pattern(seed, 0, size), path).ok());
    std::atomic<bool> reached{false};
    CommitRequest request{id, base, path, 0, false, false, "elsewhere, 2025-01-01 10.00.00"};
    auto committed = finish(direct->commit(request, std::chrono::minutes(5), reached, nullptr));
    EXPECT_TRUE(committed.ok()) << committed.error().io_text();
    return committed.ok() ? *committed : 0;
  }

  // Whether the drive serves stream `seed` for the file, `size` bytes, compared range by range.
  void expect_drive_holds(uint64_t id, uint64_t seed, uint64_t size) {
    testing::expect_drive_holds(runner, *direct, id, seed, size);
  }
  // The names in the drive's root folder, sorted.
  std::vector<std::string> drive_names() { return testing::drive_names(runner, *direct); }

  // The board's row of the file (state and detail), none when it has none; with `kept`, its row of
  // a copy kept on this device ("kept" or "unlanded").
  std::optional<std::pair<std::string, std::string>> row_of(uint64_t id, bool kept = false) {
    auto lines = read_landings(parts.board->path());
    if (!lines) return std::nullopt;
    for (const Fields& f : *lines) {
      if (f[1] == std::to_string(id) && (f[4] == "kept" || f[4] == "unlanded") == kept) return std::make_pair(f[4], f[6]);
    }
    return std::nullopt;
  }
  size_t rows() {
    auto lines = read_landings(parts.board->path());
    return lines ? lines->size() : 0;
  }

  // The file's mode in the open-file reports (0 when it is not open).
  uint8_t open_mode(uint64_t id) {
    const Bytes body = opens->body(true);
    wire::Body cursor(body);
    (void)cursor.u64();
    const uint32_t count = cursor.u32().value_or(0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t file = cursor.u64().value_or(0);
      const uint8_t mode = cursor.u8().value_or(0);
      (void)cursor.u64();
      if (file == id) return mode;
    }
    return 0;
  }

  // Runs work on the test's own runner to its end. Committing hundreds of MiB may take minutes on
  // a busy machine under a sanitizer: the bound is far above what any machine needs.
  template <class T>
  T finish(asio::awaitable<T> work) {
    auto pending = runner.start(std::move(work));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!pending->done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::move(pending->get());
  }
  void finish(asio::awaitable<void> work) {
    auto pending = runner.start(std::move(work));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!pending->done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    (void)pending->get();
  }
  std::optional<uint64_t> over(const std::shared_ptr<Landing>& landing) { return finish(landing->over()); }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  pelk::testing::TempDir support{"support"};
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  std::string folder;
  std::shared_ptr<ScratchPool> pool;
  std::shared_ptr<Board> board = Board::make(support.join("landings"), std::nullopt, clock);
  std::shared_ptr<Opens> opens = Opens::make(served.drive_socket(), std::nullopt);
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  LinkRunner runner;
  std::shared_ptr<Daemon> direct;
  // The runtime the landing tasks run on, as the server's multi-threaded one.
  asio::thread_pool runtime{2};
  SaveParts parts;
};

}  // namespace pelk::smb::adapter::testing

// What the share backend's tests share: the built daemon over a temporary home, a counting proxy
// between the backend and the drive's socket, one backend for the served drive (stood up as
// testing/drive_share.h does, `name-refusals` in a temporary support folder, a Left clock the test
// moves by hand), the server core on a free loopback port serving it as the share "drive" to the
// user "bench", and smbclient and impacket to talk to it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include "daemon/service/serve/wire/body.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/backend/backend.h"
#include "smb/adapter/backend/testing/drive_share.h"
#include "smb/adapter/icon/volume_icon.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/service/testing/notify_server.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {

inline constexpr const char* kShare = "drive";
inline constexpr uint8_t kOpCommit = 14;

class BackendFixture : public ::testing::Test {
 protected:
  // The daemon's own capability word (op 15), less the bits in `clear`.
  void start(uint64_t clear = 0) {
    ASSERT_TRUE(daemon_.start().ok()) << daemon_.log();
    auto proxy = FaultProxy::start(support_.join("proxy.sock"), daemon_.drive_socket());
    ASSERT_TRUE(proxy.ok());
    proxy_ = std::move(proxy).value();
    DriveShareSetup setup{proxy_->path(), kShare, support_.path(), refusals_file(),
                          [this] { return left_clock_.load(); }, clear};
    auto stood = stand_up_drive_share(daemon_, std::move(setup), runtime_.get_executor());
    ASSERT_TRUE(stood.ok()) << stood.error();
    link_ = stood->link;
    share_ = stood->share;
    backend_ = stood->backend;
    ASSERT_TRUE(server_.failure().empty()) << server_.failure();
    Share served(kShare, backend_);
    served.user(kNotifyUser);
    ASSERT_TRUE(server_.server()->config().add_share(std::move(served)).ok());
  }

  void TearDown() override {
    server_.stop();
    std::vector<uint64_t> files;
    if (link_)
      {
      auto held = link_->landings().lock();
      for (const auto& [file, landings] : *held) files.push_back(file);
    }
    for (uint64_t file : files) run(link_->settle(file));
    runtime_.stop();
    runtime_.join();
  }

  // Each call runs on a strand of the multi-threaded runtime, as the server core's tasks do: the
  // backend joins look-ups with `&&`, whose two halves may only run one at a time.
  template <class T>
  T run(asio::awaitable<T> work) {
    std::promise<T> answer;
    auto ready = answer.get_future();
    asio::co_spawn(
        asio::make_strand(runtime_), [&]() -> asio::awaitable<void> { answer.set_value(co_await std::move(work)); }, asio::detached);
    return ready.get();
  }

  void run(asio::awaitable<void> work) {
    std::promise<void> done;
    auto ready = done.get_future();
    asio::co_spawn(
        asio::make_strand(runtime_),
        [&]() -> asio::awaitable<void> {
          co_await std::move(work);
          done.set_value();
        },
        asio::detached);
    ready.get();
  }

  // smbclient's commands against the share; its output (standard error joined) and exit status.
  struct Said {
    int status = -1;
    std::string out;
  };
  Said smbclient(const std::string& commands, const std::string& local_dir = "") {
    std::string cmd = "cd '" + (local_dir.empty() ? support_.path() : local_dir) + "' && smbclient //127.0.0.1/" +
                      kShare + " -p " + std::to_string(server_.port()) + " -m SMB3 -U " + kNotifyUser + "%" +
                      kNotifyPassword + " -c '" + commands + "' 2>&1";
    Said said;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return said;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) said.out.append(buf, n);
    said.status = ::pclose(p);
    return said;
  }

  // open_peer.py against the share (its steps, or `extra` such as "create NAME"); its output,
  // standard error joined.
  std::string impacket(const std::string& extra = "") {
    std::string cmd = std::string("/usr/bin/python3 ") + OPEN_PEER_SCRIPT + " " + std::to_string(server_.port()) + " " +
                      kShare + " " + kNotifyUser + " " + kNotifyPassword + (extra.empty() ? "" : " " + extra) +
                      " 2>&1";
    return pelk::testing::run_command(cmd).out;
  }

  static SmbPath path(const std::string& text) {
    auto parsed = SmbPath::from_str(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : SmbPath{};
  }
  SmbResult<std::unique_ptr<Handle>> open(const std::string& text, OpenOptions options) {
    return run(backend_->open(path(text), options));
  }
  SmbResult<void> close(std::unique_ptr<Handle> handle) { return run(Handle::close(std::move(handle))); }
  // Creates a file with these bytes through the backend, as a client's create, write, close.
  void put(const std::string& text, const std::string& bytes) {
    auto made = open(text, writer(Disposition::OverwriteIf));
    ASSERT_TRUE(made.ok()) << text << ": " << made.error().display();
    auto wrote = run((*made)->write(0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    ASSERT_TRUE(wrote.ok());
    ASSERT_TRUE(close(std::move(*made)).ok());
  }
  void mkdir(const std::string& text) {
    OpenOptions o = writer(Disposition::Create);
    o.directory = true;
    o.data = false;
    auto made = open(text, o);
    ASSERT_TRUE(made.ok()) << text << ": " << made.error().display();
    ASSERT_TRUE(close(std::move(*made)).ok());
  }
  // A save of `bytes` onto the file `name` (item `id`, in the root) handed to its landing while
  // the daemon's answers to commits (op 14) wait `held` each, so it is still landing when the test
  // goes on; the landing has sent its commit.
  std::shared_ptr<Landing> still_landing(const std::string& name, uint64_t id, const std::string& bytes,
                                         std::chrono::milliseconds held = std::chrono::seconds(3)) {
    auto made = share_->parts.pool->create(0, name);
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return nullptr;
    std::unique_ptr<Scratch> scratch = std::move(made).value();
    EXPECT_TRUE(platform::write_all(scratch->file().get(), Bytes(bytes.begin(), bytes.end()), scratch->path()).ok());
    scratch->file_id = id;
    scratch->base_version = run(link_->metadata(id)).value_or(Item{}).version;
    scratch->seen = share_->seen;
    scratch->set_dirty(true);
    EXPECT_TRUE(make_safe(*scratch, true).ok());
    const uint64_t commits = proxy_->requests(kOpCommit);
    proxy_->set(kOpCommit, FaultProxy::Fault::DelayReply, held);
    auto landing = start_landing(share_->parts, std::move(scratch), std::nullopt);
    EXPECT_TRUE(pelk::testing::eventually([&] { return proxy_->requests(kOpCommit) > commits; }));
    return landing;
  }
  // The file's bytes on the drive, once every save of it still landing has ended.
  std::string drive_bytes(uint64_t id) {
    run(link_->settle(id));
    auto item = run(link_->metadata(id));
    if (!item.ok()) return "<no item>";
    auto got = run(link_->read_at(id, 0, item->size, item->version));
    return got.ok() ? std::string(got->begin(), got->end()) : "<unreadable>";
  }

  static OpenOptions reader(Disposition d = Disposition::Open) { return {true, false, false, false, false, true, d}; }
  static OpenOptions writer(Disposition d = Disposition::Open) { return {true, true, false, false, false, true, d}; }

  std::string refusals_file() const { return support_.join("support/name-refusals"); }

  ServedDaemon daemon_{PELKOS_DAEMON_PATH};
  pelk::testing::TempDir support_{"backend"};
  std::unique_ptr<FaultProxy> proxy_;
  asio::thread_pool runtime_{2};
  std::shared_ptr<Daemon> link_;
  std::shared_ptr<const FileShare> share_;
  std::shared_ptr<Backend> backend_;
  std::atomic<int64_t> left_clock_{1'000'000'000'000};
  NotifyServer server_;
};

}  // namespace pelk::smb::adapter::testing

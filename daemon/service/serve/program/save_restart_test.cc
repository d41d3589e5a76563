// The real pelkos-daemon killed with SIGKILL in the middle of a long staging: the next start
// revives the session from the index, and the commit takes it up from its staged end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "daemon/core/index/index.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/roomy_dir.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

constexpr uint64_t kSession = 0x5eed;

class SaveRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.write("work/key", std::string(32, 'k'));
    ::mkdir(stage.c_str(), 0755);
  }
  void TearDown() override { stop(); }

  void start() {
    std::vector<std::string> argv = {PELKOS_DAEMON_PATH};
    std::vector<std::string> env = {"HOME=" + home.path(), "PATH=/usr/bin:/bin", "PELKOS_DRIVES_DIR=" + drives.path(),
                                    "PELKOS_STAGE_DIRS=" + stage};
    pid = testing::spawn_program(argv, env, home.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testing::eventually([&] { return testing::daemon_request(places.daemon_socket(), 15).ok(); }));
    socket = places.drive_socket(*platform::read_file(drives.join("work/id")));
  }
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  std::string log() const {
    auto text = platform::read_file(places.daemon_log());
    return text.ok() ? *text : "";
  }
  // Read beside the running daemon, which holds the index's writer lock.
  uint64_t pending_rows() const {
    auto conn = sql::Conn::open(drives.join("work/index.sqlite"), SQLITE_OPEN_READONLY);
    if (!conn.ok()) return 0;
    auto n = conn->query_int("SELECT count(*) FROM pending WHERE session = ?1", static_cast<int64_t>(kSession));
    return n.ok() && *n ? static_cast<uint64_t>(**n) : 0;
  }

  testing::RoomyDir room{"restart-room"};  // the save's room is the tmpfs's, not the machine's disk
  testing::TempDir home{"home", room.path()}, drives{"drives", room.path()};
  platform::Places places = platform::Places::for_home(home.path());
  std::string stage = home.join("stage");
  pid_t pid = -1;
  std::string socket;
};

void write_pattern(const std::string& path, uint64_t size) {
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(fd.ok());
  std::vector<uint64_t> piece(1 << 17);
  uint64_t x = 88172645463325252ull;
  for (uint64_t at = 0; at < size; at += piece.size() * 8) {
    for (uint64_t& w : piece) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    ASSERT_TRUE(platform::write_all(fd->get(), std::span<const uint8_t>(reinterpret_cast<uint8_t*>(piece.data()),
                                                                        piece.size() * 8), path)
                    .ok());
  }
}

TEST_F(SaveRestart, AStagingKilledPartWayIsKeptAtTheNextStartAndItsCommitResumesFromTheStagedEnd) {
  const std::string file = stage + "/long.bin";
  const uint64_t size = uint64_t{1} << 30;
  write_pattern(file, size);
  start();
  wire::Bytes staging;
  wire::put_u64(staging, kSession);
  wire::put_u64(staging, 0);
  wire::put_u64(staging, size);
  wire::put_text(staging, file);
  std::thread client([&] { (void)testing::daemon_request(socket, 20, staging); });
  // Killed once the first group of batches is recorded in the index, while the rest is staged.
  EXPECT_TRUE(testing::eventually([&] { return pending_rows() > 0; }));
  stop();
  client.join();

  // The file the save is for, made while the daemon is down.
  int64_t item = 0;
  uint64_t base = 0;
  {
    auto ix = index::Index::open(drives.join("work/index.sqlite"));
    ASSERT_TRUE(ix.ok());
    auto made = ix->install_map({index::Install::Path{"/long.bin"}}, 0, {});
    ASSERT_TRUE(made.ok()) << made.error().display();
    item = made->id;
    base = static_cast<uint64_t>(*ix->content_version(item));
  }
  // Without the app no key is handed down, so the drive restarts from its bare key.
  ASSERT_TRUE(testing::bare_drive_key(drives.join("work"), 'k'));
  start();
  const std::string opened = log();
  ASSERT_NE(opened.find("work: kept 1 staging session(s) from before this start ("), std::string::npos) << opened;

  wire::Bytes commit;
  wire::put_u64(commit, static_cast<uint64_t>(item));
  wire::put_u64(commit, base);
  wire::put_text(commit, file);
  wire::put_u64(commit, kSession);
  wire::put_u8(commit, 1);
  wire::put_u8(commit, 4);  // progress frames
  wire::put_text(commit, "Mac");
  auto done = testing::daemon_request(socket, 14, commit);
  ASSERT_TRUE(done.ok()) << done.error();
  ASSERT_EQ(done->reply.kind, 0x80) << done->text();
  wire::Body reply(done->reply.body);
  EXPECT_EQ(*reply.u64(), static_cast<uint64_t>(item));
  EXPECT_EQ(*reply.u64(), size);
  // The first frame tells where staging resumes: the end the killed daemon had recorded.
  ASSERT_FALSE(done->progress.empty());
  wire::Body first(done->progress.front().body);
  const uint64_t resumed = *first.u64();
  EXPECT_GT(resumed, 0u);
  EXPECT_LT(resumed, size);
  EXPECT_EQ(*first.u8(), 0);
  const std::string all = log();
  EXPECT_NE(all.find("work: /long.bin reused "), std::string::npos) << all;
  EXPECT_NE(all.find("(" + std::to_string(resumed >> 20) + " MB) staged by session 0x5eed; read only the rest"),
            std::string::npos)
      << all;
}

}  // namespace
}  // namespace pelk::service

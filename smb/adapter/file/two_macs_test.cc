// Another Mac's version arriving under an open handle: two daemons share one drive through an
// object store (moto_server) and the gateway stand-in, each with its own root and device, as two
// Macs do. This Mac opens the file; the other Mac saves over it; once this Mac has adopted that
// version, the handle's first write is refused rather than built on bytes it never saw, and its
// copy is emptied.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "smb/adapter/file/file_harness.h"
#include "smb/adapter/landing/landing_fixture.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/moto.h"
#include "testing/roomy_dir.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::smb::adapter::testing {
namespace {

constexpr const char* kDeviceA = "a0a0a0a0-0000-4000-8000-00000000000a";
constexpr const char* kDeviceB = "b0b0b0b0-0000-4000-8000-00000000000b";
constexpr uint8_t kOpCapabilities = 15;
constexpr uint8_t kOpSignIn = 35;

// Adoption goes through the store and the feed, so it is given two minutes.
template <class F>
bool within_two_minutes(F holds) {
  return pelk::testing::eventually(holds, std::chrono::minutes(2));
}

// One Mac: its home with the drive's root and a stage folder, and its daemon.
struct Mac {
  explicit Mac(const char* tag) : home(tag), places(platform::Places::for_home(home.path())) {
    ::mkdir(home.join("drives").c_str(), 0700);
    ::mkdir(home.join("drives/work").c_str(), 0700);
    ::mkdir(home.join("stage").c_str(), 0700);
  }
  ~Mac() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string root() const { return home.join("drives/work"); }
  std::string stage() const { return home.join("stage"); }
  std::string drive_id() const {
    auto id = platform::read_file(root() + "/id");
    return id.ok() ? std::string(platform::trim_white_space(*id)) : std::string();
  }
  std::string socket() const { return places.drive_socket(drive_id()); }
  std::string log() const {
    auto text = platform::read_file(places.daemon_log());
    auto err = platform::read_file(home.join("daemon.err"));
    return (text.ok() ? *text : "") + (err.ok() ? *err : "");
  }

  pelk::testing::RoomyDir room{"mac-room"};  // the daemon's room is the tmpfs's, not the machine's disk
  pelk::testing::TempDir home{"mac", room.path()};
  platform::Places places;
  pid_t pid = -1;
};

class TwoMacs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    moto = pelk::testing::MotoServer::start(&why);
    ASSERT_TRUE(moto) << why;
    ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
    standin::Options options;
    options.db_path = here.home.join("standin.sqlite");
    options.store_endpoint = "127.0.0.1:" + std::to_string(moto->port());
    options.tokens = {kDeviceA, kDeviceB};
    options.storage_layout = 2;
    options.scope = "object-read-only";
    options.workspace = true;
    gateway = standin::Standin::start(options, &why);
    ASSERT_TRUE(gateway) << why;

    ASSERT_TRUE(pelk::testing::bare_drive_key(here.root(), 'k'));
    start(here, kDeviceA);
    if (HasFatalFailure()) return;
    // The other Mac opens the same drive: its id and its key.
    ASSERT_TRUE(platform::replace_file(there.root() + "/id", here.drive_id()).ok());
    ASSERT_TRUE(pelk::testing::bare_drive_key(there.root(), 'k'));
    start(there, kDeviceB);
  }

  void start(Mac& mac, const char* device) {
    const std::vector<std::string> env = {"HOME=" + mac.home.path(), "PATH=/usr/bin:/bin",
                                          "PELKOS_DRIVES_DIR=" + mac.home.join("drives"),
                                          "PELKOS_STAGE_DIRS=" + mac.stage(), "PELK_GATEWAY_URL=" + gateway->base()};
    mac.pid = pelk::testing::spawn_program({PELKOS_DAEMON_PATH}, env, mac.home.path(), mac.home.join("daemon.err"));
    ASSERT_GT(mac.pid, 0);
    ASSERT_TRUE(within_two_minutes([&] {
      // The drive's socket can answer before the service's own one is listening.
      return !mac.drive_id().empty() && pelk::testing::daemon_request(mac.socket(), kOpCapabilities).ok() &&
             pelk::testing::daemon_request(mac.places.daemon_socket(), kOpCapabilities).ok();
    })) << mac.log();
    Bytes body;
    wire::put_text(body, "org-1");
    wire::put_text(body, device);
    auto signed_in = pelk::testing::daemon_request(mac.places.daemon_socket(), kOpSignIn, body);
    ASSERT_TRUE(signed_in.ok()) << signed_in.error();
    ASSERT_EQ(signed_in->reply.kind, wire::kSuccess) << signed_in->text();
    // Each Mac's index starts empty, so once signed in its drive is built from the drive's heads and
    // refuses every call until that walk is done; the test begins once it is.
    ASSERT_TRUE(within_two_minutes([&] {
      return mac.log().find("every head walked; the drive is offered for mounting") != std::string::npos;
    })) << mac.log();
  }

  // A save of `bytes` onto the file through the Mac's own socket; the new version.
  uint64_t save(Mac& mac, Daemon& link, uint64_t id, uint64_t base, const Bytes& bytes) {
    const std::string path = mac.stage() + "/save-" + std::to_string(++saves) + ".bin";
    auto fd = platform::open_file(path, O_CREAT | O_TRUNC | O_WRONLY, 0600);
    EXPECT_TRUE(fd.ok());
    if (!fd.ok()) return 0;
    EXPECT_TRUE(platform::write_all(fd->get(), bytes, path).ok());
    std::atomic<bool> reached{false};
    CommitRequest request{id, base, path, 0, false, false, "mac, 2025-01-01 10.00.00"};
    auto committed = runner.run(link.commit(request, std::chrono::minutes(5), reached, nullptr));
    EXPECT_TRUE(committed.ok()) << committed.error().io_text();
    return committed.ok() ? *committed : 0;
  }

  std::unique_ptr<pelk::testing::MotoServer> moto;
  std::unique_ptr<standin::Standin> gateway;
  Mac here{"here"};
  Mac there{"there"};
  LinkRunner runner;
  int saves = 0;
};

TEST_F(TwoMacs, AVersionAdoptedFromAnotherMacAfterTheOpenRefusesTheFirstWriteAndEmptiesTheCopy) {
  auto here_link = Daemon::make({here.socket(), "work", nullptr, nullptr});
  auto there_link = Daemon::make({there.socket(), "work", nullptr, nullptr});
  const Bytes first = pattern(80, 0, 300'000);
  auto made = runner.run(here_link->create(0, false, "shared.txt"));
  ASSERT_TRUE(made.ok()) << made.error().io_text();
  const uint64_t id = *made;
  auto base = runner.run(here_link->metadata(id));
  ASSERT_TRUE(base.ok()) << base.error().io_text();
  const uint64_t v1 = save(here, *here_link, id, base->version, first);

  // The other Mac has it.
  std::optional<Item> theirs;
  ASSERT_TRUE(within_two_minutes([&] {
    auto found = runner.run(there_link->child(0, "shared.txt"));
    if (found.ok() && *found && (*found)->size == first.size()) theirs = **found;
    return theirs.has_value();
  })) << there.log();

  HarnessSetup setup;
  setup.drive_socket = here.socket();
  setup.stage_root = here.stage();
  setup.drive_id = here.drive_id();
  auto started = FileHarness::start(std::move(setup));
  ASSERT_TRUE(started.ok()) << started.error();
  std::unique_ptr<FileHarness> harness = std::move(started).value();
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  std::unique_ptr<File> file = std::move(opened).value();
  ASSERT_EQ(file->item().version, v1);

  // The other Mac saves over it, and this Mac adopts that version.
  const Bytes second = pattern(81, 0, 200'000);
  ASSERT_NE(save(there, *there_link, theirs->id, theirs->version, second), 0u);
  uint64_t v2 = 0;
  ASSERT_TRUE(within_two_minutes([&] {
    auto now = runner.run(here_link->metadata(id));
    if (now.ok() && now->version != v1) v2 = now->version;
    return v2 != 0;
  })) << here.log();

  pelk::testing::StderrCapture err;
  auto refused = harness->write(*file, 0, Bytes{'x'});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), SmbError::Sharing);
  EXPECT_EQ(err.count(fmt::format("pelkos-smb: shared.txt was replaced by another Mac's version ({} -> {}) after this "
                                  "handle opened it; refusing a write staged on a version it never saw",
                                  v1, v2)),
            1u)
      << err.text();
  struct stat st {};
  ASSERT_EQ(::fstat(file->scratch()->file().get(), &st), 0);
  EXPECT_EQ(st.st_size, 0) << "the copy still holds bytes of a version the write never saw";
  EXPECT_FALSE(file->scratch()->filled.load());
  harness->drop(std::move(file));
  harness.reset();

  auto now = runner.run(here_link->read_at(id, 0, second.size(), v2));
  ASSERT_TRUE(now.ok()) << now.error().io_text();
  EXPECT_TRUE(*now == second);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing

// The daemon end to end, as tools/run drives it: the real pelkos-daemon as a child process (one per
// machine), with a moto object store and the gateway stand-in on loopback, and the client steps
// made by the client program the script calls (sign-in, save, read, waits).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "daemon/remote/s3/r2.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/moto.h"
#include "testing/roomy_dir.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::service {
namespace {

constexpr const char* kDevice = "a0a0a0a0-0000-4000-8000-00000000000a";
constexpr const char* kDeviceB = "b0b0b0b0-0000-4000-8000-00000000000b";

struct Ran {
  int status = -1;
  std::string out;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    moto = testing::MotoServer::start(&why);
    ASSERT_TRUE(moto) << why;
    ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
    standin::Options opt;
    opt.db_path = home.join("standin.sqlite");
    opt.store_endpoint = endpoint();
    opt.tokens = {kDevice, kDeviceB};
    opt.storage_layout = 2;
    opt.scope = "object-read-only";
    opt.workspace = true;
    gateway = standin::Standin::start(opt, &why);
    ASSERT_TRUE(gateway) << why;
  }
  void TearDown() override {
    for (pid_t pid : daemons) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  std::string endpoint() const { return "127.0.0.1:" + std::to_string(moto->port()); }

  // A machine lives in its own home: its drives folder, its staging folder and its sockets.
  void start_daemon(const testing::TempDir& at, const std::vector<std::string>& more_env = {}) {
    std::vector<std::string> argv = {PELKOS_DAEMON_PATH};
    std::vector<std::string> env = {"HOME=" + at.path(), "PATH=/usr/bin:/bin",
                                    "PELKOS_DRIVES_DIR=" + at.join("drives"), "PELKOS_STAGE_DIRS=" + at.join("stage"),
                                    "PELK_GATEWAY_URL=" + gateway->base()};
    env.insert(env.end(), more_env.begin(), more_env.end());
    const pid_t pid = testing::spawn_program(argv, env, at.path());
    ASSERT_GT(pid, 0);
    daemons.push_back(pid);
  }

  // Runs the client program with a machine's HOME; its standard output and exit status.
  static Ran client(const testing::TempDir& at, const std::vector<std::string>& args) {
    std::string command = "HOME='" + at.path() + "' '" + PELK_DAEMON_CLIENT_PATH + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " 2>&1";
    pelk::testing::CommandRun run = pelk::testing::run_command(command);
    Ran ran;
    ran.out = std::move(run.out);
    ran.status = run.status;
    return ran;
  }

  Ran client(const std::vector<std::string>& args) const { return client(home, args); }

  static std::string log(const testing::TempDir& at) {
    auto text = platform::read_file(at.join(".local/share/pelkDrive/daemon.log"));
    return text.ok() ? *text : "";
  }
  std::string log() const { return log(home); }

  // The item, version and size a client step printed; all 0 when it printed none.
  struct Saved {
    unsigned long long item = 0, version = 0, size = 0;
  };
  static Saved saved_of(const Ran& ran) {
    Saved s;
    if (std::sscanf(ran.out.c_str(), "item %llu version %llu size %llu", &s.item, &s.version, &s.size) != 3) return {};
    return s;
  }

  // A second machine on the first one's drive: the drive's key and id copied to its own root, its
  // own daemon, signed in as its own device.
  void start_second_machine(const testing::TempDir& other) {
    auto id = platform::read_file(home.join("drives/work/id"));
    ASSERT_TRUE(id.ok());
    other.write("drives/work/key", std::string(32, 'k'));
    other.write("drives/work/id", *id);
    other.write("stage/.keep", "");
    start_daemon(other);
    ASSERT_EQ(client(other, {"wait-serving", other.join("drives/work"), "60"}).status, 0) << log(other);
    ASSERT_EQ(client(other, {"sign-in", "org-1", kDeviceB}).status, 0);
  }

  // The publications of live versions the authority was sent.
  size_t live_publications() const {
    size_t live = 0;
    for (const auto& request : gateway->requests("publications")) {
      live += request.body.find("\"kind\":\"live\"") != std::string::npos;
    }
    return live;
  }

  // A second machine's walk over heads it must refuse. The first machine saves report.bin and
  // publishes it; `bad_heads` publishes the heads to refuse as another device would (given the
  // drive, the store and report.bin's committed key) and names each with the reason its line must
  // give, whole or as its start; notes.bin, a good head, comes after them. The second machine must
  // read both files back byte-identical, name each bad head REFUSED with its reason, and offer the
  // drive for mounting.
  struct RefusedHead {
    std::string file;
    std::string reason;
    bool whole = false;  // the reason ends where ". The walk goes on without it" starts
  };
  using BadHeads =
      std::function<std::vector<RefusedHead>(const std::string& drive, s3::R2& store, const std::string& report_key)>;
  void walk_refusing(const std::string& report, const std::string& notes_bytes, const BadHeads& bad_heads) {
    testing::TempDir other{"end-to-end-b", room.path()};
    const std::string root = home.join("drives/work"), root_b = other.join("drives/work");
    home.write("drives/work/key", std::string(32, 'k'));
    home.write("stage/report.bin", report);
    home.write("stage/notes.bin", notes_bytes);
    start_daemon(home);
    ASSERT_EQ(client({"wait-serving", root, "60"}).status, 0) << log();
    ASSERT_EQ(client({"sign-in", "org-1", kDevice}).status, 0);
    const std::string drive(platform::trim_white_space(platform::read_file(root + "/id").value_or("")));
    ASSERT_FALSE(drive.empty());
    s3::R2 store(endpoint(), "pelk", "AK", "SK");
    const std::string manifests = "d/" + drive + "/c/" + kDevice + "/m/";
    auto published = [&](size_t n) {
      return testing::eventually([&] {
        auto got = store.list(manifests);
        return got.ok() && got->size() == n;
      });
    };
    Ran saved = client({"save", root, "report.bin", home.join("stage/report.bin")});
    ASSERT_NE(saved_of(saved).item, 0u) << saved.out << log();
    ASSERT_TRUE(published(1)) << log();
    auto listed = store.list(manifests);
    ASSERT_TRUE(listed.ok() && listed->size() == 1);
    const std::vector<RefusedHead> refused = bad_heads(drive, store, listed->front().key);
    if (HasFailure()) return;
    Ran notes = client({"save", root, "notes.bin", home.join("stage/notes.bin")});
    ASSERT_NE(saved_of(notes).item, 0u) << notes.out << log();
    ASSERT_TRUE(published(2)) << log();

    start_second_machine(other);
    if (HasFatalFailure()) return;
    for (const auto& [name, content] : {std::pair{"report.bin", report}, {"notes.bin", notes_bytes}}) {
      Ran adopted = client(other, {"wait-named", root_b, name, "120"});
      ASSERT_EQ(adopted.status, 0) << name << ": " << adopted.out << log(other);
      const std::string out = other.join(std::string("read-") + name);
      Ran read = client(other, {"read", root_b, std::to_string(saved_of(adopted).item), out});
      ASSERT_EQ(read.status, 0) << read.out << log(other);
      EXPECT_TRUE(platform::read_file(out).value_or("") == content) << name << " reads back other bytes";
    }
    const std::string text = log(other);
    for (const RefusedHead& head : refused) {
      const size_t at = text.find("pelkos-core: the head of " + head.file + " at version 1 (feed seq ");
      ASSERT_NE(at, std::string::npos) << text;
      const std::string line = text.substr(at, text.find('\n', at) - at);
      const std::string walk_on = ". The walk goes on without it";
      EXPECT_NE(line.find(") is REFUSED: " + head.reason + (head.whole ? walk_on : "")), std::string::npos) << line;
      EXPECT_NE(line.find(walk_on), std::string::npos) << line;
    }
    EXPECT_NE(text.find("work: every head walked; the drive is offered for mounting"), std::string::npos) << text;
  }

  testing::RoomyDir room{"end-to-end-room"};  // the daemons' room is the tmpfs's, not the machine's disk
  testing::TempDir home{"end-to-end", room.path()};
  std::unique_ptr<testing::MotoServer> moto;
  std::unique_ptr<standin::Standin> gateway;
  std::vector<pid_t> daemons;
};

// Bytes that cut into several blocks, different for each seed.
std::string pattern(size_t size, uint32_t seed) {
  std::string content(size, '\0');
  for (size_t i = 0; i < size; i++) content[i] = static_cast<char>(((i + seed * 7919u) * 2654435761u) >> 13);
  return content;
}

TEST_F(EndToEnd, AFileSavedThroughTheSocketReadsBackByteIdenticalAndIsShippedAndPublished) {
  const std::string root = home.join("drives/work");
  home.write("drives/work/key", std::string(32, 'k'));
  home.write("stage/.keep", "");
  // Several blocks' worth, so that the copy is cut, staged in two steps and packed.
  const std::string content = pattern(3 << 20, 1);
  home.write("stage/report.bin", content);
  start_daemon(home);

  Ran serving = client({"wait-serving", root, "60"});
  ASSERT_EQ(serving.status, 0) << serving.out << log();
  Ran signed_in = client({"sign-in", "org-1", kDevice});
  ASSERT_EQ(signed_in.status, 0) << signed_in.out;
  Ran saved = client({"save", root, "report.bin", home.join("stage/report.bin")});
  ASSERT_EQ(saved.status, 0) << saved.out << log();
  ASSERT_NE(saved_of(saved).item, 0u) << saved.out;
  EXPECT_EQ(saved_of(saved).size, content.size());
  const std::string item = std::to_string(saved_of(saved).item);

  Ran read = client({"read", root, item, home.join("read.bin")});
  ASSERT_EQ(read.status, 0) << read.out;
  auto back = platform::read_file(home.join("read.bin"));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(*back == content) << "the file read back differs from the one saved";

  Ran shipped = client({"wait-shipped", root, item, "120"});
  ASSERT_EQ(shipped.status, 0) << shipped.out << log();
  // Published: the authority accepted the version and stored its manifest under this device's
  // committed keys, and the blocks went to this device's workspace.
  auto id = platform::read_file(root + "/id");
  ASSERT_TRUE(id.ok());
  const std::string drive(platform::trim_white_space(*id));
  s3::R2 store(endpoint(), "pelk", "AK", "SK");
  auto listed = [&](const std::string& prefix) {
    auto got = store.list(prefix);
    return got.ok() ? got->size() : size_t{0};
  };
  const std::string manifests = "d/" + drive + "/c/" + kDevice + "/m/";
  EXPECT_TRUE(testing::eventually([&] { return listed(manifests) == 1; })) << log();
  EXPECT_GE(listed("d/" + drive + "/w/" + std::string(kDevice) + "/p/"), 1u);
  EXPECT_GE(live_publications(), 1u);
}

// Signed in through the environment, the daemon leases its drive's credential from the gateway
// without the application ever handing a session down.
TEST_F(EndToEnd, ASessionFromTheEnvironmentLeasesWithoutTheApp) {
  const std::string root = home.join("drives/work");
  home.write("drives/work/key", std::string(32, 'k'));
  start_daemon(home, {std::string("PELK_GATEWAY_TOKEN=") + kDevice, "PELK_GATEWAY_ORG=org-1"});
  ASSERT_EQ(client({"wait-serving", root, "60"}).status, 0) << log();
  EXPECT_NE(log().find("pelkos-daemon: work: signing with a LEASED credential from the control plane, scoped to d/"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("pelkos-daemon: this Mac signed in to organisation org-1; every drive will mint its next "
                       "credential through " + gateway->base()),
            std::string::npos)
      << log();
  EXPECT_FALSE(gateway->requests("credentials").empty());
}

// Two machines on one drive, each its own daemon with its own root and device, the drive's key
// files copied from the first: what one saves the other adopts through its feed worker and reads
// byte-identical (fetching the blocks from the store), and an edit made on the second comes back
// to the first. Nothing here runs a pass: the daemons' workers do all of it.
TEST_F(EndToEnd, TwoDaemonsOnOneDriveConvergeThroughTheirWorkersAlone) {
  testing::TempDir other{"end-to-end-b", room.path()};
  const std::string root = home.join("drives/work"), root_b = other.join("drives/work");
  home.write("drives/work/key", std::string(32, 'k'));
  home.write("stage/report.bin", pattern(2 << 20, 1));
  start_daemon(home);
  ASSERT_EQ(client({"wait-serving", root, "60"}).status, 0) << log();
  ASSERT_EQ(client({"sign-in", "org-1", kDevice}).status, 0);
  Ran saved = client({"save", root, "report.bin", home.join("stage/report.bin")});
  ASSERT_NE(saved_of(saved).item, 0u) << saved.out << log();
  const std::string item = std::to_string(saved_of(saved).item);

  start_second_machine(other);
  if (HasFatalFailure()) return;

  Ran adopted = client(other, {"wait-named", root_b, "report.bin", "120"});
  ASSERT_EQ(adopted.status, 0) << adopted.out << log(other);
  const std::string item_b = std::to_string(saved_of(adopted).item);
  Ran read_b = client(other, {"read", root_b, item_b, other.join("read.bin")});
  ASSERT_EQ(read_b.status, 0) << read_b.out << log(other);
  EXPECT_TRUE(platform::read_file(other.join("read.bin")).value_or("") == pattern(2 << 20, 1))
      << "the second machine reads other bytes than the first saved";

  const std::string edit = pattern(3 << 20, 2);
  other.write("stage/report.bin", edit);
  Ran edited = client(other, {"save-over", root_b, item_b, other.join("stage/report.bin")});
  ASSERT_NE(saved_of(edited).item, 0u) << edited.out << log(other);
  Ran seen = client({"wait-version", root, item, std::to_string(saved_of(saved).version), "120"});
  ASSERT_EQ(seen.status, 0) << seen.out << log();
  Ran read = client({"read", root, item, home.join("read.bin")});
  ASSERT_EQ(read.status, 0) << read.out << log();
  EXPECT_TRUE(platform::read_file(home.join("read.bin")).value_or("") == edit)
      << "the first machine does not read the second machine's edit";
}

// A mount creates a file (empty) and commits its bytes only when it is closed. Another machine
// sees that file only with its bytes: the create is held back from the authority meanwhile, even
// across a pass that publishes a file made after it. Once published, the clip's head and tail are
// read back from the store once by the warm-after-upload runner.
TEST_F(EndToEnd, AFileCreatedEmptyReachesAnotherMachineOnlyWithItsBytesAndItsHeadsAreWarmed) {
  testing::TempDir other{"end-to-end-b", room.path()};
  const std::string root = home.join("drives/work"), root_b = other.join("drives/work");
  home.write("drives/work/key", std::string(32, 'k'));
  home.write("stage/other.bin", pattern(1 << 20, 3));
  const std::string clip = pattern(2 << 20, 4);
  home.write("stage/clip.mov", clip);
  start_daemon(home, {"PELK_WARM_AFTER_UPLOAD=1"});
  ASSERT_EQ(client({"wait-serving", root, "60"}).status, 0) << log();
  ASSERT_EQ(client({"sign-in", "org-1", kDevice}).status, 0);
  start_second_machine(other);
  if (HasFatalFailure()) return;

  Ran created = client({"create", root, "clip.mov"});
  ASSERT_EQ(created.status, 0) << created.out << log();
  unsigned long long item = 0;
  ASSERT_EQ(std::sscanf(created.out.c_str(), "item %llu", &item), 1) << created.out;
  // A file made after it, saved and adopted on the other machine: the passes that published it
  // went over the empty one first, and the other machine has read the feed past them.
  Ran saved = client({"save", root, "other.bin", home.join("stage/other.bin")});
  ASSERT_NE(saved_of(saved).item, 0u) << saved.out << log();
  Ran seen_other = client(other, {"wait-named", root_b, "other.bin", "120"});
  ASSERT_EQ(seen_other.status, 0) << seen_other.out << log() << log(other);
  EXPECT_NE(client(other, {"wait-named", root_b, "clip.mov", "0"}).status, 0)
      << "the other machine sees the file created empty before its bytes came";

  Ran written = client({"save-over", root, std::to_string(item), home.join("stage/clip.mov")});
  ASSERT_EQ(saved_of(written).item, item) << written.out << log();
  Ran adopted = client(other, {"wait-named", root_b, "clip.mov", "120"});
  ASSERT_EQ(adopted.status, 0) << adopted.out << log(other);
  EXPECT_EQ(saved_of(adopted).size, clip.size()) << "the other machine first saw the file as " << adopted.out;
  Ran read_b = client(other, {"read", root_b, std::to_string(saved_of(adopted).item), other.join("read.bin")});
  ASSERT_EQ(read_b.status, 0) << read_b.out << log(other);
  EXPECT_TRUE(platform::read_file(other.join("read.bin")).value_or("") == clip);
  EXPECT_EQ(live_publications(), 2u) << "one version of each file, and none of them empty";

  // The runner's line: the clip's ranges were read back, none failed.
  const std::string warmed = "warm-after-upload: file=" + std::to_string(item) + " objects=";
  ASSERT_TRUE(testing::eventually([&] { return log().find(warmed) != std::string::npos; })) << log();
  const std::string text = log();
  const size_t at = text.find(warmed);
  const std::string line = text.substr(at, text.find('\n', at) - at);
  unsigned long long objects = 0, bytes = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + warmed.size(), "%llu bytes=%llu", &objects, &bytes), 2) << line;
  EXPECT_GE(objects, 1u) << line;
  EXPECT_GT(bytes, 0u) << line;
  EXPECT_EQ(line.find("failed="), std::string::npos) << line;
  EXPECT_EQ(line.find("unlocated="), std::string::npos) << line;
}

// A second machine builds its empty index from the drive's heads. Among them are heads it must
// refuse: one whose key is the publisher's workspace copy, not a committed name, and one whose
// bytes are named by their hash but do not open under the drive's key. Each is refused with a line
// that names it and says why, and the drive is built from the other heads and served: its files
// read back. Before, the walk stopped at the first refused head, every pass met it again, and the
// drive was never served.
TEST_F(EndToEnd, ASecondMachineRefusesTheHeadsItCannotVerifyAndServesTheDriveFromTheOthers) {
  walk_refusing(pattern(2 << 20, 5), pattern(1 << 20, 6), [&](const std::string& drive, s3::R2& store,
                                                               const std::string&) {
    // The heads to refuse, published as another device would, their objects in the store.
    const std::string junk(100, '\x07');
    const std::string junk_name = platform::to_hex(platform::sha256(std::span(
        reinterpret_cast<const uint8_t*>(junk.data()), junk.size())));
    const std::string workspace_key = "d/" + drive + "/w/" + kDevice + "/m/" + junk_name;
    const std::vector<std::pair<RefusedHead, std::string>> bad = {
        {{std::string(31, 'b') + "1", "key \"" + workspace_key + "\" is not d/<drive>/c/<device>/m/<sha256> on this drive",
          true},
         workspace_key},
        {{std::string(31, 'b') + "2", "it does not open as this file at this version on this drive (key or AAD)", true},
         "d/" + drive + "/c/" + kDeviceB + "/m/" + junk_name},
    };
    std::vector<RefusedHead> heads;
    for (const auto& [head, key] : bad) {
      EXPECT_TRUE(store.put_with(key, std::span(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()),
                                 s3::send_limit_for(junk.size()), std::nullopt, nullptr)
                      .ok());
      EXPECT_EQ(gateway->publish_as(drive, kDeviceB, head.file, false, key), 1u);
      heads.push_back(head);
    }
    return heads;
  });
}

// Two people on one drive, each machine signed in with its own device session: once the owner lets
// only people added open the drive, and the other person was not added, the gateway refuses that
// person everything of the drive. Their machine's next publication is refused and listed with the
// gateway's reason while the save stays readable there; its feed is refused, so the owner's saves
// from then on no longer arrive; its credential is not renewed. The owner's machine goes on.
TEST_F(EndToEnd, APersonTakenOffTheDriveIsRefusedItsFeedCredentialAndPublicationsAndKeepsItsSaves) {
  // Credentials renewed at every pass of the lease worker, so a refused renewal shows soon.
  standin::Options opt;
  opt.db_path = home.join("standin-people.sqlite");
  opt.store_endpoint = endpoint();
  opt.storage_layout = 2;
  opt.scope = "object-read-only";
  opt.workspace = true;
  opt.refresh_in = 1;
  opt.write_refresh_in = 1;
  std::string why;
  gateway = standin::Standin::start(opt, &why);
  ASSERT_TRUE(gateway) << why;
  gateway->add_org("org-1", "Acme");
  auto session_of = [&](const std::string& person, const std::string& role) {
    gateway->add_person({person, person + "@example.test", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt});
    gateway->add_member("org-1", person, role);
    standin::AppDevice device;
    device.identity_id = person;
    device.name = person + "'s computer";
    device.approved_in = {"org-1"};
    const std::string id = gateway->add_device(device);
    return std::pair{id, gateway->open_session(id, "org-1")};
  };
  const auto ana = session_of("id-ana", "owner");
  const auto ben = session_of("id-ben", "member");
  const std::string& session_a = ana.second;
  const std::string& session_b = ben.second;

  testing::TempDir other{"end-to-end-b", room.path()};
  const std::string root = home.join("drives/work"), root_b = other.join("drives/work");
  home.write("drives/work/key", std::string(32, 'k'));
  home.write("stage/before.bin", pattern(1 << 20, 7));
  home.write("stage/after-a.bin", pattern(1 << 20, 8));
  start_daemon(home);
  ASSERT_EQ(client({"wait-serving", root, "60"}).status, 0) << log();
  const std::string drive(platform::trim_white_space(platform::read_file(root + "/id").value_or("")));
  ASSERT_FALSE(drive.empty());
  gateway->add_drive("org-1", drive, "Work", "team");
  ASSERT_EQ(client({"sign-in", "org-1", session_a}).status, 0);
  Ran before = client({"save", root, "before.bin", home.join("stage/before.bin")});
  ASSERT_NE(saved_of(before).item, 0u) << before.out << log();

  // Ben's machine, on the drive with the team, converges with Ana's.
  other.write("drives/work/key", std::string(32, 'k'));
  other.write("drives/work/id", drive);
  other.write("stage/after-b.bin", pattern(1 << 20, 9));
  start_daemon(other);
  ASSERT_EQ(client(other, {"wait-serving", root_b, "60"}).status, 0) << log(other);
  ASSERT_EQ(client(other, {"sign-in", "org-1", session_b}).status, 0);
  Ran seen = client(other, {"wait-named", root_b, "before.bin", "120"});
  ASSERT_EQ(seen.status, 0) << seen.out << log(other);

  // Ana lets only people added open the drive; Ben was not added.
  httplib::Client owner("127.0.0.1", gateway->port());
  auto changed = owner.Put(("/v1/drives/" + drive + "/who-can-open").c_str(),
                           httplib::Headers{{"Authorization", "Bearer " + gateway->sign_in_token("id-ana")}},
                           R"({"who_can_open":"added"})", "application/json");
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->status, 200) << changed->body;

  // Ben's save: refused with the gateway's reason, kept and readable on his machine.
  Ran saved_b = client(other, {"save", root_b, "after-b.bin", other.join("stage/after-b.bin")});
  ASSERT_NE(saved_of(saved_b).item, 0u) << saved_b.out << log(other);
  Ran refused = client(other, {"wait-refused", root_b, "after-b.bin", "120"});
  ASSERT_EQ(refused.status, 0) << refused.out << log(other);
  EXPECT_EQ(refused.out, "refused /after-b.bin reason no_access\n");
  EXPECT_NE(log(other).find("is REFUSED (Denied)"), std::string::npos) << log(other);
  EXPECT_NE(log(other).find("the save is kept and not resent until something changes"), std::string::npos);
  Ran read_b = client(other, {"read", root_b, std::to_string(saved_of(saved_b).item), other.join("read.bin")});
  ASSERT_EQ(read_b.status, 0) << read_b.out << log(other);
  EXPECT_TRUE(platform::read_file(other.join("read.bin")).value_or("") == pattern(1 << 20, 9));

  // Ana's save is published; Ben's feed is refused from then on, so it never reaches him.
  Ran saved_a = client({"save", root, "after-a.bin", home.join("stage/after-a.bin")});
  ASSERT_NE(saved_of(saved_a).item, 0u) << saved_a.out << log();
  s3::R2 store(endpoint(), "pelk", "AK", "SK");
  auto published_by_ana = [&] {
    auto got = store.list("d/" + drive + "/c/" + ana.first + "/m/");
    return got.ok() && got->size() == 2;
  };
  // These checks copy the gateway's request log or read a daemon's log, so they are made every
  // 20 ms rather than at every turn, leaving the stand-in's lock to the daemons.
  auto within = [](auto holds) {
    return testing::eventually(
        [&] {
          if (holds()) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return false;
        },
        std::chrono::seconds(120));
  };
  ASSERT_TRUE(within(published_by_ana)) << log();
  auto feeds_of_ben = [&] {
    size_t n = 0;
    for (const auto& r : gateway->requests("changes")) n += r.header("Authorization") == "Bearer " + session_b;
    return n;
  };
  const size_t asked = feeds_of_ben();
  ASSERT_TRUE(within([&] { return feeds_of_ben() > asked; })) << log(other);
  EXPECT_NE(client(other, {"wait-named", root_b, "after-a.bin", "0"}).status, 0)
      << "Ben's machine read a save made after he was taken off the drive";
  ASSERT_TRUE(within([&] { return log(other).find("CHANGE FEED UNREACHABLE (Denied)") != std::string::npos; }))
      << log(other);
  ASSERT_TRUE(within([&] {
    return log(other).find("the gateway REFUSED to renew this drive's credential") != std::string::npos;
  })) << log(other);
  EXPECT_EQ(log().find("REFUSED"), std::string::npos) << "the owner's machine is refused nothing: " << log();
}

// A second machine builds its empty index from the drive's heads, and two of them cannot be had:
// one names a committed key the store holds no object under, the other names the manifest key of
// another file's head. The first is waited out while the store keeps answering 404 (not for ever,
// as it was: every pass met the same 404 and the drive was never served) and then refused, the
// second is refused at once; each with the line that names it and says why, and the drive is built
// from the other heads and served. The wait is the daemon's own, on its own clock: this test only
// bounds it well above the wait and a few passes.
TEST_F(EndToEnd, ASecondMachineRefusesAHeadWhoseObjectStaysAbsentAndServesTheDriveFromTheOthers) {
  walk_refusing(pattern(1 << 20, 8), pattern(1 << 19, 9), [&](const std::string& drive, s3::R2&,
                                                               const std::string& report_key) {
    const std::string dangling_key = "d/" + drive + "/c/" + kDeviceB + "/m/" + std::string(64, 'd');
    const std::string dangling = std::string(31, 'd') + "1", pointed = std::string(31, 'd') + "2";
    EXPECT_EQ(gateway->publish_as(drive, kDeviceB, dangling, false, dangling_key), 1u);
    EXPECT_EQ(gateway->publish_as(drive, kDeviceB, pointed, false, report_key), 1u);
    return std::vector<RefusedHead>{
        {dangling, "the store holds no object under its key \"" + dangling_key +
                       "\", though the gateway lists it: it still answered so ",
         false},
        {pointed, "key \"" + report_key + "\" holds the manifest of ", false},
    };
  });
}

}  // namespace
}  // namespace pelk::service

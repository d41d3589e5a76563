// The daemon end to end, as tools/run drives it: the real pelkos-daemon as a child process, with a
// moto object store and the gateway stand-in on loopback, and the client steps made by the client
// program the script calls (sign-in, save, read, wait until shipped).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "daemon/remote/s3/r2.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testing/eventually.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::service {
namespace {

// One value goes into the gateway's tokens, the client's sign-in and the object key prefixes
// checked at the end, so the three must stay equal.
constexpr const char* kDevice = "a0a0a0a0-0000-4000-8000-00000000000a";

struct Ran {
  // Stays -1 when the program could not be run or did not exit by itself, so a check for 0 fails
  // in those cases too.
  int status = -1;
  std::string out;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // The object store comes first because endpoint() reads its port, and the gateway's options
    // need that address. A failed ASSERT here keeps the test body from running.
    moto = testing::MotoServer::start(&why);
    ASSERT_TRUE(moto) << why;
    ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
    standin::Options opt;
    opt.db_path = home.join("standin.sqlite");
    opt.store_endpoint = endpoint();
    opt.tokens = {kDevice};
    opt.storage_layout = 2;
    opt.scope = "object-read-only";
    opt.workspace = true;
    gateway = standin::Standin::start(opt, &why);
    ASSERT_TRUE(gateway) << why;
  }
  void TearDown() override {
    // The pid is -1 until a daemon is spawned, and kill(-1) would signal every process this user
    // may signal. The wait reaps the child, so it is gone before the members it uses are
    // destroyed.
    if (daemon > 0) {
      ::kill(daemon, SIGKILL);
      ::waitpid(daemon, nullptr, 0);
    }
  }

  std::string endpoint() const { return "127.0.0.1:" + std::to_string(moto->port()); }

  void start_daemon() {
    std::vector<std::string> argv = {PELKOS_DAEMON_PATH};
    // The child gets these five variables and nothing from the test's own environment, so its
    // drives, stage and log stay inside the temporary home.
    std::vector<std::string> env = {"HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                    "PELKOS_DRIVES_DIR=" + home.join("drives"), "PELKOS_STAGE_DIRS=" + home.join("stage"),
                                    "PELK_GATEWAY_URL=" + gateway->base()};
    // These arrays borrow the strings' buffers, so argv and env must not change once the pointers
    // are taken. posix_spawn finds the end of each array by its null entry.
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, home.path().c_str());
    ASSERT_EQ(posix_spawn(&daemon, a[0], &actions, nullptr, a.data(), e.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Runs the client program with the daemon's HOME; its standard output and exit status.
  Ran client(const std::vector<std::string>& args) const {
    std::string command = "HOME='" + home.path() + "' '" + PELK_DAEMON_CLIENT_PATH + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    // Error output is folded into the same text, so a failed step can print its reason. A step
    // whose output is parsed must therefore write nothing to either stream ahead of the expected
    // line.
    command += " 2>&1";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ran;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) ran.out.append(buf, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code: an exit with 1 has to be unpacked before it
    // reads as 1.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
  }

  std::string log() const {
    // A log that cannot be read becomes an empty string, so this can be added to any failure
    // message without failing itself.
    auto text = platform::read_file(home.join(".local/share/pelkDrive/daemon.log"));
    return text.ok() ? *text : "";
  }

  // Declared first and so destroyed last, after the gateway that keeps its database in this
  // folder.
  testing::TempDir home{"end-to-end"};
  std::unique_ptr<testing::MotoServer> moto;
  std::unique_ptr<standin::Standin> gateway;
  pid_t daemon = -1;
};

TEST_F(EndToEnd, AFileSavedThroughTheSocketReadsBackByteIdenticalAndIsShippedAndPublished) {
  const std::string root = home.join("drives/work");
  // The key must be in place before the daemon starts; 32 characters is the size drive_key demands
  // of a bare key.
  home.write("drives/work/key", std::string(32, 'k'));
  home.write("stage/.keep", "");
  // Several blocks' worth, so that the copy is cut, staged in two pieces and packed.
  std::string content(3 << 20, '\0');
  // With one repeated byte, pieces put back in the wrong order would still compare equal. Here the
  // bytes vary and are the same on every run: byte 0 is 0, byte 1 is 187.
  for (size_t i = 0; i < content.size(); i++) content[i] = static_cast<char>((i * 2654435761u) >> 13);
  home.write("stage/report.bin", content);
  start_daemon();

  Ran serving = client({"wait-serving", root, "60"});
  ASSERT_EQ(serving.status, 0) << serving.out << log();
  Ran signed_in = client({"sign-in", "org-1", kDevice});
  ASSERT_EQ(signed_in.status, 0) << signed_in.out;
  Ran saved = client({"save", root, "report.bin", home.join("stage/report.bin")});
  ASSERT_EQ(saved.status, 0) << saved.out << log();
  unsigned long long id_saved = 0, version = 0, size = 0;
  // sscanf answers 3 only when all three numbers were read, so a changed or partial reply stops
  // the test before the item number is used.
  ASSERT_EQ(std::sscanf(saved.out.c_str(), "item %llu version %llu size %llu", &id_saved, &version, &size), 3)
      << saved.out;
  EXPECT_EQ(size, content.size());
  const std::string item = std::to_string(id_saved);

  // Asked before the wait for shipping, so the read has to work whether or not the upload has
  // finished.
  Ran read = client({"read", root, item, home.join("read.bin")});
  ASSERT_EQ(read.status, 0) << read.out;
  auto back = platform::read_file(home.join("read.bin"));
  ASSERT_TRUE(back.ok());
  // Compared as a bool because a failed EXPECT_EQ would print both 3 MiB strings.
  EXPECT_TRUE(*back == content) << "the file read back differs from the one saved";

  Ran shipped = client({"wait-shipped", root, item, "120"});
  ASSERT_EQ(shipped.status, 0) << shipped.out << log();
  // Published: the authority accepted the version and stored its manifest under this device's
  // committed keys, and the blocks went to this device's workspace.
  auto id = platform::read_file(root + "/id");
  ASSERT_TRUE(id.ok());
  const std::string drive(platform::trim_white_space(*id));
  s3::R2 store(endpoint(), "pelk", "AK", "SK");
  // A listing that fails counts as 0 objects, so the polling below tries again after it.
  auto listed = [&](const std::string& prefix) {
    auto got = store.list(prefix);
    return got.ok() ? got->size() : size_t{0};
  };
  const std::string manifests = "d/" + drive + "/c/" + kDevice + "/m/";
  EXPECT_TRUE(testing::eventually([&] { return listed(manifests) == 1; })) << log();
  // At least one, not an exact number: how many packs the blocks end up in is no concern of this
  // test.
  EXPECT_GE(listed("d/" + drive + "/w/" + std::string(kDevice) + "/p/"), 1u);
  size_t accepted = 0;
  for (const auto& request : gateway->requests("publications")) {
    // Adds 1 for a request whose body names the live kind and 0 for another. It counts what the
    // gateway was sent, not what it answered.
    accepted += request.body.find("\"kind\":\"live\"") != std::string::npos;
  }
  EXPECT_GE(accepted, 1u);
}

}  // namespace
}  // namespace pelk::service

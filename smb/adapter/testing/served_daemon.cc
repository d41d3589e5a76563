/*
 * Runs the daemon as a child process in a temporary home that the constructor lays out. start()
 * prepares the drive root, spawns the child, waits until it serves and then learns the drive's id
 * and socket. kill() and restart() work through pid_, which is above zero while a child is held.
 * log() may be called at any stage, and the wait in start() uses it to describe a failure.
 */
#include "smb/adapter/testing/served_daemon.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"

namespace pelk::smb::adapter::testing {
namespace {

constexpr char kKeyFill = 'k';
constexpr auto kReadyWithin = std::chrono::seconds(60);

// Null means the home goes elsewhere: home_ is then given options_.home_parent, which may itself
// be empty.
std::unique_ptr<pelk::testing::RoomyDir> room_for(const ServedDaemon::Options& options) {
  if (!options.home_parent.empty() || options.real_disk) return nullptr;
  return std::make_unique<pelk::testing::RoomyDir>("served-room");
}

}  // namespace

// Members initialise in declaration order, and each path here is built from earlier ones, so
// reordering the declarations would break this list.
ServedDaemon::ServedDaemon(std::string daemon_path, Options options)
    : daemon_path_(std::move(daemon_path)),
      options_(options),
      room_(room_for(options_)),
      home_("served", room_ ? room_->path() : options_.home_parent),
      places_(platform::Places::for_home(home_.path())),
      drives_(home_.join("drives")),
      root_(drives_ + "/work"),
      stage_(home_.join("stage")),
      fleet_socket_(options.one_socket ? home_.join("one.sock") : places_.daemon_socket()),
      err_path_(home_.join("daemon.err")) {
  ::mkdir(drives_.c_str(), 0700);
  ::mkdir(root_.c_str(), 0700);
  ::mkdir(stage_.c_str(), 0700);
}

// The child is reaped before the members go, so it is dead when home_ and room_ are destroyed.
ServedDaemon::~ServedDaemon() { kill(); }

Result<void, std::string> ServedDaemon::start() {
  if (running()) return Err(std::string("the daemon already runs"));
  // The first open seals the bare key into an envelope only the app could open again.
  if (!pelk::testing::bare_drive_key(root_, kKeyFill)) return Err("no key could be put in " + root_);
  std::vector<std::string> argv = {daemon_path_};
  if (options_.one_socket) argv.insert(argv.end(), {"--root", root_, "--socket", fleet_socket_});
  std::vector<std::string> env = {"HOME=" + home_.path(), "PATH=/usr/bin:/bin", "PELKOS_STAGE_DIRS=" + stage_};
  if (!options_.one_socket) env.push_back("PELKOS_DRIVES_DIR=" + drives_);
  env.insert(env.end(), options_.environment.begin(), options_.environment.end());
  pid_ = pelk::testing::spawn_program(argv, env, home_.path(), err_path_);
  if (pid_ < 0) return Err("pelkos-daemon did not start from " + daemon_path_);
  // A failure from here on leaves pid_ set: the child still counts as running until kill() or the
  // destructor.
  PELK_TRY(pelk::testing::wait_until_serving(pid_, fleet_socket_, kReadyWithin, [this] { return log(); }));
  // Read after the wait, because the daemon writes the id when it opens the drive.
  auto id = platform::read_file(root_ + "/id");
  if (!id.ok()) return Err("the drive has no id after the daemon opened it");
  drive_id_ = std::string(platform::trim_white_space(*id));
  drive_socket_ = options_.one_socket ? fleet_socket_ : places_.drive_socket(drive_id_);
  return {};
}

void ServedDaemon::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Makes a second kill() do nothing instead of signalling a process id the system may have
  // reused.
  pid_ = -1;
}

Result<void, std::string> ServedDaemon::restart() {
  kill();
  return start();
}

std::string ServedDaemon::log() const {
  std::string out;
  // A file that cannot be read adds nothing, so this also works before the first start.
  if (auto text = platform::read_file(places_.daemon_log()); text.ok()) out += *text;
  if (auto text = platform::read_file(err_path_); text.ok()) out += *text;
  return out;
}

}  // namespace pelk::smb::adapter::testing

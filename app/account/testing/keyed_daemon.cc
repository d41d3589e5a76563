/*
 * Lays out drive folders in a private home, runs the daemon over them as a child process and asks
 * it over its fleet socket what it serves. Folders are written straight to disk and reach the
 * daemon through the environment start() builds. The child's pid is the state that start() and
 * kill() share: positive while a child is held, -1 otherwise. kill() leaves the folders alone, so
 * a later start() finds what the last run left.
 */
#include "app/account/testing/keyed_daemon.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/text.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"

namespace pelk::app::account::testing {
namespace {

constexpr auto kReadyWithin = std::chrono::seconds(60);

}  // namespace

// The paths are derived from home_, which works because the class declares home_ ahead of them and
// members are initialised in declaration order.
KeyedDaemon::KeyedDaemon(std::string daemon_path)
    : daemon_path_(std::move(daemon_path)),
      places_(platform::Places::for_home(home_.path())),
      drives_(home_.join("drives")),
      stage_(home_.join("stage")),
      fleet_socket_(places_.daemon_socket()),
      err_path_(home_.join("daemon.err")) {
  ::mkdir(drives_.c_str(), 0700);
  ::mkdir(stage_.c_str(), 0700);
}

// The destructor body runs before members are destroyed, so the child is dead and reaped before
// home_ goes away.
KeyedDaemon::~KeyedDaemon() { kill(); }

std::string KeyedDaemon::root(const std::string& folder) const { return drives_ + "/" + folder; }

std::string KeyedDaemon::addBareDrive(const std::string& folder) {
  ::mkdir(root(folder).c_str(), 0700);
  std::string key(32, '\0');
  platform::random_bytes(key.data(), key.size());
  (void)platform::replace_file(root(folder) + "/key", key);
  return root(folder);
}

std::string KeyedDaemon::addSealedDrive(const std::string& folder,
                                        const std::vector<std::pair<std::string, Key>>& recipients) {
  ::mkdir(root(folder).c_str(), 0700);
  const std::string id = newDriveID();
  envelope::Key drive_key{};
  platform::random_bytes(drive_key.data(), drive_key.size());
  envelope::Envelope sealed(id);
  for (const auto& [recipient, public_key] : recipients) (void)sealed.add_x25519(recipient, public_key, drive_key);
  (void)platform::replace_file(root(folder) + "/id", id + "\n");
  (void)platform::replace_file(root(folder) + "/key.envelope", sealed.render());
  return id;
}

std::string KeyedDaemon::newDriveID() {
  static const char* alphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  std::string id = "01kq000000000000000000";
  // The counter is written in base 32, lowest digit first: mint 1 ends in "1000", mint 32 in
  // "0100". Four digits give 1048576 distinct endings before they repeat.
  uint64_t n = ++minted_;
  for (int i = 0; i < 4; ++i) {
    id += alphabet[n % 32];
    n /= 32;
  }
  return id;
}

std::string KeyedDaemon::sealedStanza(const std::string& drive_id, const std::string& recipient, const Key& public_key) {
  envelope::Key drive_key{};
  platform::random_bytes(drive_key.data(), drive_key.size());
  envelope::Envelope sealed(drive_id);
  (void)sealed.add_x25519(recipient, public_key, drive_key);
  const std::string text = sealed.render();
  // Cuts the envelope's first line, leaving the text from the stanza's head line on.
  return text.substr(text.find('\n') + 1);
}

std::string KeyedDaemon::driveID(const std::string& folder) const {
  auto id = platform::read_file(root(folder) + "/id");
  return id.ok() ? std::string(platform::trim_white_space(*id)) : std::string();
}

Result<void, std::string> KeyedDaemon::start() {
  if (pid_ > 0) return Err(std::string("the daemon already runs"));
  std::vector<std::string> argv = {daemon_path_};
  std::vector<std::string> env = {"HOME=" + home_.path(), "PATH=/usr/bin:/bin", "PELKOS_STAGE_DIRS=" + stage_,
                                  "PELKOS_DRIVES_DIR=" + drives_};
  // pid_ is set before the wait, so a child that never becomes ready can still be ended by kill().
  pid_ = pelk::testing::spawn_program(argv, env, home_.path(), err_path_);
  if (pid_ < 0) return Err("pelkos-daemon did not start from " + daemon_path_);
  PELK_TRY(pelk::testing::wait_until_serving(pid_, fleet_socket_, kReadyWithin, [this] { return log(); }));
  return {};
}

bool KeyedDaemon::serves(uint32_t count) const {
  return pelk::testing::eventually([&] {
    auto r = pelk::testing::daemon_request(fleet_socket_, 8);
    // A failed request or short reply counts as not yet, and the length check guards the four
    // reads below.
    if (!r.ok() || r->reply.kind != 0x80 || r->reply.body.size() < 4) return false;
    const auto& b = r->reply.body;
    // The count is big-endian: bytes 0, 0, 1, 2 give 258.
    return ((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]) == count;
  });
}

void KeyedDaemon::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Once reaped, the pid may be reused by the system; clearing it makes a second kill() harmless
  // and lets start() run again.
  pid_ = -1;
}

std::string KeyedDaemon::log() const {
  std::string out;
  if (auto text = platform::read_file(places_.daemon_log()); text.ok()) out += *text;
  if (auto text = platform::read_file(err_path_); text.ok()) out += *text;
  return out;
}

}  // namespace pelk::app::account::testing

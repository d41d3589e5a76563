// pelk-finder-drive-peer: the smallest daemon of one account that pelk-finder's menu can be run
// against: the daemon's own listener and peer check on the drive's socket, where the account's
// daemon binds it, over a drive of one pinned file "Report.pdf" (id 2, 2 MB) at its top, answered as
// the daemon answers the listing, metadata, readiness, capability, freeing and pin operations.
//   pelk-finder-drive-peer UID DRIVE RECORD
// As root it first becomes UID. The peer check holds peers to the trust the daemon would choose
// for that account (the administrator's file where it is, else the account's own), and enforces
// it when this program is listed there as the daemon, as an installed daemon is. RECORD gets one
// line per event: "listening SOCKET enforcing 0|1", "op N from EXE" for each request served (EXE:
// the peer's executable), "pin ID MODE" for each pin, and "log: LINE" for the listener's lines
// (admissions refused among them). It serves until it is killed.
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/peer/process_identity.h"
#include "daemon/service/serve/peer/trust_choice.h"
#include "extensions/finder/testing/scripted_drive.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

using pelk::finder::testing::ScriptedDrive;

class Record {
 public:
  explicit Record(std::string path) : path_(std::move(path)) {}
  void line(const std::string& text) {
    std::lock_guard hold(lock_);
    std::ofstream(path_, std::ios::app) << text << "\n";
  }

 private:
  std::mutex lock_;
  std::string path_;
};

std::string exeOf(int32_t pid) {
  if (pid < 0) return "(unknown)";
  auto seen = pelk::peer::observe_process(pid);
  if (!seen) return "(unreadable)";
  ::close(seen->exe_fd);
  return seen->exe_path;
}

class DriveHandler final : public pelk::wire::ConnectionHandler {
 public:
  DriveHandler(std::shared_ptr<ScriptedDrive> drive, std::shared_ptr<Record> record)
      : drive_(std::move(drive)), record_(std::move(record)) {}

  pelk::wire::OpResult handle(const pelk::wire::Request& request) override {
    record_->line("op " + std::to_string(request.op) + " from " + exeOf(request.peer.pid));
    const size_t pinsBefore = drive_->pins().size();
    // The wire's opcode, as the application's client names the operation.
    size_t op = 0;
    while (op < pelk::app::kDaemonOpCount && pelk::app::daemonOpcodeTable[op] != request.op) op++;
    if (op == pelk::app::kDaemonOpCount)
      return pelk::Err(pelk::wire::OpError{pelk::wire::Sentence{"no operation " + std::to_string(request.op)}});
    auto reply = drive_->request(static_cast<pelk::app::DaemonOp>(op), request.body);
    const auto pins = drive_->pins();
    for (size_t i = pinsBefore; i < pins.size(); i++)
      record_->line("pin " + std::to_string(pins[i].first) + " " + std::to_string(pins[i].second));
    if (!reply) return pelk::Err(pelk::wire::OpError{pelk::wire::Sentence{reply.error().description()}});
    return std::move(*reply);
  }
  std::optional<std::string> slot_name(size_t position) const override {
    if (position == 1) return std::string("the drive");
    return std::nullopt;
  }
  void connection_ended(size_t, uint64_t, const std::vector<uint64_t>&) override {}

 private:
  std::shared_ptr<ScriptedDrive> drive_;
  std::shared_ptr<Record> record_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace pelk;
  if (argc != 4) {
    std::fprintf(stderr, "usage: pelk-finder-drive-peer UID DRIVE RECORD\n");
    return 2;
  }
  const uid_t uid = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
  if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                             ::setresuid(uid, uid, uid) != 0 || ::getuid() != uid)) {
    std::perror("could not become the account");
    return 1;
  }
  auto record = std::make_shared<Record>(argv[3]);
  const char* home = std::getenv("HOME");
  const platform::Places places = platform::Places::from_environment();
  if (!platform::make_private_folder(places.group())) {
    std::fprintf(stderr, "no folder %s\n", places.group().c_str());
    return 1;
  }
  auto drive = std::make_shared<ScriptedDrive>();
  constexpr uint8_t kPinned = 0x04, kResident = 0x08;
  drive->put(0, ScriptedDrive::File{2, "Report.pdf", false, 2'000'000, kPinned | kResident, 2'000'000, 0});
  listener::ListenerSetup setup;
  setup.handler = std::make_shared<DriveHandler>(drive, record);
  setup.peers = std::make_shared<peer::PeerCheck>(
      peer::trust_places(peer::config_home_from_environment(home ? home : ""), ::getuid()));
  setup.log = [record](const std::string& line) { record->line("log: " + line); };
  const std::string socket = places.drive_socket(argv[2]);
  auto bound = listener::listen(socket, 1, setup);
  if (!bound) {
    std::fprintf(stderr, "%s\n", bound.error().text.c_str());
    return 1;
  }
  record->line("listening " + socket + " enforcing " + ((*bound)->enforcing() ? "1" : "0"));
  for (;;) ::pause();
}

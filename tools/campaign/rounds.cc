#include "tools/campaign/rounds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/daemon_client.h"

namespace pelk::campaign {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds a hang only: on a shared disk near the daemon's floor of free room, landings rightly wait
// for room, which can take minutes on a loaded machine.
constexpr auto kSettleWithin = std::chrono::seconds(600);

// A file made empty in the drive's root folder (op 11); its id.
Result<uint64_t, std::string> make_file(const std::string& socket, const std::string& name) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_u8(body, 0);
  wire::put_text(body, name);
  auto reply = testing::daemon_request(socket, 11, body);
  if (!reply) return Err(reply.error());
  if (reply->reply.kind != wire::kSuccess || reply->reply.body.size() < 8) return Err(reply->text());
  uint64_t id = 0;
  for (int i = 0; i < 8; ++i) id = (id << 8) | reply->reply.body[static_cast<size_t>(i)];
  return id;
}

bool no_intent_in(const std::string& folder) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".land") return false;
  }
  return true;
}

}  // namespace

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

Rounds::Rounds(RoundsSetup setup, std::string logs)
    : setup_(std::move(setup)), logs_(std::move(logs)), served_(setup_.daemon_path, {.real_disk = true}) {}

Rounds::~Rounds() {
  if (driver_) driver_->kill();
  served_.kill();
}

Result<std::unique_ptr<Rounds>, std::string> Rounds::start(RoundsSetup setup) {
  const std::string logs = fmt::format("/tmp/pelkos-{}-crash-{}", setup.name, ::getpid());
  std::filesystem::create_directories(logs);
  std::unique_ptr<Rounds> r(new Rounds(std::move(setup), logs));
  if (auto started = r->served_.start(); !started) return Err("the daemon did not start: " + started.error());
  const std::string drive = r->served_.drive_id();
  r->scratch_root_ = r->served_.stage_dir() + "/scratch";
  r->folder_ = r->scratch_root_ + "/" + (drive.size() > 8 ? drive.substr(drive.size() - 8) : drive);
  const std::string support = r->served_.home() + "/support";
  // The daemon's own log file only: what it also said on standard error would count twice.
  r->daemon_log_ = platform::Places::for_home(r->served_.home()).daemon_log();
  ::mkdir(r->scratch_root_.c_str(), 0700);
  ::mkdir(support.c_str(), 0700);

  r->reader_.emplace(r->served_.drive_socket());
  for (int i = 1; i <= r->setup_.files; ++i) {
    const std::string name = fmt::format("save-{}.bin", i);
    auto id = make_file(r->served_.drive_socket(), name);
    auto made = id ? r->reader_->item(*id) : Result<RootItem, std::string>(Err(id.error()));
    if (!made) return Err(name + " cannot be made on the drive: " + made.error());
    r->files_.push_back(CampaignFile{DriveFile{*id, name}, made->version});
  }
  r->driver_argv_ = {r->setup_.driver_path, r->served_.drive_socket(), drive, r->scratch_root_, support};
  for (const std::string& arg : r->setup_.driver_args) r->driver_argv_.push_back(arg);
  for (const CampaignFile& f : r->files_) r->driver_argv_.push_back(fmt::format("{}:{}", f.file.id, f.file.name));
  if (!r->restart_driver()) return Err("the driver did not start from " + r->setup_.driver_path);
  return r;
}

bool Rounds::restart_driver() {
  driver_ = DriverChild::start(driver_argv_, logs_ + "/driver.err", logs_ + "/driver.out",
                               [this](const std::string& line) { heard_.hear(line); });
  return driver_ != nullptr;
}

bool Rounds::restart_daemon(int round) {
  if (auto started = served_.start(); !started) {
    std::printf("round %d: the daemon did not serve again: %s\n", round, started.error().c_str());
    ++failed_;
    return false;
  }
  return true;
}

std::string Rounds::driver_said() const { return platform::read_file(logs_ + "/driver.err").value_or(""); }
std::string Rounds::daemon_said() const { return platform::read_file(daemon_log_).value_or(""); }

void Rounds::settle_and_check(int round, std::string_view killed, const MoreChecks& more) {
  const auto began = Clock::now();
  const uint64_t idles = heard_.idles();
  driver_->tell("pause");
  bool settled = heard_.wait_idle(idles, began + kSettleWithin);
  while (settled && !no_intent_in(folder_)) {
    if (Clock::now() > began + kSettleWithin) settled = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double took = std::chrono::duration<double>(Clock::now() - began).count();

  std::vector<std::string> failures;
  if (!settled) {
    failures.push_back(fmt::format("the landings did not settle within {} s of round {}", kSettleWithin.count(), round));
  }
  for (std::string& f : check_drive(*reader_, files_, heard_.saves(), daemon_said())) failures.push_back(std::move(f));
  // A driver built with a sanitizer says what it found on standard error.
  const std::string driver_err = driver_said();
  for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer"}) {
    if (driver_err.find(report) != std::string::npos) {
      failures.push_back(fmt::format("the driver's standard error holds \"{}\" (in {}/driver.err)", report, logs_));
    }
  }
  const ScratchFindings scratch = check_scratch(scratch_root_, folder_, driver_->pid());
  for (const std::string& f : scratch.failures) failures.push_back(f);
  if (more) more(failures);
  size_t fresh = 0;
  for (const std::string& f : failures) {
    if (!said_.insert(f).second) continue;
    ++fresh;
    std::printf("round %d: %s\n", round, f.c_str());
  }
  if (fresh == 0) {
    ++passed_;
  } else {
    ++failed_;
  }
  std::printf("round %d (killed %.*s): %llu saves acknowledged and %llu refused so far, settled in %.1f s, %zu lone "
              "and %zu parked copies, %zu new problem(s)\n",
              round, static_cast<int>(killed.size()), killed.data(), static_cast<unsigned long long>(heard_.acked()),
              static_cast<unsigned long long>(heard_.refused()), took, scratch.lone, scratch.parked, fresh);
  std::fflush(stdout);
}

int Rounds::finish() {
  if (driver_) driver_->kill();
  (void)platform::replace_file(logs_ + "/daemon.log", served_.log());
  served_.kill();
  if (failed_ == 0) std::filesystem::remove_all(logs_);
  std::printf("%d passed, %d failed\n", passed_, failed_);
  return failed_ == 0 ? 0 : 1;
}

}  // namespace pelk::campaign

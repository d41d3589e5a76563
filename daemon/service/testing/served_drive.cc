#include "daemon/service/testing/served_drive.h"

#include <stdexcept>

#include "daemon/service/log/daemon_log.h"
#include "daemon/service/open/open_drive.h"

namespace pelk::testing {

namespace {
// The saving session's id, above any a hold takes.
constexpr uint64_t kSavingSession = uint64_t{1} << 62;
}  // namespace

void ReportedOpens::hold(int64_t id, uint8_t modes) {
  std::lock_guard held(drive_.opens.lock);
  auto reported = drive_.opens.value.report(next_session_++, 1, {{static_cast<uint64_t>(id), {1, modes}}},
                                            service::opens::Clock::now());
  if (!reported.ok()) throw std::runtime_error(reported.error());
}

void ReportedOpens::saving_now(const std::vector<int64_t>& ids) {
  std::vector<service::opens::FileHold> entries;
  for (int64_t id : saving_) entries.push_back({static_cast<uint64_t>(id), {1, 0}});
  for (int64_t id : ids) entries.push_back({static_cast<uint64_t>(id), {1, service::opens::kSaveUnderWay}});
  saving_ = ids;
  std::lock_guard held(drive_.opens.lock);
  auto reported = drive_.opens.value.report(kSavingSession, 1, entries, service::opens::Clock::now());
  if (!reported.ok()) throw std::runtime_error(reported.error());
}

tree::PollClock PollTime::clock() {
  return tree::PollClock{[this] { return now; },
                         [this](std::chrono::milliseconds pause) {
                           now += pause;
                           paused += pause;
                           ++pauses;
                           if (on_pause) on_pause();
                         }};
}

ServedDrive::ServedDrive() {
  service::configure_log({dir_.path(), dir_.join("daemon.log"), false, [] { return int64_t{7}; }});
  dir_.write("drive/key", std::string(32, '\x07'));
  service::CredentialSource none;
  none.settings = env::Settings::from_pairs({{"PELKOS_REBUILD_DIR", ""}});
  auto opener = [none](const service::OpenRequest& r) { return service::open_drive(r, none); };
  fleet_ = std::make_unique<service::Fleet>(std::vector<service::SlotPlan>{{"", "Studio", dir_.join("drive"), {}}}, 64,
                                            2, opener);
  if (fleet_->mount_pending() != 1) throw std::runtime_error("the test drive did not open: " + log.text());
  drive_ = *fleet_->slot(0)->serving();
  opens = std::make_unique<ReportedOpens>(*drive_);
  service::Handlers handlers = service::Handlers::built_in();
  handlers.set_drive(40, [this](service::Daemon& d, const wire::Request& r) { return tree::changes(d, r, time.clock()); });
  dispatcher_ = std::make_unique<service::Dispatcher>(*fleet_, std::move(handlers));
}

wire::OpResult ServedDrive::ask(uint8_t op, const wire::Bytes& body) {
  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  wire::Request r;
  r.op = op;
  r.body = body;
  r.position = 0;
  r.connection = 1;
  r.progress = &progress;
  return dispatcher_->handle(r);
}

std::string ServedDrive::error_of(const wire::OpResult& r) { return r.ok() ? "(success)" : wire::text_of(r.error()); }

index::Index& ServedDrive::ix() { return *drive_->index; }

int64_t ServedDrive::folder(int64_t parent, const std::string& name) {
  std::lock_guard<std::mutex> hold(*drive_->index_lock);
  auto id = drive_->index->mkdir_in(parent, name);
  if (!id.ok()) throw std::runtime_error(id.error().display());
  return *id;
}

int64_t ServedDrive::file(int64_t parent, const std::string& name) {
  std::lock_guard<std::mutex> hold(*drive_->index_lock);
  auto id = drive_->index->create_file(parent, name);
  if (!id.ok()) throw std::runtime_error(id.error().display());
  return *id;
}

BodyOf& BodyOf::text(const std::string& s) {
  wire::put_u16(bytes, static_cast<uint16_t>(s.size()));
  return raw(s);
}

}  // namespace pelk::testing

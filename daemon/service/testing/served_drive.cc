/*
 * Opens one drive through a fleet on a temporary folder and puts a dispatcher in front of it, so
 * test requests take the dispatcher's path while the helpers reach under it to the same index,
 * cache and stores. Helpers that change the drive take the index or cache lock themselves and
 * throw when a step fails, so a broken setup ends the test early. Content goes through a scratch
 * file into a cache commit; shipping, evicting and moving blocks then work on what was committed.
 */
#include "daemon/service/testing/served_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/remote/lease/live_r2.h"

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/open/open_drive.h"

namespace pelk::testing {
namespace {

// The message is built before the check runs, so callers pass an empty string on success instead
// of calling error() on a good result.
void must(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

// Highest byte first: 258 gives six zero bytes, then 1 (shift 8) and 2 (shift 0).
std::vector<uint8_t> u64s(std::initializer_list<uint64_t> values) {
  std::vector<uint8_t> out;
  for (uint64_t v : values) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  }
  return out;
}

// substr clamps the length, so "abcdef" from 4 with n 10 gives "ef"; a start past the end throws
// std::out_of_range.
std::vector<uint8_t> bytes_of(const std::string& s, size_t from, size_t n) {
  std::string part = s.substr(from, n);
  return std::vector<uint8_t>(part.begin(), part.end());
}


namespace {
// The saving session's id, above any a hold takes.
constexpr uint64_t kSavingSession = uint64_t{1} << 62;
}  // namespace

// A fresh session number on each call lets holds add up: a second hold on the same file stands
// beside the first instead of replacing it.
void ReportedOpens::hold(int64_t id, uint8_t modes) {
  std::lock_guard held(drive_.opens.lock);
  const std::vector<service::opens::FileHold> held_now{{static_cast<uint64_t>(id), {1, modes}}};
  auto reported = drive_.opens.value.report(next_session_++, 1, held_now, service::opens::Clock::now());
  if (!reported.ok()) throw std::runtime_error(reported.error());
}

// Files of the previous call are listed first with modes 0, then the current ones with the save
// flag. After {4, 5}, a call with {5, 6} reports 4 and 5 cleared, then 5 and 6 saving; an empty
// list only clears.
void ReportedOpens::saving_now(const std::vector<int64_t>& ids) {
  std::vector<service::opens::FileHold> entries;
  for (int64_t id : saving_) entries.push_back({static_cast<uint64_t>(id), {1, 0}});
  for (int64_t id : ids) entries.push_back({static_cast<uint64_t>(id), {1, service::opens::kSaveUnderWay}});
  saving_ = ids;
  std::lock_guard held(drive_.opens.lock);
  auto reported = drive_.opens.value.report(kSavingSession, 1, entries, service::opens::Clock::now());
  if (!reported.ok()) throw std::runtime_error(reported.error());
}

// Both functions capture this, so the PollTime must stay in place while the clock is in use. A
// pause returns without sleeping: two of 250 ms add 500 ms to now and to paused.
tree::PollClock PollTime::clock() {
  return tree::PollClock{[this] { return now; },
                         [this](std::chrono::milliseconds pause) {
                           now += pause;
                           paused += pause;
                           ++pauses;
                           if (on_pause) on_pause();
                         }};
}

ServedDrive::ServedDrive() : ServedDrive(Options{}) {}

ServedDrive::ServedDrive(std::optional<std::string> store_endpoint, uint64_t budget_mb)
    : ServedDrive(Options{"Reads", std::move(store_endpoint), budget_mb, 4}) {}

ServedDrive::ServedDrive(Options options) {
  service::configure_log({dir_.path(), dir_.join("daemon.log"), false, [] { return int64_t{7}; }});
  dir_.write("drive/key", std::string(32, '\x07'));
  std::vector<std::pair<std::string, std::string>> settings = {{"PELKOS_REBUILD_DIR", ""}};
  if (options.store_endpoint) {
    settings.insert(settings.end(), {{"PELKOS_R2_ENDPOINT", *options.store_endpoint},
                                     {"PELKOS_R2_BUCKET", "pelk"},
                                     {"PELKOS_R2_ACCESS_KEY_ID", "AK"},
                                     {"PELKOS_R2_SECRET_ACCESS_KEY", "SK"}});
  }
  service::CredentialSource source;
  source.settings = env::Settings::from_pairs(std::move(settings));
  // The source is captured by copy, so the opener does not depend on a local of this constructor.
  auto opener = [source](const service::OpenRequest& r) { return service::open_or_refuse(r, source); };
  fleet_ = std::make_unique<service::Fleet>(
      std::vector<service::SlotPlan>{{"", options.name, dir_.join("drive"), {}}}, options.budget_mb, options.workers,
      opener);
  // One slot was planned, so exactly one mount must succeed. The log member is built before this
  // body runs, so its text can explain a failure.
  if (fleet_->mount_pending() != 1) throw std::runtime_error("the test drive did not open: " + log.text());
  drive_ = *fleet_->slot(0)->serving();
  opens = std::make_unique<ReportedOpens>(*drive_);
  service::Handlers handlers = service::Handlers::built_in();
  // Set before the handlers move into the dispatcher. The handler uses this object's time member,
  // so polls of operation 40 wait on the test's clock.
  handlers.set_drive(40, [this](service::Daemon& d, const wire::Request& r) { return tree::changes(d, r, time.clock()); });
  dispatcher_ = std::make_unique<service::Dispatcher>(*fleet_, std::move(handlers));
}

// Members go in reverse order of declaration: the dispatcher, whose handler points back here, goes
// before the fleet, the drive and the temporary folders.
ServedDrive::~ServedDrive() = default;

wire::OpResult ServedDrive::ask(uint8_t op, const wire::Bytes& body) {
  // Static because the request carries only a pointer to it; it answers that each frame was
  // written.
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

// The lock is not recursive, so a caller already holding index_lock must not call this.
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

// The target decides what the commit does: a Child names a new entry under a parent, an Item names
// an existing file and the version being replaced.
int64_t ServedDrive::commit_from(const index::Install& target, const std::string& path) {
  cache::Cache& cache = *drive_->cache;
  std::lock_guard<std::mutex> hold(cache.mu);
  auto done = cache.commit_file_to(target, path);
  must(done.ok(), done.ok() ? "" : "commit: " + done.error().text());
  return done->id;
}

int64_t ServedDrive::commit(const std::string& name, const std::string& bytes) {
  scratch_.write(name, bytes);
  return commit_from(index::Install{index::Install::Child{0, name}}, scratch_.join(name));
}

int64_t ServedDrive::commit_zeros(const std::string& name, uint64_t size) {
  const std::string path = scratch_.join(name);
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  // Extending the truncated file makes it read as zeros without writing them, and O_TRUNC keeps
  // bytes of an earlier file of that name out.
  must(fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0, "make " + path);
  ::close(fd);
  return commit_from(index::Install{index::Install::Child{0, name}}, path);
}

uint64_t ServedDrive::version(int64_t id) {
  std::lock_guard<std::mutex> hold(*drive_->index_lock);
  auto v = drive_->index->content_version(id);
  must(v.ok(), "content version");
  return static_cast<uint64_t>(*v);
}

uint64_t ServedDrive::replace(int64_t id, const std::string& bytes) {
  // Read before the commit because the target must carry the version it replaces; the second read
  // gives the version the commit produced.
  const uint64_t before = version(id);
  scratch_.write("replacement", bytes);
  commit_from(index::Install{index::Install::Item{id, before}}, scratch_.join("replacement"));
  return version(id);
}

void ServedDrive::ship() {
  must(drive_->live != nullptr, "the drive has no store");
  lease::Current current = drive_->live->client();
  must(std::holds_alternative<lease::Client>(current), "the drive has no client");
  lease::Client client = std::get<lease::Client>(current);
  cache::Cache& cache = *drive_->cache;
  {
    // Held for the whole flush, uploads included, so other users of this mutex wait until the
    // blocks are sent.
    std::lock_guard<std::mutex> hold(cache.mu);
    // Hands each payload to the store client and gives the flush either the first part of the
    // put's result or the error as text.
    upload::Sink sink = [&](const upload::Payload& payload) -> Result<std::string, std::string> {
      auto put = client->put_payload(payload.bytes, nullptr);
      if (!put.ok()) return Err(put.error().text());
      return put->first;
    };
    upload::UploadBuffer buffer(cache.stores, drive_->key, upload::StreamCount{});
    auto flushed = buffer.flush(cache.index, sink);
    must(flushed.ok(), flushed.ok() ? "" : "upload: " + flushed.error().text());
  }
}

void ServedDrive::ship_and_evict() {
  // Shipping comes first so the store has the blocks before the cache drops them; ship() has
  // released the cache mutex by the time it returns.
  ship();
  cache::Cache& cache = *drive_->cache;
  auto own = index::Index::open(cache.index_path());
  must(own.ok(), "a second index connection");
  auto cleared = cache::clear_unlocked_counting(cache, *own, std::make_shared<std::atomic<uint64_t>>(0));
  must(cleared.ok(), cleared.ok() ? "" : "clear: " + cleared.error().text());
}

void ServedDrive::drop_first_block(int64_t id) {
  cache::Cache& cache = *drive_->cache;
  auto own = index::Index::open(cache.index_path());
  must(own.ok(), "a second index connection");
  auto first = own->blocks_from(id, 0, 1);
  // An empty file has no first block and fails here, before the row is read.
  must(first.ok() && first->size() == 1, "the file's first block");
  auto dropped = cache::drop_clean_unlocked(cache, *own, {index::HashLen{(*first)[0].hash, (*first)[0].len}});
  // A drop that removed nothing counts as a failure, so a test cannot go on believing the file is
  // partly absent.
  must(dropped.ok() && *dropped > 0, "drop the file's first block");
}

void ServedDrive::put_on_disk(int64_t id) {
  auto rows = ix().blocks_from(id, 0, UINT32_MAX);
  must(rows.ok() && !rows->empty(), "the file's blocks");
  std::vector<index::Hash> hashes;
  for (const index::BlockRow& row : *rows) hashes.push_back(row.hash);
  put_blocks_on_disk(hashes);
}

// The stores are copied under the lock, and the file work then runs without holding it.
void ServedDrive::put_blocks_on_disk(const std::vector<index::Hash>& hashes) {
  stores::Stores set;
  {
    std::lock_guard<std::mutex> lock(drive_->cache->mu);
    set = drive_->cache->stores;
  }
  must(set.disk.has_value(), "an attached storage disk");
  for (const index::Hash& hash : hashes) {
    auto from = set.locate(hash);
    const std::string to = set.disk->sharded(hash);
    // A hash that cannot be located is passed over without an error. One already at its disk path
    // is skipped too, since copy_file fails when both paths are the same file.
    if (!from.ok() || *from == to) continue;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    // Copying before removing keeps the block present in at least one place throughout, and works
    // when the two stores are on different file systems.
    std::filesystem::copy_file(*from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(*from);
  }
}

// "abc" becomes 0, 3 and then its three bytes; the length is a u16, so the text may hold at most
// 65535 bytes.
BodyOf& BodyOf::text(const std::string& s) {
  wire::put_u16(bytes, static_cast<uint16_t>(s.size()));
  return raw(s);
}

}  // namespace pelk::testing

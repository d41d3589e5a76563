/*
 * Block locations come in through place and are looked up by locate under one mutex; reads take a
 * key and range directly, go to the shared client without that lock, and return errors as plain
 * text.
 */
#include "daemon/remote/pool/store_backend.h"

namespace pelk::remote {

void StoreBackend::place(const pool::Hash& hash, pool::Location location) {
  std::lock_guard lock(mu_);
  places_[hash] = std::move(location);
}

// Answers one result per row, in the order of the rows. An unplaced block puts an error in its own
// slot and the rest are still answered.
std::vector<Result<pool::Location, std::string>> StoreBackend::locate(const std::vector<opening::BlockRow>& rows) {
  std::lock_guard lock(mu_);
  std::vector<Result<pool::Location, std::string>> out;
  for (const opening::BlockRow& r : rows) {
    auto it = places_.find(r.hash);
    if (it == places_.end())
      out.emplace_back(Err("block " + pool::hex(r.hash) + " has no location in the object store"));
    else
      out.emplace_back(it->second);
  }
  return out;
}

Result<pool::Bytes, std::string> StoreBackend::get(const std::string& key, uint64_t offset, uint32_t len) {
  auto got = client_->get_range(key, offset, len);
  if (!got.ok()) return Err(got.error().text());
  return std::move(got.value().bytes);
}

pool::TimedGet StoreBackend::get_timed(const std::string& key, uint64_t offset, uint32_t len) {
  auto got = client_->get_range_once(key, offset, len);
  if (!got.ok()) return pool::TimedGet{Err(got.error().text()), std::nullopt};
  const s3::Timed& t = got.value().timed;
  pool::GetTimes times;
  // A time the client did not measure becomes zero, so zero here can also mean unknown.
  times.first_byte = t.ttfb.value_or(std::chrono::nanoseconds{0});
  times.total = t.total;
  times.resolve = t.resolve_time.value_or(std::chrono::nanoseconds{0});
  times.connect = t.connect_time;
  return pool::TimedGet{std::move(got.value().bytes), times};
}

std::chrono::nanoseconds StoreBackend::silent_for() { return client_->silent_for(); }

}  // namespace pelk::remote

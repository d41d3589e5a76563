/*
 * Keeps two figures that outlive a single call: the last count of unreclaimable bytes, and a
 * byte-counted queue of sent blocks. LastCount::resolve prefers a cheap count from the index and
 * falls back to its record, corrected by the growth in resident bytes. Undrained changes its queue
 * and byte total under one lock, so the two agree whenever another thread looks.
 */
#include "daemon/core/cache/counts.h"

#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/index.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {
// Adds but stops at UINT64_MAX, as a wrapped sum would report almost nothing as unreclaimable.
uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
}  // namespace

Result<uint64_t, CacheError> LastCount::resolve(index::Index& index, uint64_t resident) {
  auto cheap = index.unreclaimable_counted(false);
  if (!cheap) return Err(carry_index(std::move(cheap).error()));
  std::lock_guard<std::mutex> hold(mu_);
  // The call can succeed and still hold no count, which means that a cheap one was not to be had.
  if (*cheap) {
    record_ = Record{**cheap, resident, std::chrono::steady_clock::now()};
    warned_ = false;
    return **cheap;
  }
  if (!record_) {
    // Runs with mu_ held, so other callers wait for this first count and then use its record.
    auto full = index.unreclaimable_counted(true);
    if (!full) return Err(carry_index(std::move(full).error()));
    uint64_t count = full->value_or(0);
    record_ = Record{count, resident, std::chrono::steady_clock::now()};
    return count;
  }
  if (!warned_) {
    warned_ = true;
    log_line("pelkos-core: cache: the unreclaimable bytes are past a cheap count and the free-space counter has not "
             "counted them yet; free space and eviction take the last count (" +
             std::to_string(record_->unreclaimable) +
             " bytes) with everything resident since as unreclaimable until it does, which can read the room low by "
             "what reads admitted meanwhile; said once until a cheap count again");
  }
  // With 100 unreclaimable recorded at 500 resident, 650 resident now answers 250; at 400 resident
  // the answer stays 100.
  if (resident > record_->resident) return plus(record_->unreclaimable, resident - record_->resident);
  return record_->unreclaimable;
}

void LastCount::record(uint64_t unreclaimable, uint64_t resident) {
  std::lock_guard<std::mutex> hold(mu_);
  record_ = Record{unreclaimable, resident, std::chrono::steady_clock::now()};
}

std::optional<LastCount::Record> LastCount::last() const {
  std::lock_guard<std::mutex> hold(mu_);
  return record_;
}

void Undrained::set_active(bool active) {
  std::lock_guard<std::mutex> hold(mu_);
  active_ = active;
  if (!active) {
    queue_.clear();
    bytes_ = 0;
  }
}

bool Undrained::active() const {
  std::lock_guard<std::mutex> hold(mu_);
  return active_;
}

void Undrained::push(const std::vector<Shipped>& entries) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!active_) return;
  for (const Shipped& e : entries) {
    queue_.push_back(e);
    bytes_ += e.len;
    // Checked after each append, so entry 65537 pushes out the oldest and its length leaves bytes_
    // as well.
    if (queue_.size() > kMaxEntries) {
      bytes_ -= queue_.front().len;
      queue_.pop_front();
    }
  }
}

std::vector<Shipped> Undrained::take(size_t n) {
  std::lock_guard<std::mutex> hold(mu_);
  std::vector<Shipped> out;
  while (out.size() < n && !queue_.empty()) {
    out.push_back(queue_.front());
    bytes_ -= queue_.front().len;
    queue_.pop_front();
  }
  return out;
}

void Undrained::give_back(const std::vector<Shipped>& entries) {
  std::lock_guard<std::mutex> hold(mu_);
  // Walks backwards because each push_front lands before the last: a, b goes in as b, then a, and
  // reads a, b again.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    queue_.push_front(*it);
    bytes_ += it->len;
  }
}

uint64_t Undrained::bytes() const {
  std::lock_guard<std::mutex> hold(mu_);
  return bytes_;
}

size_t Undrained::size() const {
  std::lock_guard<std::mutex> hold(mu_);
  return queue_.size();
}

}  // namespace pelk::cache

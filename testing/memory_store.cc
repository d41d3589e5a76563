/*
 * Runs each store operation in two steps: enter logs the call and may refuse it, then the
 * operation takes the lock again to touch the objects. Bytes and etags sit in two maps that are
 * written and erased together, so a key is in both or in neither. Etags come from one counter
 * shared by all keys, so a rewrite, or a removal followed by a new put, gets a number not used
 * before. Seeding and the inspecting methods bypass enter and leave no call behind.
 */
#include "testing/memory_store.h"

namespace pelk::testing {

using snapshot::StoreError;

// Takes the lock itself, so callers must not hold it: the mutex is not recursive. The call is
// logged before the failure lookup, so refused calls show up in calls() too.
std::optional<StoreError> MemoryStore::enter(Op op, const std::string& key) {
  std::lock_guard lock(mu_);
  calls_.push_back(Call{op, key, std::this_thread::get_id()});
  auto failing = failing_.find(key);
  if (failing == failing_.end()) return std::nullopt;
  return failing->second;
}

Result<void, StoreError> MemoryStore::put(const std::string& key, std::span<const uint8_t> bytes) {
  if (auto e = enter(Op::Put, key)) return Err(*e);
  // The hook is copied out under the lock and run after its release, so it may call this store
  // itself without deadlock.
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mu_);
    hook = during_put_;
  }
  if (hook) hook(key);
  std::lock_guard lock(mu_);
  objects_[key] = snapshot::Bytes(bytes.begin(), bytes.end());
  etags_[key] = next_etag_++;
  return {};
}

Result<void, StoreError> MemoryStore::put_if(const std::string& key, std::span<const uint8_t> bytes,
                                             const std::optional<std::string>& etag) {
  if (auto e = enter(Op::PutIf, key)) return Err(*e);
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mu_);
    hook = during_put_;
  }
  if (hook) hook(key);
  std::lock_guard lock(mu_);
  auto held = etags_.find(key);
  // With no etag the key must be absent; with one, it must match the current number as text. If a
  // seed gave the key etag 1, a put_if with "1" succeeds and moves it to 2, so a second with "1"
  // conflicts. The test comes after the hook, so a write made by the hook counts.
  const bool holds = etag ? (held != etags_.end() && std::to_string(held->second) == *etag) : held == etags_.end();
  if (!holds) return Err(StoreError::conflict(key + ": the precondition does not hold"));
  objects_[key] = snapshot::Bytes(bytes.begin(), bytes.end());
  etags_[key] = next_etag_++;
  return {};
}

Result<snapshot::Fetched, StoreError> MemoryStore::get(const std::string& key, uint64_t largest) {
  if (auto e = enter(Op::Get, key)) return Err(*e);
  std::lock_guard lock(mu_);
  auto found = objects_.find(key);
  if (found == objects_.end()) return Err(StoreError::missing(key));
  // The bound is inclusive: an object of exactly `largest` bytes is returned.
  if (found->second.size() > largest) {
    return Err(StoreError::content(key + " holds " + std::to_string(found->second.size()) + " bytes, above " +
                                   std::to_string(largest)));
  }
  return snapshot::Fetched{found->second, std::to_string(etags_.at(key))};
}

Result<snapshot::Bytes, StoreError> MemoryStore::get_range(const std::string& key, uint64_t offset,
                                                           uint32_t length) {
  if (auto e = enter(Op::GetRange, key)) return Err(*e);
  std::lock_guard lock(mu_);
  auto found = objects_.find(key);
  if (found == objects_.end()) return Err(StoreError::missing(key));
  const snapshot::Bytes& b = found->second;
  // Comparing with what is left after the offset avoids overflow in offset + length. Of 10 bytes,
  // offset 8 with length 3 is refused, since 3 > 2; offset 10 with length 0 gives an empty result.
  if (offset > b.size() || length > b.size() - offset) {
    return Err(StoreError::content(key + " has no bytes " + std::to_string(offset) + "+" + std::to_string(length)));
  }
  return snapshot::Bytes(b.begin() + static_cast<ptrdiff_t>(offset),
                         b.begin() + static_cast<ptrdiff_t>(offset + length));
}

Result<std::vector<snapshot::Entry>, StoreError> MemoryStore::list(const std::string& prefix) {
  if (auto e = enter(Op::List, prefix)) return Err(*e);
  std::lock_guard lock(mu_);
  std::vector<snapshot::Entry> out;
  // The map is sorted, so keys sharing the prefix are adjacent and the walk can stop at the first
  // mismatch.
  for (auto it = objects_.lower_bound(prefix); it != objects_.end() && it->first.starts_with(prefix); ++it) {
    out.push_back(snapshot::Entry{it->first, it->second.size()});
  }
  return out;
}

Result<void, StoreError> MemoryStore::remove(const std::string& key) {
  if (auto e = enter(Op::Remove, key)) return Err(*e);
  std::lock_guard lock(mu_);
  // Removing an absent key succeeds and changes nothing.
  objects_.erase(key);
  etags_.erase(key);
  return {};
}

void MemoryStore::fail(const std::string& key, StoreError error) {
  std::lock_guard lock(mu_);
  failing_.insert_or_assign(key, std::move(error));
}

void MemoryStore::during_put(std::function<void(const std::string& key)> hook) {
  std::lock_guard lock(mu_);
  during_put_ = std::move(hook);
}

void MemoryStore::seed(const std::string& key, snapshot::Bytes bytes) {
  std::lock_guard lock(mu_);
  objects_[key] = std::move(bytes);
  etags_[key] = next_etag_++;
}

std::vector<MemoryStore::Call> MemoryStore::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::optional<snapshot::Bytes> MemoryStore::object(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto found = objects_.find(key);
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> MemoryStore::keys() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& [key, bytes] : objects_) out.push_back(key);
  return out;
}

size_t MemoryStore::threads_seen() const {
  std::lock_guard lock(mu_);
  std::set<std::thread::id> seen;
  for (const Call& c : calls_) seen.insert(c.thread);
  return seen.size();
}

}  // namespace pelk::testing

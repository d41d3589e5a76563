/*
 * Two maps are kept in step: entries by hash, and hashes by stamp, whose smallest stamp is the
 * next to be shed. Whatever adds, restamps or drops an entry must update both, and the byte totals
 * with them. Stamps come from a counter that only grows, so no two entries share one.
 */
#include "daemon/core/cache/hot.h"

namespace pelk::cache {

void Hot::refresh(Entry& e, const Hash& hash) {
  order_.erase(e.stamp);
  e.stamp = ++counter_;
  order_.emplace(e.stamp, hash);
}

Plain Hot::get(const Hash& hash) {
  auto it = entries_.find(hash);
  if (it == entries_.end()) return nullptr;
  last_used_ = std::chrono::steady_clock::now();
  refresh(it->second, hash);
  return it->second.bytes;
}

void Hot::put(const Hash& hash, Plain plaintext, bool loose) {
  last_used_ = std::chrono::steady_clock::now();
  if (auto it = entries_.find(hash); it != entries_.end()) {
    // A loose entry can become kept, but a later loose put does not turn it back.
    if (it->second.loose && !loose) {
      it->second.loose = false;
      loose_bytes_ -= it->second.len;
    }
    refresh(it->second, hash);
    return;
  }
  // A null buffer still refreshes an entry found above; here it adds nothing.
  if (!plaintext) return;
  uint64_t len = plaintext->size();
  if (len > limit_) return;
  Entry e{std::move(plaintext), len, ++counter_, loose};
  order_.emplace(e.stamp, hash);
  entries_.emplace(hash, std::move(e));
  bytes_ += len;
  if (loose) loose_bytes_ += len;
  shed_to_limit();
}

void Hot::remove(const Hash& hash) {
  auto it = entries_.find(hash);
  if (it == entries_.end()) return;
  order_.erase(it->second.stamp);
  bytes_ -= it->second.len;
  if (it->second.loose) loose_bytes_ -= it->second.len;
  entries_.erase(it);
}

void Hot::set_limit(uint64_t limit) {
  limit_ = limit;
  shed_to_limit();
}

std::vector<Plain> Hot::let_loose_go() {
  std::vector<Plain> gone;
  if (loose_bytes_ == 0) return gone;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.loose) {
      ++it;
      continue;
    }
    order_.erase(it->second.stamp);
    bytes_ -= it->second.len;
    gone.push_back(std::move(it->second.bytes));
    it = entries_.erase(it);
  }
  loose_bytes_ = 0;
  return gone;
}

// With a limit of 100 and entries of 60 then 30, putting 40 makes 130; shedding the 60 leaves 70
// and stops.
void Hot::shed_to_limit() {
  while (bytes_ > limit_ && !order_.empty()) {
    auto oldest = order_.begin();
    auto it = entries_.find(oldest->second);
    bytes_ -= it->second.len;
    if (it->second.loose) loose_bytes_ -= it->second.len;
    entries_.erase(it);
    order_.erase(oldest);
  }
}

}  // namespace pelk::cache

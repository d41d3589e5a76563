/*
 * Keeps one record per key, whose count grows during the quiet time and is handed out when the key
 * is next due.
 */
#include "daemon/service/serve/peer/tally.h"

namespace pelk::peer {

Tally::Due Tally::due(const std::string& key, int64_t now_nanos) {
  auto it = keys_.find(key);
  if (it != keys_.end()) {
    if (now_nanos - it->second.logged_at < kQuietNanos) {
      ++it->second.count;
      return {false, 0};
    }
    Due answer{true, it->second.count};
    it->second = Seen{now_nanos, 0};
    return answer;
  }
  // Checked before the insert, so the map can hold 257 keys.
  if (keys_.size() > kMaxKeys) keys_.clear();
  keys_.emplace(key, Seen{now_nanos, 0});
  return {true, 0};
}

}  // namespace pelk::peer

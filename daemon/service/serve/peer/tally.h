// Tally: how often each admission line was due, so a repeated refusal or unverified peer is
// logged once per 300 seconds with the number of equal events suppressed since. One per socket;
// the caller holds its lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pelk::peer {

class Tally {
 public:
  struct Due {
    bool due = false;
    uint64_t suppressed = 0;
  };
  static constexpr int64_t kQuietNanos = 300'000'000'000;
  static constexpr size_t kMaxKeys = 256;

  // A key seen less than 300 s ago counts one more suppressed event and is not due; otherwise it
  // is due with the count it had, which starts again at 0. A new key empties a tally that already
  // holds more than 256 keys.
  Due due(const std::string& key, int64_t now_nanos);

  size_t size() const { return keys_.size(); }

 private:
  struct Seen {
    int64_t logged_at = 0;
    uint64_t count = 0;
  };
  std::map<std::string, Seen> keys_;
};

}  // namespace pelk::peer

// RelocationFollower: moves this Mac's block locations after packs that compaction moved, off the
// read path. A read that found its pack gone returns the bytes it read where they went and hands
// the relocations it followed here; each is applied to the drive index in short attempts (a 10 ms
// write-lock budget each), so a busy index delays the follow and never the read. Each relocation
// gives one line, however many reads met it: "… follow it" once it is applied, or "… could not
// follow it: {error}" when the index fails it for another reason than being busy (a later read
// that meets the pack again hands it over anew).
//
// Thread-safety: `follow` may be called from any thread and returns at once. The work runs on one
// thread of the follower's own, started when there is something to follow and ended when there is
// nothing left; it takes the drive's index lock only for one attempt at a time. Destroying the
// follower stops that thread between attempts and waits for it; what was not followed is dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/service/read/files/main_index.h"

namespace pelk::service {

// The pause after an attempt found the index busy: the first, and the longest it grows to.
inline constexpr std::chrono::milliseconds kFollowFirstPause{50};
inline constexpr std::chrono::milliseconds kFollowLongestPause{2000};

class RelocationFollower {
 public:
  explicit RelocationFollower(MainIndex index);
  ~RelocationFollower();
  RelocationFollower(const RelocationFollower&) = delete;
  RelocationFollower& operator=(const RelocationFollower&) = delete;

  // Queues the relocations of one read, their keys under `prefix` ("d/{drive id}/"). One already
  // queued or already followed is not queued again.
  void follow(const std::string& prefix, const std::vector<compact::Relocation>& via);

 private:
  struct Owed {
    std::string prefix;
    compact::Relocation relocation;
  };
  // Follows what is owed, the oldest first, until nothing is left or the follower stops.
  void run();

  MainIndex index_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Owed> owed_;
  std::set<std::string> known_;  // queued or followed, by prefix, old pack and new pack
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pelk::service

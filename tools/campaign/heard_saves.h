// What a kill campaign heard from its driver, across all its runs: every save it promised
// (its bytes were in a scratch copy, about to be made safe or closed), which of them it
// acknowledged (made safe, or closed with success: owed to the drive from then on) and which were
// answered with an error at their CLOSE, in the order heard, which is the order the saves of one
// file were made in; the content versions their landings told (by the save's key in the run
// that made it, by its copy's path in a run that resumed it); and how often it said "idle".
//
// Thread-safety: any threads; one lock. The reader thread of the driver hears, the campaign reads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelk::campaign {

struct HeardSave {
  std::string key;
  uint64_t file = 0;
  uint64_t size = 0;
  std::string digest;
  std::string path;    // of its scratch copy
  uint64_t order = 0;  // the save's place among all saves heard, from 0
  bool acked = false;
  bool refused = false;           // its CLOSE answered an error
  // Its CLOSE could not make it safe, and its writer was told so: it never lands, then or later.
  bool unsafe = false;
  uint64_t base = 0;              // as acknowledged
  std::vector<uint64_t> landed;   // every version a landing of it told, in the order told
};

class HeardSaves {
 public:
  // One whole line of the driver.
  void hear(const std::string& line);

  // Every save heard, by digest.
  std::map<std::string, HeardSave> saves() const;
  uint64_t acked() const;
  uint64_t refused() const;
  // How many saves were promised so far; and waiting until more than `seen` were, or the
  // deadline: the save promised as number `seen` (from 0), none when the deadline came first.
  uint64_t promised() const;
  std::optional<HeardSave> wait_promised(uint64_t seen, std::chrono::steady_clock::time_point until) const;
  uint64_t idles() const;
  // Waits until more than `seen` idle lines were heard, or the deadline; answers whether they were.
  bool wait_idle(uint64_t seen, std::chrono::steady_clock::time_point until) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::map<std::string, HeardSave> by_digest_;
  std::map<std::string, std::string> digest_of_label_;  // key or path -> digest
  uint64_t next_order_ = 0;
  std::vector<std::string> promised_;  // digests, in the order promised
  uint64_t acked_ = 0;
  uint64_t refused_ = 0;
  uint64_t idles_ = 0;
};

}  // namespace pelk::campaign

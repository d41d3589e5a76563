// The mover: one daemon-wide thread ("move") that carries each drive's offline files across while
// its storage record names a previous disk, in passes of the drive's Mover. It sweeps every drive in
// turn when nudged, else every 30 s, with a full walk of the source at least every 900 s; it reports
// each pass in the drive's Progress entry and logs the outcomes worth saying.
//
// Thread-safety: a Sweeper is used by the mover thread alone. It copies a drive's store set under
// the cache lock and runs the pass outside it; the pass takes the lock itself through the cache's
// Hand.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/stores/mover/mover.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/fleet/fleet.h"

namespace pelk::service::moving {

inline constexpr int kPassesPerSweep = 64;
inline constexpr std::chrono::seconds kWalkEvery{900};
inline constexpr int kRetrySeconds = 30;

// The sentence an outcome is logged with; none for the outcomes not worth a line.
std::optional<std::string> outcome_sentence(uint8_t code, uint64_t figure);

// Whether a pass's outcome is logged, given the drive's last one (10: none since the mover opened
// the drive): waits when they start or change, a new shortfall or file count, a finish once.
bool worth_saying_again(uint8_t last, uint8_t last_sub, uint64_t last_figure, uint8_t code, uint8_t sub,
                        uint64_t figure);

class Sweeper {
 public:
  // One sweep over the drives; with walk_due every drive's next pass walks its source in full.
  void sweep(const std::vector<std::shared_ptr<Daemon>>& drives, bool walk_due);

 private:
  struct Moving {
    std::optional<stores::mover::Mover> mover;
    uint8_t last = 10;
    uint8_t sub = 0;
    uint64_t figure = 0;
  };
  void sweep_one(Daemon& drive, Moving& record, bool walk_due);

  std::map<std::string, Moving> moving_;
};

// The mover thread's body: throttled disk I/O, background priority, then sweeps forever.
[[noreturn]] void worker(Fleet& fleet);

}  // namespace pelk::service::moving

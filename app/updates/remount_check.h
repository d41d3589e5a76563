// After a relaunch that followed a swap: the drive mounting lists and mounts the drives by itself;
// this check only waits for it and says whether it brought back what the old build ejected. The
// drive list is read every second for at most 60 s until every expected drive is mounted (the
// marker's ejected drives, or, without that record, the drives this build lists), then every
// remounted drive is asked at once whether it answers (5 s each). The verdict is the lead-in
// followed by what came of it, and every step is a stage line. When the swap went back to the
// previous build, a drive that did not come back may have been refused because a newer build
// changed its index; the daemon's log since the hand-over says so, and that sentence is shown.
//
// Thread-safety: started and answered on the GUI thread; the probes and the log read run on the
// global thread pool. Nothing is answered once `context` has gone.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/mount_clock.h"
#include "app/spine/mounting/mount_liveness.h"
#include "app/updates/swap_records.h"

namespace pelk::app::updates {

inline constexpr int64_t kRemountWaitMs = 60'000;
inline constexpr int64_t kRemountLookMs = 1'000;

// One drive of the drive list as the check reads it.
struct ListedDrive {
  std::string driveID;
  std::string share;
  std::optional<std::string> mountPath;
};

struct RemountProbe {
  std::string share;
  mounting::MountLiveness::Outcome outcome;
};

struct RemountWorld {
  std::function<std::vector<ListedDrive>()> drives;
  // Blocking: whether a mount path answers within 5 s (MountLiveness::probe unless a test answers).
  std::function<mounting::MountLiveness::Outcome(const std::string& mountPath)> probe;
  // The daemon's log, read for refusals after a swap back.
  std::string daemonLog;
  std::shared_ptr<mounting::MountClock> clock;
  std::function<void(const std::string&)> addLine;
};

// The drives the daemon refused since `mark` (bytes into its log) because a newer build changed
// their index; a mark past the end (the log was replaced) reads the whole log; an unreadable log
// gives none. Blocking.
std::vector<std::string> refusedSinceMark(const std::string& daemonLog, std::optional<int64_t> mark);

// Every entry (share, mount path) probed at once; the results in the entries' order. Blocking,
// for about as long as the slowest probe.
std::vector<RemountProbe> probeRemounted(const std::vector<std::pair<std::string, std::string>>& entries,
                                         const std::function<mounting::MountLiveness::Outcome(const std::string&)>& probe);

// Starts the check; `status` gets the lead-in and the verdict once, on the GUI thread.
void checkRemountAfterSwap(RemountWorld world, const SwapMarker& marker, std::string leadIn, QObject* context,
                           std::function<void(std::string status)> status);

}  // namespace pelk::app::updates

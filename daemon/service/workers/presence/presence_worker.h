// The presence worker of one drive: it tells the gateway which project files this machine holds
// open for writing (and its uploads in progress), and keeps the gateway's answer, the holds other
// machines reported, for operations 42 and 66. The same answer carries other devices' uploads,
// which it lists in the index, and the change feed's position, which wakes the feed worker early.
//
// Reports are sparse: at most one run a second; a kick from an open-file report is served at once
// but never sooner than 500 ms after the previous run. Between runs the thread waits on the drive's
// bell, which an open-file report that changed something rings, instead of looking every 100 ms. While no mount used the
// drive for a minute a run reports only what changed, or every 5 s while uploads are under way.
//
// Thread-safety: one worker thread per drive; the drive's presence record is written under its
// lock, and only to store a result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/workers/feed/conditions.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/workers/presence/presence_record.h"
#include "daemon/service/workers/uploads/own_uploads.h"
#include "daemon/service/workers/uploads/upload_tracks.h"

namespace pelk::service::presence {

inline constexpr std::chrono::milliseconds kStep{100};

// Whether a presence answer's feed position is ignored: PELKOS_NO_FEED_HINT is exactly "1". Read
// once per process; when on, it says so once.
bool feed_hint_disabled();

class PresenceWorker {
 public:
  PresenceWorker(std::shared_ptr<Daemon> drive, index::Index index);

  // One step of the loop: takes the kick and runs when one is due. False once the worker ends.
  bool step(Clock::time_point now);
  // When the next step can run: a second after the last run, half a second after it while a kick
  // waits, or now before the first. A kick arriving before then rings the bell.
  Clock::time_point next_step(Clock::time_point now) const;
  // One run. False when the worker ends: the drive has no gateway address.
  bool run(Clock::time_point now);

  const Conditions& conditions() const { return conditions_; }

 private:
  struct Reported {
    std::vector<gateway::FileReport> files;
    std::vector<gateway::UploadReport> uploads;
    Clock::time_point at;
  };

  void unknown(const std::string& kind, const std::string& sentence);
  void take_answer(const gateway::PresenceReply& answer, Clock::time_point started);
  bool reconciling();

  std::shared_ptr<Daemon> drive_;
  index::Index index_;
  cipher::Key key_;
  Conditions conditions_;
  uploads::Tracks tracks_;
  std::optional<uploads::HereSeen> here_seen_;  // the index's last answer on this Mac's uploads
  std::optional<Clock::time_point> last_run_;
  std::optional<Reported> reported_;
};

// The thread body: steps when the next step is due or the bell rings, until the worker ends.
void run_presence_worker(std::shared_ptr<Daemon> drive, index::Index index);

}  // namespace pelk::service::presence

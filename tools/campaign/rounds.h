// What every kill campaign's runner shares: the built pelkos-daemon served over a temporary home
// (as the adapter's tests serve it), the campaign's set of files made empty in the drive's root
// folder, its driver run as a child over them, and the end of each round: once the round's kills
// were restarted, the driver is asked to pause and the round waits until the landings settled (the
// driver says it is idle and no intent is left), then checks the drive and the daemon's log
// (drive_check.h), the driver's standard error for a sanitizer's report, the scratch folders
// (scratch_check.h) and whatever the campaign checks besides. A fault is said once, in the round
// that first found it.
//
// Thread-safety: one thread; the driver's lines are heard on its reader thread (heard_saves.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "smb/adapter/testing/served_daemon.h"
#include "tools/campaign/drive_check.h"
#include "tools/campaign/drive_reader.h"
#include "tools/campaign/driver_child.h"
#include "tools/campaign/heard_saves.h"
#include "tools/campaign/scratch_check.h"

namespace pelk::campaign {

struct RoundsSetup {
  std::string name;  // the campaign's: its logs go to /tmp/pelkos-{name}-crash-{pid}
  std::string daemon_path;
  std::string driver_path;
  // The driver's arguments after SOCKET DRIVE SCRATCH_ROOT SUPPORT, before the files ID:NAME.
  std::vector<std::string> driver_args;
  int files = 5;
};

// What the round checks besides, once settled: failure sentences.
using MoreChecks = std::function<void(std::vector<std::string>& failures)>;

class Rounds {
 public:
  // Serves the daemon, makes the files and starts the driver; the sentence says what failed.
  static Result<std::unique_ptr<Rounds>, std::string> start(RoundsSetup setup);
  ~Rounds();
  Rounds(const Rounds&) = delete;
  Rounds& operator=(const Rounds&) = delete;

  smb::adapter::testing::ServedDaemon& served() { return served_; }
  HeardSaves& heard() { return heard_; }
  DriverChild& driver() { return *driver_; }
  DriveReader& reader() { return *reader_; }
  const std::vector<CampaignFile>& files() const { return files_; }
  const std::string& logs() const { return logs_; }
  const std::string& scratch_root() const { return scratch_root_; }
  // The drive's scratch folder.
  const std::string& folder() const { return folder_; }

  // Starts the driver again (after a kill); false when it did not start.
  bool restart_driver();
  // A round that could not be ended (said by the caller) counts as failed.
  void count_failed() { ++failed_; }
  // Starts the daemon again; false (said, and counted as a failed round) when it did not serve.
  bool restart_daemon(int round);
  // The round's end, `killed` naming what it killed: settles, checks, says the round's line and
  // counts it passed or failed.
  void settle_and_check(int round, std::string_view killed, const MoreChecks& more = nullptr);

  // What the adapter (the driver) and the daemon said in all their runs.
  std::string driver_said() const;
  std::string daemon_said() const;

  // Kills what runs, keeps the logs when a round failed (else removes them), says
  // "N passed, M failed" and answers the exit status.
  int finish();

 private:
  Rounds(RoundsSetup setup, std::string logs);

  RoundsSetup setup_;
  std::string logs_;
  smb::adapter::testing::ServedDaemon served_;
  std::string scratch_root_;
  std::string folder_;
  std::string daemon_log_;
  std::optional<DriveReader> reader_;
  std::vector<CampaignFile> files_;
  HeardSaves heard_;
  std::vector<std::string> driver_argv_;
  std::unique_ptr<DriverChild> driver_;
  std::set<std::string> said_;
  int passed_ = 0;
  int failed_ = 0;
};

// How often `what` stands in `text`.
size_t count_of(const std::string& text, const std::string& what);

}  // namespace pelk::campaign

// The safe-moment check: whether an install may go ahead now. It asks the daemon which files it is
// still saving (operation 31, the saving holds), then lsof which programs hold files open on each
// mounted drive, one after the other and off the GUI thread, and folds both with the transfer rows
// of a snapshot taken on the GUI thread first, so a saving file is named with its drive, progress
// and time left. A source that does not answer never blocks by itself: with nothing found the
// reading is unknown with the reason, which the offer model takes as leave to go on.
//
// Thread-safety: waitReadingFrom is pure; savingHolds and updateHolders block and run on any
// thread; readWaitInputs starts on the GUI thread and answers there.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "app/updates/update_values.h"

namespace pelk::app::updates {

// The parts of a transfer row the check reads.
struct WaitRow {
  std::string drive;
  uint64_t fileID = 0;
  uint64_t size = 0;
  uint64_t owed = 0;
  std::string path;
  std::optional<double> bytesPerSecond;
  bool landing = false;
};

struct MountedDrive {
  std::string name;
  std::string path;
};

struct WaitSnapshot {
  std::vector<WaitRow> rows;
  std::vector<MountedDrive> mounts;
};

inline constexpr const char* kDaemonSilent = "the daemon did not say whether anything is saving";
inline constexpr const char* kOpenFilesSilent = "the open-files check did not answer";

// The reading: every saving hold (named from its row) and every holder block; with none, the
// sources that did not answer make it unknown, else it is clear.
UpdateWaitReading waitReadingFrom(const std::optional<std::vector<Saving>>& saving, const std::vector<WaitRow>& rows,
                                  const std::optional<std::vector<UpdateHolder>>& holders);

// Operation 31 through the client; none without a client, on any failure or an undecodable reply.
std::optional<std::vector<Saving>> savingHolds(const DaemonRequesting* client);

// How the holders are found, so tests can point lsof elsewhere.
struct HolderLookup {
  std::string lsof = "/usr/bin/lsof";
  double seconds = 2.0;
  pid_t own = 0;  // this process: its records are skipped (0: getpid())
  // A program's name for the person; the desktop entry's Name, else the command.
  std::function<std::string(pid_t, const std::string& command)> name;
};

// Each mounted drive's holders, in order, one per (application, file, drive), from one run of lsof
// over all the drives within `how.seconds`; none when it did not answer. No drive mounted: an
// empty list, lsof unrun.
std::optional<std::vector<UpdateHolder>> updateHolders(const std::vector<MountedDrive>& mounts,
                                                       const HolderLookup& how);

// One reading: the snapshot on the GUI thread, the daemon then lsof on a worker thread, the fold
// back on the GUI thread, answered to `done` unless `context` has gone.
void readWaitInputs(QObject* context, const std::function<WaitSnapshot()>& snapshot, const DaemonRequesting* client,
                    HolderLookup how, std::function<void(UpdateWaitReading)> done);

}  // namespace pelk::app::updates

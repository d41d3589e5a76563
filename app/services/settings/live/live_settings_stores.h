// LiveStores: the live settings' view of where each drive on this device keeps its files (its
// store) and of any move of that store to another disk, and the actions on it: the store status
// of one drive with its time estimate, a one-second watch while a move runs, checking a disk,
// moving there, cancelling (what came over goes back), letting go of an away source disk and
// answering the daemon for an away storage disk. Every request goes to the drive's own socket on
// a worker thread; its answer comes back to the GUI thread, and none comes into a LiveStores that
// went. The daemon moves; this decides what is asked, in what order, and what the person reads.
// Every daemon sentence shown passes through rewordForDisplay.
//
// Ownership and threads: the settings' service owns one; GUI thread only. Its waits and its
// requests end with it (a request still out is waited for, up to its 30 s timeout).
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/account/work_in_flight.h"
#include "app/models/default_disk.h"
#include "app/models/disk_room.h"
#include "app/models/gui_wait.h"
#include "app/models/move_state.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/store_wire.h"
#include "app/services/settings/live/local_disks.h"
#include "app/services/settings/settings_outcome.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

// A drive this device lists: its socket is none when the shared container is unknown.
struct StoreDrive {
  std::string id, name;
  std::optional<std::string> socket;
};

// Where a chosen disk is mounted: empty for this device's own disk (the listing's current one, or
// "/"), none for a disk that has no path and is not among the listing's disks.
std::optional<std::string> chosenDiskPath(const DiskChoice& choice, const LocalDisks::Listing& listing);

struct LiveStorePieces {
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // The drives this device lists, in the list's order.
  std::function<std::vector<StoreDrive>()> drives;
  // A client on a drive's own socket; the live one waits 30 s on each send and receive.
  std::function<std::shared_ptr<const DaemonRequesting>(const std::string& socket)> client =
      [](const std::string& socket) { return std::make_shared<DaemonClient>(socket, 30.0); };
  std::function<LocalDisks::Listing()> disks;
  // The cache model's per-drive figures; none before its first read.
  std::function<std::optional<std::map<std::string, models::DriveSpace>>()> perDrive;
  std::function<std::optional<uint64_t>(const std::string& path)> freeBytes = models::volumeFreeBytes;
  // The name of the disk that holds the home folder.
  std::function<std::string()> homeVolume;
  // Run when a watch ends: the cache figures and this device's state read again.
  std::function<void()> refreshCache, refreshDeviceState;
  Clock now = [] { return std::chrono::system_clock::now(); };
  models::GuiWaits waits = models::liveGuiWaits();
};

class LiveStores : public QObject {
  Q_OBJECT

 public:
  using Answer = std::function<void(const SettingsOutcome&)>;
  using Reply = Result<Bytes, DaemonError>;
  struct Seen {
    std::chrono::system_clock::time_point at;
    uint64_t moved = 0;
  };
  struct Checked {
    std::string path, name;
    uint64_t bytes = 0;
  };
  // Past this an estimate says nothing a person can use (and would not fit an int): none is given.
  static constexpr double kLongestEstimate = 525600;  // minutes in a year

  explicit LiveStores(LiveStorePieces pieces, QObject* parent = nullptr);
  ~LiveStores() override;

  const std::map<std::string, models::MoveState>& moves() const { return moves_; }
  const std::map<std::string, StoreWire::Status>& stores() const { return stores_; }
  // None until a status was asked; false once the daemon said it does not know the request.
  const std::optional<bool>& servesMoves() const { return serves_moves_; }
  const std::map<std::string, Seen>& firstSeen() const { return first_seen_; }
  bool watching(const std::string& drive) const { return watching_.contains(drive); }

  // The minutes left of a move first seen at `first`, now at `status`; none without a base, when
  // nothing moved since, when nothing is left, or past kLongestEstimate. At least 1.
  static std::optional<int> minutesLeft(const std::optional<Seen>& first, const StoreWire::Status& status,
                                        std::chrono::system_clock::time_point now);
  // The daemon's words as a person reads them.
  static std::string rewordForDisplay(const std::string& text);
  // The sentence for a failed request: the daemon's own refusal reworded, else that it did not answer.
  static std::string daemonText(const DaemonError& error);
  std::string driveName(const std::string& drive) const;
  std::string homeDiskName() const;
  std::string storeDiskName(const std::string& drive) const;

  // One request on the drive's own socket; `done` gets the reply on the GUI thread. A drive not
  // listed, or without a socket, answers notConnected without touching a socket.
  void driveRequest(const std::string& drive, DaemonOp op, Bytes payload, std::function<void(const Reply&)> done);
  // Asks every listed drive's status at once.
  void refreshStores();
  // `done` after the status was applied or its failure logged.
  void refreshStore(const std::string& drive, std::function<void()> done = {});
  // Starts the drive's watch unless one runs.
  void watch(const std::string& drive);

  void checkMove(const std::string& drive, const DiskChoice& destination, Answer answer);
  void moveStore(const std::string& drive, const DiskChoice& destination, Answer answer);
  void cancelMove(const std::string& drive, Answer answer);
  void letGoOfAwayDisk(const std::string& drive, Answer answer);
  // The byte goes to the daemon as it is (1 uses this device until the disk is back).
  void answerAwayDisk(const std::string& drive, uint8_t answerByte, Answer answer);
  void forgetMove(const std::string& drive);

 signals:
  void changed();

 private:
  // `watched`: the refresh is the watch's; a drive no longer listed then ends it (`gone`).
  void refreshOne(const std::string& drive, bool watched, std::function<void(bool gone)> done);
  void watchStep(const std::string& drive);
  void setMove(const std::string& drive, std::optional<models::MoveState> state);
  void answerSoon(Answer answer, SettingsOutcome outcome);

  LiveStorePieces pieces_;
  desktop::AppLogger log_;
  std::map<std::string, models::MoveState> moves_;
  std::map<std::string, StoreWire::Status> stores_;
  std::optional<bool> serves_moves_;
  std::map<std::string, Seen> first_seen_;
  std::map<std::string, Checked> checked_;
  std::map<std::string, std::unique_ptr<models::GuiWait>> watching_;
  account::WorkInFlight work_;
};

}  // namespace pelk::app::views

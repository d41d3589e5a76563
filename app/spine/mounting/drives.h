// Drives: the application's model of the drives pelkos-daemon serves. It owns one DriveMount per
// drive id it has seen, in the order first seen, and keeps them up to date by polling the daemon:
// each poll asks, one after the other on the shared client, for the drive list (op 8), the
// drives' reachability (op 9), the tally of refused opens (op 36), then each drive's own socket for
// its refused publications (op 49, whose records are that drive's), then the drives waiting on
// this device's key (op 39), and reads the SMB server's `name-refusals`. From the answers it makes
// mounts for new drives (each decides once whether to mount), relabels renamed ones (their mount
// stays where it is; their sidebar row and served name follow), sets each mount's reachability,
// disk state and refusal note, counts the saves the team does not have yet, says which drives'
// change journals moved, hands this device's drive keys down again when a drive newly waits,
// feeds the notifiers, offers each listed drive to the placement of new drives, and asks each
// drive's names to fix at most once a minute.
//
// Ownership and threads: the application delegate makes the one Drives, with the shared daemon
// client (none without a group container) and the process's Notifiers, and calls `refresh` once
// the start-up key hand-down was awaited, then every second while `shown` is set and every fifth
// second otherwise; the tray and the main window set `shown` and call `refresh` when they appear.
// Drives owns its DriveMounts and never removes one. Everything is used on the GUI thread; the
// poll's requests and the file read run on the mounting pool, and only their answers come back. At
// most one poll runs: a refresh while one runs is dropped, not queued, and `asking` clears as the
// answers begin to be applied.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/spine/daemon/drive_records.h"
#include "app/spine/mounting/drive_list_rules.h"
#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/notifiers.h"
#include "app/spine/names/name_notice.h"

namespace pelk::mounting {

// What one poll gathers, in the order it asked.
struct DrivesPoll {
  Result<app::Bytes, app::DaemonError> drives = Err(app::DaemonError{});
  Result<app::Bytes, app::DaemonError> reach = Err(app::DaemonError{});
  Result<app::Bytes, app::DaemonError> refusals = Err(app::DaemonError{});
  // Per drive id: the answer of the drive's own socket; none when it could not be asked.
  std::map<std::string, std::optional<Result<app::Bytes, app::DaemonError>>> refusedPublications;
  // The drives waiting on this device's key; none when the request failed or did not read.
  std::optional<std::set<std::string>> waiting;
  app::NameRefusalLines names;
};

// The poll's requests and the file read, blocking, on the caller's thread. The drives asked for
// refused publications are those the drive list answered, then `known` ones it did not list; their
// sockets lie in `group` (none without a container: nothing is asked).
DrivesPoll askDrives(const app::DaemonRequesting& client, const std::vector<std::string>& known, const ClientOn& clientOn,
                     const std::optional<std::string>& group, const std::string& name_refusals);

struct DrivesServices {
  explicit DrivesServices(DriveServices d) : drive(std::move(d)) {}
  // The shared client on "pelkos.sock"; none without an application-group container.
  const app::DaemonRequesting* client = nullptr;
  // The group container, where each drive's own socket lies; none without one.
  std::optional<std::string> group;
  // Every new DriveMount's services (its places are the drive list's too).
  DriveServices drive;
  Notifiers* notifiers = nullptr;
  // Starts the hand-down of this device's drive keys with a budget of 0; not awaited.
  std::function<void()> handDown;
  // Called on each answer of the drive list for every drive it lists, with the drive's id, its name
  // in the list and its own socket (none without a group container), so that a drive new to this
  // device can be placed on the default disk. It must return at once. The program sets it; none:
  // no drive is placed.
  std::function<void(const std::string& id, const std::string& name, const std::optional<std::string>& socket)>
      placeNewDrive;

  // This machine's: the shared client and its container and the live drive services. The hand-down
  // is the account layer's, so the program sets it over that client.
  static DrivesServices live(const desktop::AppPlaces& places, desktop::Defaults& defaults, Notifiers& notifiers);
};

class Drives : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the drive list is the application's own")
  Q_PROPERTY(QList<QObject*> mounts READ mountObjects NOTIFY mountsChanged)
  Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)
  Q_PROPERTY(bool backendAnswered READ backendAnswered NOTIFY backendAnsweredChanged)
  Q_PROPERTY(bool sessionEnded READ sessionEnded NOTIFY sessionEndedChanged)
  Q_PROPERTY(int closedAfterHandover READ closedAfterHandoverCount NOTIFY closedAfterHandoverChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  Q_PROPERTY(QString windowRequest READ windowRequestText NOTIFY windowRequestChanged)

 public:
  // Names to fix are asked of a drive at most this often.
  static constexpr int64_t kNamesToFixEveryNanos = 60'000'000'000;

  explicit Drives(DrivesServices services, QObject* parent = nullptr);

  // Starts one poll unless one runs; without a client, "Not connected" and an error line.
  Q_INVOKABLE void refresh();
  // Every drive's mount state again, from one reading of the suite's mounts: a window appearing
  // asks this, and reading the mount table once per drive made its opening grow with the drives.
  void refreshMountStates();

  const std::vector<DriveMount*>& mounts() const { return mounts_; }
  const std::string& note() const { return note_; }
  bool backendAnswered() const { return backend_answered_; }
  bool sessionEnded() const { return session_ended_; }
  int64_t closedAfterHandover() const { return closed_after_handover_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);
  bool asking() const { return asking_; }
  // A request to open the main window on a drive; the drive list only declares it.
  const std::optional<std::string>& windowRequest() const { return window_request_; }
  // Asks the main window to open on this drive.
  void requestWindow(std::string drive_id);
  // The window took the request: none is left.
  void clearWindowRequest();
  const std::map<std::string, app::DriveInfo::Journal>& journals() const { return journals_; }
  const KeyHandover& keys() const { return keys_; }
  // This device's saves the team does not have yet, as the last reachability answer counted them;
  // nothing waits when the answer failed or the daemon does not count them.
  const app::WaitingSaves& waiting() const { return waiting_; }

  // Called, with no arguments, each time `sessionEnded` changes value.
  std::function<void()> onSessionEndedChange;

 signals:
  void mountsChanged();
  void noteChanged();
  void backendAnsweredChanged();
  void sessionEndedChanged();
  void closedAfterHandoverChanged();
  void shownChanged();
  void windowRequestChanged();
  void waitingChanged();
  // The drive's change journal moved since the last poll: something in it changed (a save, a
  // rename, a delete), here or on another device. Said once per drive per poll, just before polled.
  void journalMoved(const QString& driveID);
  // A poll's answers have been applied.
  void polled();

 private:
  QList<QObject*> mountObjects() const;
  QString noteText() const { return QString::fromStdString(note_); }
  int closedAfterHandoverCount() const { return static_cast<int>(closed_after_handover_); }
  QString windowRequestText() const { return QString::fromStdString(window_request_.value_or("")); }

  void apply(DrivesPoll poll);
  void handDownIfNewlyWaiting(const std::optional<std::set<std::string>>& waiting);
  // Answers the listed drives whose change journal moved since the last list.
  std::vector<std::string> merge(const Result<app::Bytes, app::DaemonError>& answer);
  void applyReach(const Result<app::Bytes, app::DaemonError>& answer);
  void applyRefusedPublications(const DrivesPoll& poll);
  void askNamesToFixIfDue(DriveMount& mount);
  void setNote(std::string note);
  void setSessionEnded(bool ended);
  void setClosedAfterHandover(int64_t count);

  DrivesServices services_;
  desktop::AppLogger log_;
  std::vector<DriveMount*> mounts_;  // children of this object
  std::optional<std::string> window_request_;
  bool backend_answered_ = false;
  bool session_ended_ = false;
  int64_t closed_after_handover_ = 0;
  std::string note_ = "Connecting\u2026";
  std::map<std::string, app::DriveInfo::Journal> journals_;
  KeyHandover keys_;
  app::WaitingSaves waiting_;
  bool shown_ = false;
  bool asking_ = false;
};

}  // namespace pelk::mounting

// DriveMount: the application's object for one drive: what the drive list knows of it (its name,
// reachability, rebuilt note, refusal note, disk state, names to fix) and its SmbMount. The drive
// list makes one per drive id it has not seen and asks it once to start: starting decides from the
// person's mount-on-demand settings and the boot whether the drive mounts at once, runs that first
// mount with a 20-second budget, and hands over to the mount's watch, which runs for the rest of
// the process.
//
// Ownership and threads: the drive list (drives.h) owns every DriveMount (as QObject parent) and
// never removes one; each DriveMount owns its SmbMount. Everything here is used on the GUI thread.
// The names-to-fix question runs on the mounting pool and hands only its reply back. Nothing
// cancels a drive's watch but the end of the DriveMount (the watch of a drive that left the
// daemon's list keeps running, as the eject and the tray expect of a mount they still show).
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/spine/daemon/drive_records.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/names/names_to_fix.h"
#include "platform/desktop/defaults.h"

namespace pelk::mounting {

using ClientOn = std::function<std::shared_ptr<const app::DaemonRequesting>(const std::string& socket_path)>;
// A new DaemonClient on the socket asked, with 30-second limits.
ClientOn daemonClients();

struct DriveServices {
  explicit DriveServices(MountServices m) : mount(std::move(m)) {}
  MountServices mount;
  // The person's defaults, where mounting on demand is kept.
  desktop::Defaults* defaults = nullptr;
  // Whether this is the application's first start since the machine booted.
  std::function<bool()> firstLaunchSinceBoot;
  // A client on one of the daemon's sockets (30 s limits); none when it cannot be made.
  ClientOn clientOn;

  // This machine's: the live mount services, the process's boot check over `defaults`, and
  // daemonClients.
  static DriveServices live(const desktop::AppPlaces& places, desktop::Defaults& defaults);
};

class DriveMount : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a drive is made by the drive list")
  Q_PROPERTY(QString id READ idText CONSTANT)
  Q_PROPERTY(QString name READ nameText NOTIFY nameChanged)
  Q_PROPERTY(QString rebuilt READ rebuiltText NOTIFY rebuiltChanged)
  Q_PROPERTY(QString refusalNote READ refusalNoteText NOTIFY refusalNoteChanged)
  Q_PROPERTY(QString renameNote READ renameNoteText NOTIFY renameNoteChanged)
  Q_PROPERTY(pelk::mounting::SmbMount* smb READ smbObject CONSTANT)

 public:
  // The first mount's budget and step.
  static constexpr int64_t kFirstMountMs = 20000;
  static constexpr int64_t kFirstMountStepMs = 500;

  // From one record of the daemon's drive list; nothing is mounted or asked yet.
  DriveMount(const app::DriveInfo& info, DriveServices services, QObject* parent = nullptr);
  ~DriveMount() override;

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::optional<app::Reach>& reach() const { return reach_; }
  void setReach(std::optional<app::Reach> reach);
  const std::string& rebuilt() const { return rebuilt_; }
  void setRebuilt(std::string rebuilt);
  const std::optional<std::string>& refusalNote() const { return refusal_note_; }
  void setRefusalNote(std::optional<std::string> note);
  const std::optional<app::DriveInfo::Disk>& disk() const { return disk_; }
  void setDisk(std::optional<app::DriveInfo::Disk> disk);
  const std::optional<app::NamesToFix>& namesToFix() const { return names_to_fix_; }
  const std::optional<std::string>& renameNote() const { return rename_note_; }
  void setRenameNote(std::optional<std::string> note);
  // When the names to fix were last asked, on the mounts' clock; none before the first time.
  const std::optional<int64_t>& namesAskedNanos() const { return names_asked_; }
  void setNamesAskedNanos(int64_t at) { names_asked_ = at; }
  SmbMount& smb() { return *smb_; }
  const SmbMount& smb() const { return *smb_; }
  // "drive-" + the last eight characters of the id (all of a shorter one) + ".sock".
  const std::string& socketName() const { return socket_name_; }
  bool started() const { return started_; }

  // Once per DriveMount: takes the one-shot mount-now key, decides from the moments and the boot,
  // and starts (in a new GUI-thread task) the first mount when wanted, then the watch.
  void startIfNeeded();
  // Asks the drive's own socket for its names to fix and keeps the answer (none when the daemon
  // lacks the capability or the request or its reply fails); a total of 0 clears renameNote.
  // `done` runs once the answer is kept.
  void refreshNamesToFix(const std::string& socket_path, std::function<void()> done = {});

 signals:
  void nameChanged();
  void reachChanged();
  void rebuiltChanged();
  void refusalNoteChanged();
  void diskChanged();
  void namesToFixChanged();
  void renameNoteChanged();

 private:
  QString idText() const { return QString::fromStdString(id_); }
  QString nameText() const { return QString::fromStdString(name_); }
  QString rebuiltText() const { return QString::fromStdString(rebuilt_); }
  QString refusalNoteText() const { return QString::fromStdString(refusal_note_.value_or("")); }
  QString renameNoteText() const { return QString::fromStdString(rename_note_.value_or("")); }
  SmbMount* smbObject() { return smb_; }
  void start(bool mount_now);

  const std::string id_;
  std::string name_;
  std::optional<app::Reach> reach_;
  std::string rebuilt_;
  std::optional<std::string> refusal_note_;
  std::optional<app::DriveInfo::Disk> disk_;
  std::optional<app::NamesToFix> names_to_fix_;
  std::optional<std::string> rename_note_;
  std::optional<int64_t> names_asked_;
  DriveServices services_;
  SmbMount* smb_;  // a child of this object
  const std::string socket_name_;
  bool started_ = false;
  CancelToken watch_ = newCancelToken();
  desktop::AppLogger log_;
};

}  // namespace pelk::mounting

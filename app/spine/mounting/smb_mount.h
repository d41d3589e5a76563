// SmbMount: one drive's mount of its SMB share at "/Volumes/pelk/<drive id>", as the tray and the
// drive pages see it. `mount` finds the share's password and name, makes the mount point (the one
// administrator step), picks the loopback form no other SMB mount holds, mounts through the
// Mounter, waits for the share to be listed, and records what it mounted: the soft-mount record,
// the served name and the sidebar row. `refreshState` re-reads whether the share is mounted and
// brings the status, the failure memo, the liveness and the sidebar row into line.
// The drive list (which owns one per drive), liveness and remounting, and ejecting build on it.
//
// Blocking work (the administrator step, the mount tool, the listing wait, the icon wait, the
// daemon's labels) runs on Qt's thread pool; its results come back to the GUI thread, where every
// property lives. Everything a mount touches from outside is in MountServices, which tests replace.
//
// Thread-safety: GUI thread only.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/mount_rules.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mount_point.h"
#include "platform/desktop/mounter.h"

namespace pelk::mounting {

struct MountServices {
  explicit MountServices(desktop::AppPlaces p) : places(std::move(p)) {}
  desktop::AppPlaces places;
  const desktop::Mounter* mounter = nullptr;
  desktop::AdministratorRunner administrator;
  uid_t uid = 0;
  // The suite's mounted paths (liveSuiteMountPaths) and every mounted SMB share.
  std::function<std::vector<std::string>()> suitePaths;
  std::function<std::vector<desktop::MountedShare>()> shares;
  // The daemon client the sidebar asks for drive labels; may answer null.
  std::function<const app::DaemonRequesting*()> daemon;
  std::function<bool(const std::string& mount_path)> waitForIcon;
  // The wait for a mount that exited 0 to be listed: a look every 20 ms for 2 s.
  std::function<void(int ms)> sleep_ms;
  std::function<int64_t()> now_ms;

  // This machine: its places, the Mounter of its route, pkexec, the shared daemon client.
  static MountServices live(const desktop::AppPlaces& places);
};

class SmbMount : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a drive's mount is made by the drive list")
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(QString share READ shareText NOTIFY shareChanged)
  Q_PROPERTY(QString driveID READ driveIDText CONSTANT)
  Q_PROPERTY(QString status READ statusValue NOTIFY statusChanged)
  Q_PROPERTY(QString mountPath READ mountPathText NOTIFY mountPathChanged)
  Q_PROPERTY(bool mounted READ mounted NOTIFY mountPathChanged)
  Q_PROPERTY(QString liveness READ liveness NOTIFY livenessChanged)
  Q_PROPERTY(bool notAnswering READ notAnswering NOTIFY livenessChanged)
  Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
  Q_PROPERTY(QString colourNote READ colourNoteText NOTIFY colourNoteChanged)
  Q_PROPERTY(QString statusLine READ statusLineText NOTIFY statusLineChanged)
  Q_PROPERTY(int statusLight READ statusLight NOTIFY statusLineChanged)

 public:
  SmbMount(std::string drive_id, std::string label, MountServices services, QObject* parent = nullptr);

  // Mounts the share; `done` gets the result code on the GUI thread (0: mounted, also when it
  // already was; 2 not ready yet or no such share; 5 exited 0 but not listed; 13 no mount point;
  // 16 no free loopback form; 60 hung or timed out; 61 could not connect; -1 no terminal; else the
  // tool's exit status). `retrying` only changes the not-ready sentence ("Connecting…").
  void mount(bool retrying, std::function<void(int32_t)> done);
  // The Mount button: mount(false), then mountEnded(code).
  Q_INVOKABLE void mountNow();
  Q_INVOKABLE void refreshState();
  StatusLine statusText() const { return mounting::statusText(working_, mount_path_.has_value(), status_); }
  void cancelColourChange();

  // The sidebar row for a mounted path (the drive list calls it for a renamed drive too): asks the
  // daemon's labels off the GUI thread, then rewrites the rows; `done` runs after, on this thread.
  static void ensureLocationsRow(QObject* context, const MountServices& services, const std::string& mount_path,
                                 const std::string& name, std::function<void()> done);

  bool working() const { return working_; }
  const std::string& share() const { return share_; }
  void setShare(std::string label);
  const std::string& driveID() const { return drive_id_; }
  const std::string& status() const { return status_; }
  void setStatus(std::string status);
  const std::optional<std::string>& mountPath() const { return mount_path_; }
  bool mounted() const { return mount_path_.has_value(); }
  QString liveness() const { return QString::fromStdString(liveness_); }
  bool notAnswering() const { return not_answering_; }
  const MountFailureMemo& failure() const { return failure_; }
  void setFailure(MountFailureMemo memo);
  const std::optional<std::string>& softRecordFailure() const { return soft_record_failure_; }
  const std::optional<std::string>& rowEnsured() const { return row_ensured_; }
  const std::string& colourNote() const { return colour_note_; }
  void setColourNote(std::string note);
  bool colourEndsOnMount() const { return colour_ends_on_mount_; }
  void setColourEndsOnMount(bool on) { colour_ends_on_mount_ = on; }
  const MountServices& services() const { return services_; }

 signals:
  void workingChanged();
  void shareChanged();
  void statusChanged();
  void mountPathChanged();
  void livenessChanged();
  void failureChanged();
  void colourNoteChanged();
  void statusLineChanged();
  void mountEnded(int code);

 private:
  QString shareText() const { return QString::fromStdString(share_); }
  QString driveIDText() const { return QString::fromStdString(drive_id_); }
  QString statusValue() const { return QString::fromStdString(status_); }
  QString mountPathText() const { return QString::fromStdString(mount_path_.value_or("")); }
  QString failureText() const { return QString::fromStdString(failure_.failure.value_or("")); }
  QString colourNoteText() const { return QString::fromStdString(colour_note_); }
  QString statusLineText() const { return QString::fromStdString(statusText().text); }
  int statusLight() const { return statusText().light; }
  void setWorking(bool on);
  std::string expectedPath() const;
  // Steps after the mount point is ready.
  void mountAt(const desktop::MountPointPlan& plan, std::string password, std::string share_name,
               std::function<void(int32_t)> done);
  void finishMounted(std::function<void(int32_t)> done);

  MountServices services_;
  desktop::AppLogger log_;
  bool working_ = false;
  std::string share_;
  std::string drive_id_;
  std::string status_ = "Not mounted";
  std::optional<std::string> mount_path_;
  std::string liveness_ = "Not mounted";
  bool not_answering_ = false;
  std::optional<std::string> row_ensured_;
  MountFailureMemo failure_;
  std::string colour_note_;
  bool colour_ends_on_mount_ = false;
  std::optional<std::string> soft_record_failure_;
};

}  // namespace pelk::mounting

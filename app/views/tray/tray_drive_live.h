// TrayDriveLive: one drive's row in the tray's Drives tab, live. It follows the drive's DriveMount
// and SmbMount and publishes what the row shows (`drive`: name, colour picture, ghost, state and
// status line) and carries out the row's five actions: open the drive in the main window, open
// its folder in the file manager, open its settings, mount it, and eject it carefully.
//
// Ejecting asks first what is going on: a save still running posts a question with "Eject anyway"
// and "Wait" (the default); files open, or no way to tell, post "Eject <name>?"; nothing open
// ejects at once as a tier-0 action. Every answer is checked again where it is spent. Wait watches
// the daemon's activity on the drive's socket until the save ends (then ejects) or two minutes
// pass, or the daemon stops answering (then it says so in the mount's status, and the row shows
// the refusal).
//
// Ownership and threads: the tray's Drives tab makes one per DriveMount and keeps it while the
// mount lives; the mount, the Safeguards, the drive list and the navigator outlive it (AppState
// owns them). Everything here runs on the GUI thread; the saving question and the Wait loop block
// on the mounting pool (background.h) and hand only their results back, which are dropped when
// the row has gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/eject/eject_quiet.h"
#include "app/spine/mounting/eject/still_saving.h"
#include "app/spine/tokens/safeguards.h"
#include "app/models/drive_opening.h"
#include "app/services/settings/model/settings_navigator.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/file_manager.h"

namespace pelk::app::views {

// What a live row reaches outside the mount. Each blocking member runs on the mounting pool.
struct TrayDriveServices {
  // The drive's socket in the group container; none without a container.
  std::function<std::optional<std::string>(const std::string& drive_id)> socketPath;
  // The save in progress on the drive now (title and detail), or none (blocking).
  std::function<std::optional<mounting::SavingNotice>(const std::string& socket, const std::string& mount_path,
                                                      const std::string& share)>
      savingQuestion;
  // Waits until the drive's saves end, at most two minutes (blocking).
  std::function<mounting::EjectQuiet::Waited(const std::string& socket)> waitForSave;
  // Opens a folder in the file manager (GUI thread).
  std::function<void(const std::string& path)> openFolder;
  // The pictures: the drive colour's (none for an unknown colour), and the two ghosts.
  std::function<QString(const std::string& drive_id)> image;
  QString ghostDark = QStringLiteral("qrc:/pelk-tray/DriveUnmountedDark.svg");
  QString ghostLight = QStringLiteral("qrc:/pelk-tray/DriveUnmountedLight.svg");

  // This machine's: the drive socket of `places`, stillSavingNotice, waitUntilSaved over op 62
  // (0.25 s a request), the file manager hand-off and the stored drive colour.
  static TrayDriveServices live(const desktop::AppPlaces& places, const desktop::Defaults* defaults);
};

class TrayDriveLive : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the Drives tab makes a row per drive")
  Q_PROPERTY(QVariantMap drive READ drive NOTIFY driveChanged)
  Q_PROPERTY(QString workspace READ workspaceText WRITE setWorkspaceText NOTIFY driveChanged)

 public:
  TrayDriveLive(mounting::DriveMount* mount, spine::Safeguards* safeguards, mounting::Drives* drives,
                SettingsNavigator* navigator, TrayDriveServices services, QObject* parent = nullptr);

  // {id, name, image, ghostDark, ghostLight, state, line, failed, workspace}, as TrayDriveRow
  // takes it; `failed`: not mounted, and the line is the last mount's failure.
  QVariantMap drive() const;
  std::string state() const;
  bool failedToMount() const;

  // Opens the main window; the Drives tab sets it.
  std::function<void()> openWindow;
  // The safeguard kind an eject asks at: Eject.
  spine::Safeguard::Kind door = spine::Safeguard::Kind::Eject;

  Q_INVOKABLE void open();
  Q_INVOKABLE void openInFinder();
  Q_INVOKABLE void settings();
  Q_INVOKABLE void mount();
  // `done` runs once the press has posted its question or finished its eject (tests wait on it).
  Q_INVOKABLE void eject() { ejectThen({}); }
  void ejectThen(std::function<void()> done);

 signals:
  void driveChanged();

 private:
  QString workspaceText() const { return QString::fromStdString(workspace_); }
  void setWorkspaceText(const QString& text);
  void afterSavingQuestion(std::optional<mounting::SavingNotice> saving, std::string name, std::function<void()> done);
  void afterCheck(spine::EjectProbe probe, std::string name, std::function<void()> done);
  void guardedEject(spine::Safeguard::Action action, bool idle_check, const spine::SafeguardAnswer& answer,
                    std::function<void()> done = {});
  void wait(spine::Safeguard::Action action, const spine::SafeguardAnswer& answer);

  QPointer<mounting::DriveMount> mount_;
  QPointer<mounting::SmbMount> smb_;
  QPointer<spine::Safeguards> safeguards_;
  QPointer<mounting::Drives> drives_;
  SettingsNavigator* navigator_;
  TrayDriveServices services_;
  std::string workspace_;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views

// MainWindowView: the main window's root. It is handed the application's models, owns the
// window's browser (MainBrowser), its drives' trash pages (DriveTrashes), the shell's inputs
// (MainWindowShell with its navigation state and actions) and the previews the shell's posters
// read, and keeps what the window holds besides: the first-run gate, the new-drive overlay, the
// tour, the open sheet, the cinema's player and the 5-second beat.
//
// What it does is the rules of model/root_rules.h applied to its models: while the account is not
// signed in, or a first run is under way, the window shows the first run (until the first run's
// own view exists, a stand-in whose sign-in key signs in and that finishes once signed in).
// Otherwise the shell, kept on a drive that exists (the one shown, the remembered
// "mainWindow.drive", the first mounted, the first), with the drive rows made again and the
// listing refreshed quietly on every beat. Requests from the rest of the application are taken
// once and cleared: the tray's drive (Drives.windowRequest), a place (SettingsNavigator.asked),
// the file manager's versions question (SettingsNavigator.versionsAsked, kept until there are
// drives), the account place (AccountModel.showAccount, and while an account is on its way).
//
// Of the window's actions it carries out opening a drive, a folder and a crumb, picking a view,
// trying a listing again and showing a place; the others are logged and do nothing yet. The
// search palette, the update check and the tour's cards are not part of this window yet: search
// and the update check do nothing, and no tour card is drawn.
//
// Ownership and threads: the program's entry makes the one view; the models it is handed are the
// application's and outlive it. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/main-window/beat_clock.h"
#include "app/views/main-window/drive_trashes.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/model/root_rules.h"
#include "app/views/main-window/preview_service.h"
#include "app/views/main-window/shell/main_window_shell.h"
#include "app/views/main-window/shell/main_window_state.h"
#include "app/views/main-window/window_alerts.h"
#include "app/views/main-window/window_actions.h"
#include "app/views/settings/model/settings_navigator.h"

class QMediaPlayer;

namespace pelk::mounting {
class Drives;
class DriveMount;
}  // namespace pelk::mounting
namespace pelk::app::account {
class AccountModel;
}
namespace pelk::app::models {
class Transfers;
class TrashModel;
class FinderExtensionModel;
}  // namespace pelk::app::models
namespace pelk::spine {
class Safeguards;
}
namespace pelk::desktop {
class FileManager;
}

namespace pelk::app::views {

class CacheModel;
class DevicesModel;

// The application's models the window reads; each may be missing (null or empty), and the window
// then goes without what it gives.
struct MainWindowModels {
  mounting::Drives* drives = nullptr;
  account::AccountModel* account = nullptr;
  models::Transfers* transfers = nullptr;
  models::TrashModel* trash = nullptr;
  SettingsNavigator* navigator = nullptr;
  spine::Safeguards* safeguards = nullptr;
  CacheModel* cache = nullptr;
  models::FinderExtensionModel* finder = nullptr;
  DevicesModel* devices = nullptr;
  // Shows and opens what the window hands the file manager; none: nothing is shown.
  std::shared_ptr<const desktop::FileManager> files;
  // "mainWindow.drive" and "firstRun.storageAsked"; must outlive the view.
  desktop::Defaults* defaults = nullptr;
  // The application-group container the drives' sockets are in; none without one.
  std::optional<std::string> container;
  // The transfers' rows as the shell's views take them.
  std::function<QVariantList()> transferRows;
  // Brought up to date when the window comes on screen.
  std::function<void()> refreshDevices;
  std::function<void()> refreshFinder;
};

struct MainWindowPieces {
  BrowserPieces browser;
  DriveTrashPieces trashes = DriveTrashPieces::live();
  std::unique_ptr<BeatClock> beat = BeatClock::live();
};

class MainWindowView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one main window view")
  Q_PROPERTY(pelk::app::views::MainWindowShell* shell READ shell CONSTANT)
  Q_PROPERTY(pelk::app::views::PreviewService* previews READ previews CONSTANT)
  Q_PROPERTY(bool showsFirstRun READ showsFirstRun NOTIFY rootChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY rootChanged)
  Q_PROPERTY(bool creating READ creating NOTIFY rootChanged)
  // The tour card shown, -1 for none.
  Q_PROPERTY(int tour READ tourIndex NOTIFY rootChanged)
  // The open sheet: "" for none, "versions".
  Q_PROPERTY(QString sheet READ sheetName NOTIFY rootChanged)
  // The versions sheet's file: { drive, driveID, path, isFolder }.
  Q_PROPERTY(QVariantMap versionsSubject READ versionsSubject NOTIFY rootChanged)
  Q_PROPERTY(QObject* player READ playerObject NOTIFY playerChanged)
  Q_PROPERTY(int beat READ beat NOTIFY beatChanged)
  // The alert column and the safeguard card.
  Q_PROPERTY(pelk::app::views::WindowAlerts* alerts READ alerts CONSTANT)

 public:
  MainWindowView(MainWindowModels models, MainWindowPieces pieces, QObject* parent = nullptr);
  ~MainWindowView() override;

  MainWindowShell* shell() const { return shell_; }
  MainWindowState* state() const { return state_; }
  PreviewService* previews() const { return previews_; }
  WindowAlerts* alerts() const { return alerts_; }
  MainBrowser& browser() { return *browser_; }
  DriveTrashes& trashes() { return *trashes_; }

  bool showsFirstRun() const;
  bool signedIn() const { return phase() == AccountPhase::signedIn; }
  bool creating() const { return root_.creating; }
  int tourIndex() const { return root_.tour.value_or(-1); }
  QString sheetName() const { return versions_ ? QStringLiteral("versions") : QString(); }
  QVariantMap versionsSubject() const;
  QObject* playerObject() const;
  int beat() const { return beat_; }
  const std::string& playerKey() const { return player_key_; }
  // One per drive of the list, in its order, made afresh.
  MWDrive rowOf(const mounting::DriveMount& mount) const;
  std::vector<MWDrive> driveRows() const;

  // The window came on screen, and left it.
  Q_INVOKABLE void appeared();
  Q_INVOKABLE void disappeared();
  // The first run's stand-in: its sign-in key.
  Q_INVOKABLE void firstRunSignIn();
  // "done", "tour" or "makeDrive".
  Q_INVOKABLE void finishFirstRun(const QString& exit);
  Q_INVOKABLE void closeSheet();
  Q_INVOKABLE void closeCreating();

  void show(const WindowAsk& ask);
  void chooseDrive();
  void takeWindowRequest();
  void takeSettingsAsk();
  void takeVersionsAsk();
  void routeToAccount();
  void beatTick();

 signals:
  void rootChanged();
  void playerChanged();
  void beatChanged();

 private:
  AccountPhase phase() const;
  std::vector<RootDrive> rootDrives() const;
  std::optional<std::string> socketPath(const mounting::DriveMount& mount) const;
  void openDrive(size_t index);
  void apply(const RootState& state);
  RootState rootState() const;
  void accountChanged();
  void armFirstRun();
  void drivesChanged();
  void refreshShell();
  void updatePlayerKey();
  void loadPlayer();
  MWActions makeActions();
  void notBuiltYet(const char* action) const;

  MainWindowModels models_;
  std::unique_ptr<MainBrowser> browser_;
  std::unique_ptr<DriveTrashes> trashes_;
  std::unique_ptr<BeatClock> clock_;
  QPointer<MainWindowShell> shell_;
  QPointer<MainWindowState> state_;
  QPointer<WindowActions> actions_;
  QPointer<PreviewService> previews_;
  QPointer<WindowAlerts> alerts_;
  desktop::AppLogger log_;

  RootState root_;
  struct VersionsSheet {
    std::string drive, driveID, path;
  };
  std::optional<VersionsSheet> versions_;
  std::unique_ptr<QMediaPlayer> player_;
  std::string player_key_;
  std::vector<std::string> drive_ids_;
  std::optional<bool> was_on_its_way_;
  int show_account_ = 0;
  int beat_ = 0;
  bool on_screen_ = false;
};

}  // namespace pelk::app::views

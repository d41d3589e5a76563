// MainWindowView: the main window's root. It is handed the application's models, owns the
// window's browser (MainBrowser), its drives' trash pages (DriveTrashes), the shell's inputs
// (MainWindowShell with its navigation state and actions) and the previews the shell's posters
// read, and keeps what the window holds besides: the first-run gate, the new-drive overlay, the
// tour, the sheets (WindowSheets), the cinema's player and the 5-second beat.
//
// What it does is the rules of model/root_rules.h applied to its models: while the account is not
// signed in, or a first run is under way, the window shows the first run over its controller
// (FirstRunLive), which stays after a sign-in until one of its keys ends it through
// finishFirstRun. Otherwise the shell, kept on a drive that exists (the one shown, the remembered
// "mainWindow.drive", the first mounted, the first), with the drive rows made again and the
// listing refreshed quietly on every beat. Requests from the rest of the application are taken
// once and cleared: the tray's drive (Drives.windowRequest), a place (SettingsNavigator.asked),
// the file manager's versions question (SettingsNavigator.versionsAsked, kept until there are
// drives), the account place (AccountModel.showAccount, and while an account is on its way).
//
// It carries out the window's actions (MWActions): opening drives, folders and crumbs, picking a
// view, keeping files offline or online only, copying files in, showing and opening items in the
// file manager, the transfer rows' buttons, the sheets, mounting and ejecting. Whatever needs the
// drive's share mounts it first, without a question ("mount: tier 0, no prompt"), and goes on once
// it is there, or puts the sentence of why it is not into the page's note. Search opens the
// palette the program hands it; the tour's card moves and closes through tourNext, tourBack and
// closeTour. The update check is not part of this window yet and does nothing.
//
// Ownership and threads: the program's entry makes the one view; the models it is handed are the
// application's and outlive it. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/fresh_sign_in.h"
#include "app/views/main-window/beat_clock.h"
#include "app/views/main-window/drive_trashes.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/model/root_rules.h"
#include "app/views/main-window/preview_service.h"
#include "app/views/main-window/shell/main_window_shell.h"
#include "app/views/main-window/shell/main_window_state.h"
#include "app/views/main-window/window_alerts.h"
#include "app/views/main-window/window_actions.h"
#include "app/views/main-window/window_places.h"
#include "app/views/tray/tray_drive_live.h"
#include "app/views/main-window/window_sheets.h"
#include "app/services/settings/model/settings_navigator.h"
#include "app/views/settings/places/places_live.h"

class QMediaPlayer;

namespace pelk::mounting {
class Drives;
class DriveMount;
}  // namespace pelk::mounting
namespace pelk::app::views::firstrun {
class FirstRunLive;
}
namespace pelk::app::account {
class AccountModel;
}
namespace pelk::app::models {
class Transfers;
class TrashModel;
class FinderExtensionModel;
}  // namespace pelk::app::models
namespace pelk::spine {
class DaemonAgent;
class Safeguards;
}
namespace pelk::desktop {
class FileManager;
}

namespace pelk::app::views {

class CacheModel;
class DevicesModel;
class DiagnosticsModel;
class PaletteController;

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
  // The login agents, whose status the alerts say while one is down.
  spine::DaemonAgent* agent = nullptr;
  // The update check and its offer, the palette, and the support section's diagnostics, which the
  // settings places draw.
  updates::UpdateController* updates = nullptr;
  updates::UpdateOfferModel* offer = nullptr;
  PaletteController* palette = nullptr;
  DiagnosticsModel* diagnostics = nullptr;
  // What the places' live settings service is made of (the program's: LiveSettingsPieces::live);
  // none: a service that refreshes nothing.
  std::function<LiveSettingsPieces()> settingsPieces;
  // Shows and opens what the window hands the file manager; none: nothing is shown.
  std::shared_ptr<const desktop::FileManager> files;
  // Asks for a stopped transfer again, never waiting for it (GUI thread).
  std::function<void(const models::Transfer&)> retryTransfer;
  // What the eject of a drive reaches outside the mount (the tray's drive rows' services).
  std::function<TrayDriveServices()> driveServices;
  // "mainWindow.drive" and "firstRun.storageAsked"; must outlive the view.
  desktop::Defaults* defaults = nullptr;
  // The application-group container the drives' sockets are in; none without one.
  std::optional<std::string> container;
  // The transfers' rows as the shell's views take them.
  std::function<QVariantList()> transferRows;
  // Brought up to date when the window comes on screen.
  std::function<void()> refreshDevices;
  // Shows the search palette; none: the search key does nothing.
  std::function<void()> search;
  std::function<void()> refreshFinder;
  // The application's fresh sign-in, whose question the window floats over everything; it is
  // handed `account` for the browser sign-in. None: no question shows.
  account::FreshSignIn* freshSignIn = nullptr;
  // Puts the question of taking the agents over to this copy; none: the window offers no take-over.
  std::function<void()> takeOver;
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
  // What the panel of the current place shows.
  Q_PROPERTY(pelk::app::views::WindowPlaces* places READ places CONSTANT)
  Q_PROPERTY(bool showsFirstRun READ showsFirstRun NOTIFY rootChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY rootChanged)
  Q_PROPERTY(bool creating READ creating NOTIFY rootChanged)
  // The tour card shown, -1 for none.
  Q_PROPERTY(int tour READ tourIndex NOTIFY rootChanged)
  // The sheet over the window and what it is given.
  Q_PROPERTY(pelk::app::views::WindowSheets* sheets READ sheets CONSTANT)
  Q_PROPERTY(QObject* player READ playerObject NOTIFY playerChanged)
  Q_PROPERTY(int beat READ beat NOTIFY beatChanged)
  // The open panel's message while the person chooses what to copy in ("" otherwise).
  Q_PROPERTY(QString chooseCopyTitle READ chooseCopyTitle NOTIFY chooseCopyTitleChanged)
  // The alert column and the safeguard card.
  Q_PROPERTY(pelk::app::views::WindowAlerts* alerts READ alerts CONSTANT)
  // The fresh sign-in whose question floats over the window (null without one).
  Q_PROPERTY(pelk::app::account::FreshSignIn* freshSignIn READ freshSignIn CONSTANT)
  // The first run's controller (a FirstRunLive), which the first-run slot shows while the gate says so.
  Q_PROPERTY(QObject* firstRun READ firstRunObject CONSTANT)
  // The new-drive sheet's controller (a CreateDriveLive), made afresh each time `creating` comes on
  // and gone when it goes off; null otherwise.
  Q_PROPERTY(QObject* createDrive READ createDriveObject NOTIFY createDriveChanged)

 public:
  MainWindowView(MainWindowModels models, MainWindowPieces pieces, QObject* parent = nullptr);
  ~MainWindowView() override;

  MainWindowShell* shell() const { return shell_; }
  MainWindowState* state() const { return state_; }
  PreviewService* previews() const { return previews_; }
  WindowPlaces* places() const { return places_; }
  PlacesLive* placesLive() const { return places_live_; }
  WindowAlerts* alerts() const { return alerts_; }
  account::FreshSignIn* freshSignIn() const { return models_.freshSignIn; }
  MainBrowser& browser() { return *browser_; }
  DriveTrashes& trashes() { return *trashes_; }

  bool showsFirstRun() const;
  bool signedIn() const { return phase() == AccountPhase::signedIn; }
  bool creating() const { return root_.creating; }
  int tourIndex() const { return root_.tour.value_or(-1); }
  WindowSheets* sheets() const { return sheets_; }
  firstrun::FirstRunLive* firstRun() const;
  QObject* playerObject() const;
  int beat() const { return beat_; }
  const std::string& playerKey() const { return player_key_; }
  // One per drive of the list, in its order, made afresh.
  MWDrive rowOf(const mounting::DriveMount& mount) const;
  std::vector<MWDrive> driveRows() const;
  // The browser's page with what moves between listings laid over it: this device's transfers,
  // other devices' uploads, who has a file open elsewhere, and the drive's row as it is now.
  MWPage decoratedPage() const;

  // The window came on screen, and left it.
  Q_INVOKABLE void appeared();
  Q_INVOKABLE void disappeared();
  // The first run's stand-in: its sign-in key.
  Q_INVOKABLE void firstRunSignIn();
  // "done", "tour" or "makeDrive".
  Q_INVOKABLE void finishFirstRun(const QString& exit);
  // The tour card's Next, Back, and Skip (its Escape and backdrop too).
  Q_INVOKABLE void tourNext();
  Q_INVOKABLE void tourBack();
  Q_INVOKABLE void closeTour();
  Q_INVOKABLE void closeCreating();
  // The new-drive sheet made this drive: the sheet goes and the window browses the drive's page.
  Q_INVOKABLE void landCreated(const QString& driveID);
  // The open panel's answer: the chosen files, copied into the shown folder; nothing on cancel.
  Q_INVOKABLE void copyChosen(const QList<QUrl>& urls);
  Q_INVOKABLE void chooseCopyCancelled();
  QString chooseCopyTitle() const { return choose_copy_title_; }

  // The mount of the drive the browser shows (the first of that id in the drive list); none.
  mounting::DriveMount* currentMount() const;
  // Mounts the drive's share without a question, then hands `go` the mount path, or `failed` the
  // sentence of why it did not mount.
  void mountThen(mounting::DriveMount& mount, std::function<void(const std::string& path)> go,
                 std::function<void(const std::string& sentence)> failed);
  // The copy's second half, with the share mounted at `mountPath`.
  void beginCopy(const std::string& mountPath, const FilePaths& sources, const std::vector<std::string>& components,
                 const std::string& destinationName, const std::string& driveName);
  const MWActions& actions() const;

  void show(const WindowAsk& ask);
  void chooseDrive();
  void takeWindowRequest();
  void takeSettingsAsk();
  void takeVersionsAsk();
  void routeToAccount();
  void beatTick();

 signals:
  void rootChanged();
  void createDriveChanged();
  void playerChanged();
  void beatChanged();
  // The open panel is asked for, with `chooseCopyTitle` as its message: for files, or for a folder.
  void chooseCopyAsked();
  void chooseCopyFolderAsked();
  void chooseCopyTitleChanged();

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
  // Each mount's share is heard as it changes (working, mounted, its line, its failure), so the rows
  // and the page's unmounted bar follow a mount the moment it starts and ends, not on the next beat.
  void followMounts();
  void refreshShell();
  void updatePlayerKey();
  void loadPlayer();
  MWActions makeActions();
  MWPage decoratedPage(const std::vector<MWDrive>& rows) const;
  mounting::DriveMount* mountOf(const std::string& id) const;
  std::optional<size_t> indexOf(const std::string& id) const;
  // The page's note from an action's sentence, while the browser still shows `driveID`.
  std::function<void(const std::string&)> noteWhileShowing(std::string driveID);
  void revealOrOpen(const std::optional<MWItem>& item, bool open);
  void revealDrive(const std::string& id);
  void eject(const std::string& id);
  SheetInputs sheetInputs();

  MainWindowModels models_;
  std::unique_ptr<MainBrowser> browser_;
  std::unique_ptr<DriveTrashes> trashes_;
  std::unique_ptr<BeatClock> clock_;
  QPointer<MainWindowShell> shell_;
  QPointer<MainWindowState> state_;
  QPointer<WindowActions> actions_;
  QPointer<PreviewService> previews_;
  QPointer<PlacesLive> places_live_;
  QPointer<WindowPlaces> places_;
  QPointer<WindowSheets> sheets_;
  QPointer<WindowAlerts> alerts_;
  QPointer<firstrun::FirstRunLive> first_run_;
  QObject* firstRunObject() const;
  // Makes or drops the new-drive sheet's controller as `creating` comes and goes.
  void followCreating();
  QObject* createDriveObject() const;
  QPointer<QObject> create_drive_;
  desktop::AppLogger log_;

  RootState root_;
  std::unique_ptr<QMediaPlayer> player_;
  std::string player_key_;
  std::vector<std::string> drive_ids_;
  std::optional<bool> was_on_its_way_;
  int show_account_ = 0;
  int beat_ = 0;
  bool on_screen_ = false;
  QString choose_copy_title_;
  // The eject flows, one per drive ejected from here, kept while their mounts live.
  std::map<std::string, QPointer<TrayDriveLive>> ejects_;
};

}  // namespace pelk::app::views

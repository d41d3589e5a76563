// TrayContent: what the tray window (MenuContent.qml) shows and does, over the application's
// models. It owns no data of its own beyond the window's view state, the selected tab, the
// recent places last read, whether the Recovery Kit's key entry is open and its key model, and
// turns the models' state into the values the tray's views take:
//   - the header's account line (menu_rules.h), whether it offers sign-out, the search help;
//   - the alerts above the tabs, top to bottom: the update banner (none while nothing is on
//     offer), the ended sign-in, the first unreachable drive's line, the disk-room banner, the
//     Recovery Kit's callout or key entry, the safeguard gate, the sign-in panel while signed out;
//   - the tabs' counts (only Trash has one), a live row per drive and the recent folders;
// and carries out the buttons: the header's search, account, settings, sign-out and quit, the
// activity rows' actions, the recent rows' open and the Recovery Kit's open and close.
//
// `appear` runs each time the window comes on screen: the drives shown and refreshed, each
// drive's mount state read again, the file manager extension's status, the Trash reloaded, the
// recent places read again, and the update checker asked with "Tray opened". `disappear` clears
// the drives' shown flag. (The transfers' poll already runs from the launch.)
//
// Signing this computer out is the tier-0 `signOutThisMac` at the SignOut door: its device is
// found in the devices model's list by the configuration's device id and signed out there with
// the answer the safeguards mint for it; without it in the list, the account page opens in the
// main window instead.
//
// Ownership and threads: the program's entry makes one over AppState's models, which outlive it,
// and hands it to the tray window as its `content`. GUI thread only; the transfer retry it starts
// runs on its own, and every other piece of work runs inside the model that does it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account_model.h"
#include "app/models/finder_extension_model.h"
#include "app/models/recover_model.h"
#include "app/models/transfer.h"
#include "app/models/transfers.h"
#include "app/models/trash_model.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"
#include "app/updates/update_controller.h"
#include "app/updates/update_offer_model.h"
#include "app/views/palette/model/palette_controller.h"
#include "app/models/recent_place.h"
#include "app/services/settings/model/settings_navigator.h"
#include "app/models/cache_model.h"
#include "app/models/devices_model.h"
#include "app/views/tray/model/menu_rules.h"
#include "app/views/tray/model/tray_tab.h"
#include "app/views/tray/tray_activity_feed.h"
#include "app/views/tray/tray_drive_live.h"
#include "app/views/tray/tray_values_qml.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/file_manager.h"

namespace pelk::app::views {

// The application's models the tray observes; each must outlive the content. Any may be null
// in a build without its layer, and then what reads it shows nothing.
struct TrayContentModels {
  spine::DaemonAgent* agent = nullptr;
  mounting::Drives* drives = nullptr;
  models::Transfers* transfers = nullptr;
  CacheModel* cache = nullptr;
  models::TrashModel* trash = nullptr;
  models::FinderExtensionModel* finder = nullptr;
  spine::Safeguards* safeguards = nullptr;
  account::AccountModel* account = nullptr;
  SettingsNavigator* navigator = nullptr;
  updates::UpdateController* updates = nullptr;
  updates::UpdateOfferModel* offer = nullptr;
  PaletteController* palette = nullptr;
  DevicesModel* devices = nullptr;
  // Carried for the views that place them; the tray's own content does not read them.
  QObject* search = nullptr;
  QObject* diagnostics = nullptr;
};

// What the content reaches besides the models.
struct TrayContentServices {
  // Opens the main window: the application's state's mainWindowRequested set, the window opened
  // and the application brought forward.
  std::function<void()> openWindow;
  // The application's termination.
  std::function<void()> quit;
  // Starts the retry of a stopped transfer and does not wait for it.
  std::function<void(const models::Transfer&)> retry;
  // The drive rows' services.
  std::function<TrayDriveServices()> driveServices;
  // The file manager the reveals hand off to.
  std::shared_ptr<const desktop::FileManager> files;
  // Makes the Recovery Kit's key model, the first time the entry is needed.
  std::function<std::unique_ptr<models::RecoverModel>()> recoverModel;
  // "recent-places.json" in the group container; none without a container.
  std::optional<std::string> recentsFile;
  // Now, in the recent places' seconds (since 2001-01-01 UTC).
  std::function<double()> now = [] {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kRecentPlaceEpoch;
  };
};

class TrayContent : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application hands the tray its content")
  Q_PROPERTY(QString tab READ tabText WRITE setTabText NOTIFY tabChanged)
  Q_PROPERTY(pelk::app::views::TrayAccountValue account READ account NOTIFY accountChanged)
  Q_PROPERTY(bool canSignOut READ canSignOut NOTIFY accountChanged)
  Q_PROPERTY(bool signedOut READ signedOut NOTIFY accountChanged)
  Q_PROPERTY(QString searchHelp READ searchHelp CONSTANT)
  // The alerts.
  // The update on offer as the banner shows it (the offer model's visible surface), and whether
  // there is one.
  Q_PROPERTY(bool updateOffered READ updateOffered NOTIFY updateChanged)
  Q_PROPERTY(QVariantMap update READ updateSurface NOTIFY updateChanged)
  Q_PROPERTY(bool sessionEnded READ sessionEnded NOTIFY alertsChanged)
  Q_PROPERTY(QString reachAlert READ reachAlertText NOTIFY alertsChanged)
  // "", "callout" or "entry".
  Q_PROPERTY(QString recovery READ recoveryText NOTIFY alertsChanged)
  Q_PROPERTY(int closedDrives READ closedDrives NOTIFY alertsChanged)
  Q_PROPERTY(QObject* recover READ recover NOTIFY recoverChanged)
  // The tabs.
  Q_PROPERTY(QVariantMap counts READ counts NOTIFY countsChanged)
  Q_PROPERTY(QList<QObject*> driveRows READ driveRows NOTIFY drivesChanged)
  Q_PROPERTY(QString drivesNote READ drivesNote NOTIFY drivesChanged)
  // Whether the recent folders' section shows, and its rows: {path, isFolder, at, index}, index
  // being the row's place in the tab after the drive rows.
  Q_PROPERTY(bool recentSection READ recentSection NOTIFY recentsChanged)
  Q_PROPERTY(QVariantList recentRows READ recentRowsList NOTIFY recentsChanged)
  // The Trash tab: its first rows as {row: trayTrash, busy}, the caption of how long it keeps
  // things, the footer under the rows ("" none), the landed line and the refused sentences.
  Q_PROPERTY(QVariantList trashRows READ trashRows NOTIFY trashChanged)
  Q_PROPERTY(QString trashKept READ trashKept NOTIFY trashChanged)
  Q_PROPERTY(QString trashFooter READ trashFooter NOTIFY trashChanged)
  Q_PROPERTY(QString trashNote READ trashNote NOTIFY trashChanged)
  Q_PROPERTY(QString trashLanded READ trashLanded NOTIFY trashChanged)
  Q_PROPERTY(QStringList trashRefused READ trashRefused NOTIFY trashChanged)
  // The models the views bind to themselves.
  Q_PROPERTY(QObject* activity READ activity CONSTANT)
  Q_PROPERTY(QObject* cache READ cacheObject CONSTANT)
  Q_PROPERTY(QObject* finder READ finderObject CONSTANT)
  Q_PROPERTY(QObject* safeguards READ safeguardsObject CONSTANT)
  Q_PROPERTY(QObject* accountModel READ accountObject CONSTANT)
  Q_PROPERTY(QObject* trash READ trashObject CONSTANT)

 public:
  TrayContent(TrayContentModels models, TrayContentServices services, QObject* parent = nullptr);
  ~TrayContent() override;

  TrayTab tab() const { return tab_; }
  void setTab(TrayTab tab);
  TrayAccount accountValue() const;
  TrayAccountValue account() const { return TrayAccountValue(accountValue()); }
  bool canSignOut() const;
  bool signedOut() const;
  QString searchHelp() const;
  bool updateOffered() const;
  QVariantMap updateSurface() const;
  bool sessionEnded() const;
  std::optional<std::string> reachAlert() const;
  RecoveryAlert recoveryAlert() const;
  int closedDrives() const;
  bool recovering() const { return recovering_; }
  QObject* recover() const { return recover_.get(); }
  QVariantMap counts() const;
  QList<QObject*> driveRows() const;
  QString drivesNote() const;
  bool recentSection() const;
  QVariantList recentRowsList() const;
  // The places of the last read, and those the tab lists.
  const std::vector<RecentPlace>& recents() const { return recents_; }
  std::vector<RecentPlace> recentFolders() const;
  QVariantList trashRows() const;
  QString trashKept() const;
  QString trashFooter() const;
  QString trashNote() const;
  QString trashLanded() const;
  QStringList trashRefused() const;

  // The window came on screen, or left it.
  Q_INVOKABLE void appear();
  Q_INVOKABLE void disappear();

  // The header.
  Q_INVOKABLE void search();
  Q_INVOKABLE void accountSettings();
  Q_INVOKABLE void settings();
  Q_INVOKABLE void signOut();
  Q_INVOKABLE void quit();

  // The alerts: the ended sign-in's and the activity rows' sign-in, the Recovery Kit's entry
  // opened from its callout and closed, the update banner's What's New, the disk-room banner.
  Q_INVOKABLE void signIn();
  Q_INVOKABLE void openRecovery();
  Q_INVOKABLE void closeRecovery();
  Q_INVOKABLE void showWhatsNew();
  Q_INVOKABLE void freeUpSpace();

  // The recent places read again from their file, and one of them opened: revealed inside the
  // drives mounted now (a drive's root itself not), remembered first, and the list read again.
  void loadRecents();
  Q_INVOKABLE void openRecent(const QString& path);
  // A Trash row's Restore, by its file id in decimal.
  Q_INVOKABLE void restore(const QString& fileID);

  // An activity row's action.
  void act(const models::Transfer& transfer, models::Transfer::Action action);

 signals:
  void tabChanged();
  void accountChanged();
  void alertsChanged();
  void updateChanged();
  void recoverChanged();
  void countsChanged();
  void drivesChanged();
  void recentsChanged();
  void trashChanged();

 private:
  QString tabText() const;
  void setTabText(const QString& raw);
  QString reachAlertText() const;
  QString recoveryText() const;
  QObject* activity() const { return activity_.get(); }
  QObject* cacheObject() const { return models_.cache; }
  QObject* finderObject() const { return models_.finder; }
  QObject* safeguardsObject() const { return models_.safeguards; }
  QObject* accountObject() const { return models_.account; }
  QObject* trashObject() const { return models_.trash; }

  void followMounts();
  std::vector<std::optional<Reach>> reaches() const;
  std::vector<std::string> mountPaths() const;
  void showCopy(const models::Transfer& transfer);
  void chooseRecents();

  TrayContentModels models_;
  TrayContentServices services_;
  std::unique_ptr<TrayActivityFeed> activity_;
  TrayTab tab_ = TrayTab::activity;
  bool recovering_ = false;
  std::unique_ptr<models::RecoverModel> recover_;
  // A live row per mount, while the mount lives, in the drive list's order.
  std::map<mounting::DriveMount*, TrayDriveLive*> lives_;
  std::vector<QPointer<mounting::DriveMount>> mounts_;
  std::vector<RecentPlace> recents_;
  std::vector<RecentPlace> accepted_;
  RecentRows recent_rows_;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views

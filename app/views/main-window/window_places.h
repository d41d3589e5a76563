// WindowPlaces: what the panel of the main window's current place shows, as the shell's QML reads
// it. The links and trash places hold their page in a stack: the links page's placeholder model
// (`links`) for the page's drive, and the page drive's trash page (`trash`, a DriveTrashLive over
// the window's trash model of that drive, kept while that model stays; null — an empty stack —
// without a drive or its model). The team, settings, account and drive places hold the places'
// live page, which is handed this object: the place, the browser's drive, the account, devices and
// safeguards models the account place draws (with whether a session is held and whether its role
// runs the organisation), and what it may ask of the window (open a drive's settings at a tab,
// back to the files, the invite and transfer sheets, a new drive, the tour's first card, a person
// on the team place, and the take-over, offered only from a copy that needs no move into place).
// Views that are not part of the window yet are slots loaded by name (`viewNamed`): each shows an
// empty panel until its view exists.
//
// It follows the window's navigation by itself; the root view calls `refresh` when the page, the
// drives or the account change.
//
// Thread-safety: GUI thread only, like the closures it is handed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/main-window/drive_trash_live.h"
#include "app/models/mw_drive.h"
#include "app/views/main-window/model/place_panel.h"
#include "app/services/settings/model/settings_navigator.h"
#include "app/services/settings/model/window_ask.h"

namespace pelk::app::models {
class TrashModel;
}
namespace pelk::app::account {
class AccountModel;
}
namespace pelk::spine {
class Safeguards;
}

namespace pelk::app::views {

class MainWindowState;
class DevicesModel;

// What the window reads for its places; each may be left empty, and the places go without it.
struct PlacesInputs {
  // The drive of the page the window shows; none without one.
  std::function<std::optional<MWDrive>()> pageDrive;
  // The browser's drive id.
  std::function<std::optional<std::string>()> driveID;
  // The window's trash model of the browser's drive, made on first use; null without one.
  std::function<models::TrashModel*()> currentTrash;
  // The folder this copy of the application is installed as (none: unknown), and the home folder.
  std::optional<std::string> copyFolder;
  std::string home;
  // The application's models the account place draws; they outlive the places.
  account::AccountModel* account = nullptr;
  DevicesModel* devices = nullptr;
  spine::Safeguards* safeguards = nullptr;
  // The section the settings place shows and asks for; it outlives the places.
  SettingsNavigator* navigator = nullptr;
  // What the team, settings, account and drive places draw from (a PlacesLive), kept by the root
  // view for as long as the window lives; null: those places show their pages without it.
  QObject* live = nullptr;
};

// What the place pages may ask of the window; one left empty does nothing.
struct PlacesHands {
  std::function<void(const std::string& driveID, DriveTab tab)> openDrive;
  std::function<void()> backToFiles;
  std::function<void()> invite;
  std::function<void()> transfer;
  std::function<void()> newDrive;
  std::function<void()> showMeAround;
  // The links page's way to the drive's people.
  std::function<void()> openDriveAccess;
  // Takes the agents over from another copy; empty: the application has no such action.
  std::function<void()> takeOver;
};

class WindowPlaces : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the root view keeps the window's places")
  // The route's place ("links", "trash", "team", "settings", "account", "drive"); "" while browsing.
  Q_PROPERTY(QString place READ place NOTIFY changed)
  // What its panel holds: "links", "trash", "placesLive"; "" while browsing.
  Q_PROPERTY(QString page READ page NOTIFY changed)
  // The links page's model: { phase, links, drive (a name, or null), everyone, policy: { external,
  // audience, maxDays (null: none), requirePassword, downloads } }; {} on any other page.
  Q_PROPERTY(QVariantMap links READ links NOTIFY changed)
  // The trash page's drive, as a drive value gives it; {} without a trash page.
  Q_PROPERTY(QVariantMap trashDrive READ trashDrive NOTIFY changed)
  Q_PROPERTY(pelk::app::views::DriveTrashLive* trash READ trash NOTIFY changed)
  // The browser's drive id, null without one.
  Q_PROPERTY(QVariant driveID READ driveID NOTIFY changed)
  Q_PROPERTY(bool takeOverOffered READ takeOverOffered CONSTANT)
  // The account place's models (null when the window has none).
  Q_PROPERTY(QObject* account READ accountObject CONSTANT)
  Q_PROPERTY(QObject* devices READ devicesObject CONSTANT)
  Q_PROPERTY(QObject* safeguards READ safeguardsObject CONSTANT)
  // The account holds a session, and its role text is exactly "owner" or "admin".
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(bool admin READ admin NOTIFY changed)
  // The settings place's section by its raw name ("general", "storage", "updates", "support").
  Q_PROPERTY(QString settingsSection READ settingsSection NOTIFY changed)
  // The drive place's tab by its raw name ("general", "device", "access", "danger"), as the
  // navigator was last asked for it.
  Q_PROPERTY(QString driveTab READ driveTab NOTIFY changed)
  // The team place's tab by its raw name ("people", "general", "sharing", "activity", "plan"), as
  // the navigator keeps it.
  Q_PROPERTY(QString teamTab READ teamTab NOTIFY changed)
  // What the team, settings, account and drive places draw from; null without it.
  Q_PROPERTY(QObject* live READ live CONSTANT)

 public:
  WindowPlaces(MainWindowState* state, PlacesInputs inputs, PlacesHands hands, QObject* parent = nullptr);
  ~WindowPlaces() override;

  const PlacePanel& panel() const { return panel_; }
  QString place() const;
  QString page() const;
  QVariantMap links() const;
  QVariantMap trashDrive() const;
  DriveTrashLive* trash() const { return trash_; }
  QVariant driveID() const;
  bool takeOverOffered() const { return take_over_; }
  QObject* accountObject() const;
  QObject* devicesObject() const;
  QObject* safeguardsObject() const;
  bool signedIn() const { return signed_in_; }
  bool admin() const { return admin_; }
  QString settingsSection() const;
  QString driveTab() const;
  QString teamTab() const;
  QObject* live() const { return inputs_.live; }

  // Reads the page, the drive, the trash model and the session again.
  void refresh();

  // A view of the window's view modules by its type name; an empty address while it does not exist.
  Q_INVOKABLE QUrl viewNamed(const QString& name) const;
  // `tab`: "general", "device", "access" or "danger"; any other word opens the general tab.
  Q_INVOKABLE void openDrive(const QString& id, const QString& tab);
  Q_INVOKABLE void backToFiles();
  Q_INVOKABLE void invite();
  Q_INVOKABLE void transfer();
  Q_INVOKABLE void newDrive();
  Q_INVOKABLE void showMeAround();
  Q_INVOKABLE void openDriveAccess();
  // The drive page's person: the navigator asks the window for the team place, People tab, on
  // that person (their card open). Nothing without a navigator.
  Q_INVOKABLE void openPerson(const QString& id);
  // The sidebar's pick: the navigator shows that section; an unknown name changes nothing.
  Q_INVOKABLE void askSettingsSection(const QString& section);
  // The drive page's tab column's pick: the navigator keeps that tab; an unknown name changes nothing.
  Q_INVOKABLE void askDriveTab(const QString& tab);
  // The team place's sidebar pick: the navigator keeps that tab; an unknown name changes nothing.
  Q_INVOKABLE void askTeamTab(const QString& tab);
  // Nothing while the take-over is not offered.
  Q_INVOKABLE void takeOver();

 signals:
  void changed();

 private:
  QPointer<MainWindowState> state_;
  PlacesInputs inputs_;
  PlacesHands hands_;
  bool take_over_ = false;
  std::optional<MWPlace> place_;
  PlacePanel panel_;
  std::optional<std::string> drive_id_;
  models::TrashModel* trash_model_ = nullptr;
  QPointer<DriveTrashLive> trash_;
  bool signed_in_ = false;
  bool admin_ = false;
  QString section_;
  QString drive_tab_;
  QString team_tab_;
};

}  // namespace pelk::app::views

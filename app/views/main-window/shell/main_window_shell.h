#pragma once
// MainWindowShell: the main window shell's inputs and what is derived from them, for Shell.qml to
// lay out. The root view hands it the page, the drives, the workspace and account, the transfers,
// its navigation (`state`), its actions and whether a sheet or the update sheet is up; Shell.qml
// hands it the window's size, the wall scroll it made, the utility island's height and the reduce
// motion setting. It writes the navigation only through its actions.
//
// A page is given either from C++ (setPage) or as the fields of page_fields.h (with `summaries`
// and `shapes` passed through to the views). Read back, `page` is those fields as the views take
// them, with `title`.
//
// The wall is any object with the wall scroll's `hidden`, `enabled` and `travel` properties and
// its `steer(animated, ratio, anchor)`; the shell keeps its `enabled` equal to `wallEnabled`,
// brings the islands back when hiding ends, and steers it so the content under the pointer stays
// as the islands go and come back.
//
// `layerMotion` and `shellMotion` name the motion token of the change just made ("" for none),
// set before the values it moves change, so the views animate each change with it.
//
// Thread-safety: GUI thread only.
#include <QColor>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/views/main-window/item_verb_set.h"
#include "app/models/items/mw_page.h"
#include "app/views/main-window/model/overlay_rules.h"
#include "app/views/main-window/model/shell_geometry.h"
#include "app/views/main-window/model/shell_motion.h"
#include "app/views/main-window/shell/main_window_state.h"
#include "app/views/main-window/window_actions.h"
#include "app/views/tray/tray_values_qml.h"

namespace pelk::app::views {

class MainWindowShell : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // Inputs.
  Q_PROPERTY(QVariant page READ page WRITE setPageFields NOTIFY pageChanged)
  Q_PROPERTY(QVariantList drives READ drives WRITE setDrives NOTIFY inputsChanged)
  Q_PROPERTY(QVariant workspace READ workspace WRITE setWorkspace NOTIFY inputsChanged)
  Q_PROPERTY(QString accountName READ accountName WRITE setAccountName NOTIFY inputsChanged)
  Q_PROPERTY(QUrl accountPicture READ accountPicture WRITE setAccountPicture NOTIFY inputsChanged)
  Q_PROPERTY(QVariantList transfers READ transfers WRITE setTransfers NOTIFY inputsChanged)
  Q_PROPERTY(QString transfersNote READ transfersNote WRITE setTransfersNote NOTIFY inputsChanged)
  Q_PROPERTY(int trashCount READ trashCount WRITE setTrashCount NOTIFY inputsChanged)
  // The browser cannot reach the drive's service; Shell.qml hands it to everything inside.
  Q_PROPERTY(bool browserOffline READ browserOffline WRITE setBrowserOffline NOTIFY browserOfflineChanged)
  // { dark, light }: the art a drive that is not mounted is drawn with, URLs; none: drives are drawn
  // with their own pictures whether mounted or not. Shell.qml hands it to everything inside.
  Q_PROPERTY(QVariantMap driveGhost READ driveGhost WRITE setDriveGhost NOTIFY inputsChanged)
  Q_PROPERTY(pelk::app::views::MainWindowState* state READ state WRITE setState NOTIFY stateChanged)
  Q_PROPERTY(pelk::app::views::WindowActions* actions READ actions WRITE setActions NOTIFY actionsChanged)
  Q_PROPERTY(QVariant islands READ islands WRITE setIslands NOTIFY inputsChanged)
  Q_PROPERTY(bool sheetUp READ sheetUp WRITE setSheetUp NOTIFY inputsChanged)
  Q_PROPERTY(bool updateSheetUp READ updateSheetUp WRITE setUpdateSheetUp NOTIFY inputsChanged)
  Q_PROPERTY(QObject* wall READ wall WRITE setWall NOTIFY wallChanged)
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputsChanged)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
  Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY inputsChanged)
  Q_PROPERTY(double utilityHeight READ utilityHeight NOTIFY derivedChanged)

  // Derived.
  Q_PROPERTY(QString route READ route NOTIFY derivedChanged)
  Q_PROPERTY(bool cinema READ cinema NOTIFY derivedChanged)
  Q_PROPERTY(QString overlay READ overlay NOTIFY derivedChanged)
  Q_PROPERTY(QVariant selectedItem READ selectedItem NOTIFY derivedChanged)
  Q_PROPERTY(bool inspectorShown READ inspectorShown NOTIFY derivedChanged)
  Q_PROPERTY(double islandsShown READ islandsShown NOTIFY derivedChanged)
  Q_PROPERTY(bool wallActive READ wallActive NOTIFY derivedChanged)
  Q_PROPERTY(bool wallEnabled READ wallEnabled NOTIFY derivedChanged)
  Q_PROPERTY(double contentLeading READ contentLeading NOTIFY derivedChanged)
  Q_PROPERTY(double trailingInset READ trailingInset NOTIFY derivedChanged)
  Q_PROPERTY(QColor driveTint READ driveTint NOTIFY derivedChanged)
  Q_PROPERTY(double drivesMaxHeight READ drivesMaxHeight NOTIFY derivedChanged)
  Q_PROPERTY(double inspectorMaxHeight READ inspectorMaxHeight NOTIFY derivedChanged)
  Q_PROPERTY(bool lightsHidden READ lightsHidden NOTIFY derivedChanged)
  // The clip the player shows, undefined when none; the player shows while `cinema` and there is one.
  Q_PROPERTY(QVariant cinemaItem READ cinemaItem NOTIFY derivedChanged)
  Q_PROPERTY(bool cinemaShown READ cinemaShown NOTIFY derivedChanged)
  Q_PROPERTY(bool cinemaMounted READ cinemaMounted NOTIFY derivedChanged)
  Q_PROPERTY(QString selectedDrive READ selectedDrive NOTIFY derivedChanged)
  Q_PROPERTY(bool makesDrives READ makesDrives NOTIFY inputsChanged)
  Q_PROPERTY(bool onATeam READ onATeam NOTIFY inputsChanged)
  // The workspace's role as it writes it, "" without a workspace.
  Q_PROPERTY(QString role READ role NOTIFY inputsChanged)
  Q_PROPERTY(QString layerMotion READ layerMotion NOTIFY motionChanged)
  Q_PROPERTY(QString shellMotion READ shellMotion NOTIFY motionChanged)
  Q_PROPERTY(pelk::app::views::ItemVerbSet* itemVerbs READ itemVerbs NOTIFY actionsChanged)
  // The title row's: the pill's menu (MenuEntry values), the window bar's place titles ("" for
  // none) and whether the drive menu hangs from it.
  Q_PROPERTY(QVariantList workspaceMenu READ workspaceMenu NOTIFY workspaceMenuChanged)
  Q_PROPERTY(QString placeTitle READ placeTitle NOTIFY derivedChanged)
  Q_PROPERTY(QString drivePlaceTitle READ drivePlaceTitle NOTIFY derivedChanged)
  Q_PROPERTY(bool driveMenuShown READ driveMenuShown NOTIFY derivedChanged)
  // What the overlay slot holds: "workspaces" (the list), "transfers" (the tray), "pill" (the
  // transfers pill, with no overlay open and transfers in flight) or "".
  Q_PROPERTY(QString overlayView READ overlayView NOTIFY derivedChanged)
  Q_PROPERTY(double pillTrailing READ pillTrailing NOTIFY derivedChanged)
  Q_PROPERTY(double alertsWidth READ alertsWidth NOTIFY derivedChanged)

 public:
  explicit MainWindowShell(QObject* parent = nullptr);

  const MWPage& pageValue() const { return page_; }
  void setPage(const MWPage& page);
  QVariant page() const { return pageFields_; }
  void setPageFields(const QVariant& fields);
  QVariantList drives() const { return drives_; }
  void setDrives(const QVariantList& drives);
  QVariant workspace() const { return workspace_; }
  void setWorkspace(const QVariant& workspace);
  QString accountName() const { return accountName_; }
  void setAccountName(const QString& name);
  QUrl accountPicture() const { return accountPicture_; }
  void setAccountPicture(const QUrl& picture);
  QVariantList transfers() const { return transfers_; }
  void setTransfers(const QVariantList& transfers);
  QString transfersNote() const { return transfersNote_; }
  void setTransfersNote(const QString& note);
  int trashCount() const { return trashCount_; }
  void setTrashCount(int count);
  bool browserOffline() const { return browserOffline_; }
  void setBrowserOffline(bool offline);
  QVariantMap driveGhost() const { return driveGhost_; }
  void setDriveGhost(const QVariantMap& ghost);
  MainWindowState* state() const { return state_; }
  void setState(MainWindowState* state);
  WindowActions* actions() const { return actions_; }
  void setActions(WindowActions* actions);
  QVariant islands() const;
  void setIslands(const QVariant& fraction);
  bool sheetUp() const { return view_.sheet; }
  void setSheetUp(bool up);
  bool updateSheetUp() const { return view_.updateSheet; }
  void setUpdateSheetUp(bool up);
  QObject* wall() const { return wall_; }
  void setWall(QObject* wall);
  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool on);
  double windowWidth() const { return width_; }
  void setWindowWidth(double width);
  double windowHeight() const { return height_; }
  void setWindowHeight(double height);
  double utilityHeight() const { return utilityHeight_; }

  QString route() const { return MainWindowState::placeName(view_.nav.route.place); }
  bool cinema() const { return view_.nav.cinema; }
  QString overlay() const { return MainWindowState::overlayName(view_.nav.overlay); }
  QVariant selectedItem() const;
  bool inspectorShown() const { return views::inspectorShown(page_, view_); }
  double islandsShown() const { return views::islandsShown(view_); }
  bool wallActive() const { return views::wallActive(page_, view_); }
  bool wallEnabled() const { return views::wallEnabled(page_, view_); }
  double contentLeading() const { return views::contentLeading(page_, view_); }
  double trailingInset() const { return views::trailingInset(page_, view_); }
  QColor driveTint() const;
  double drivesMaxHeight() const { return drivesIslandMaxHeight(height_, utilityHeight_); }
  double inspectorMaxHeight() const { return views::inspectorMaxHeight(height_); }
  bool lightsHidden() const { return views::lightsHidden(islandsShown()); }
  QVariant cinemaItem() const;
  bool cinemaShown() const;
  bool cinemaMounted() const { return !page_.drive || page_.drive->mounted; }
  QString selectedDrive() const { return page_.drive ? QString::fromStdString(page_.drive->id) : QString(); }
  bool makesDrives() const;
  bool onATeam() const;
  QString role() const;
  QString layerMotion() const { return layerMotion_; }
  QString shellMotion() const { return shellMotion_; }
  ItemVerbSet* itemVerbs() const { return verbs_; }
  QVariantList workspaceMenu() const { return workspaceMenu_; }
  QString placeTitle() const;
  QString drivePlaceTitle() const;
  bool driveMenuShown() const;
  QString overlayView() const;
  double pillTrailing() const { return transfersPillTrailing(inspectorShown()); }
  double alertsWidth() const { return views::alertsWidth(width_, trailingInset()); }

  // What opening an item does; select it and show the inspector; the view bar's and the player's
  // inspector toggles; the player on or off.
  Q_INVOKABLE void openItem(const pelk::app::views::MWItemValue& item);
  Q_INVOKABLE void showDetails(const pelk::app::views::MWItemValue& item);
  Q_INVOKABLE void toggleInspector();
  Q_INVOKABLE void toggleCinemaInspector(const pelk::app::views::MWItemValue& item);
  Q_INVOKABLE void setCinema(bool on);
  // The inspector's keys on the selected item: "keep", "reveal", "share", "access", "versions".
  Q_INVOKABLE void inspectorKey(const QString& key);
  // The player's download key: keep the clip offline.
  Q_INVOKABLE void downloadCinemaItem();
  Q_INVOKABLE void mountOpen();

  // Hidden islands come back.
  Q_INVOKABLE void revealIslands();
  // The pointer moved over the window, in the shell's coordinates.
  Q_INVOKABLE void pointerMoved(double x, double y);
  Q_INVOKABLE void setUtilityHeight(double height);

  // The rail's navigation; each closes any open overlay first.
  Q_INVOKABLE void openDrive(const QString& driveID);
  Q_INVOKABLE void goPlace(const QString& place);
  Q_INVOKABLE void togglePlace(const QString& place);
  Q_INVOKABLE void showWindow(const QVariantMap& ask);
  Q_INVOKABLE void newDrive();
  Q_INVOKABLE void invite();
  Q_INVOKABLE void revealDrive(const QString& driveID);
  Q_INVOKABLE void mount(const QString& driveID);
  Q_INVOKABLE void eject(const QString& driveID);
  // Only the overlay: "" closes it.
  Q_INVOKABLE void setOverlay(const QString& overlay);
  // The window's `show`, `invite` and `transfer` actions as the overlays call them: the overlay is
  // left open. `action` is the raw value the row offers ("tryAgain", ...); an unknown one does
  // nothing.
  Q_INVOKABLE void showAction(const QVariantMap& ask);
  Q_INVOKABLE void inviteAction();
  Q_INVOKABLE void transferAction(const pelk::app::views::TrayTransferValue& row, const QString& action);
  // The transfers tray's one clear of the copies of saves that never landed, over the rows it was
  // last given: "keepBeside" or "discard"; any other choice does nothing.
  Q_INVOKABLE void clearNeverLanded(const QString& choice);

  // The title row's navigation. The pill and the drive menu button open their overlay or close it
  // when it is already open; a crumb (negative: the drive's top folder) returns to browsing and
  // opens it, the overlay left alone; the team place at a tab ("people", "general") and the drive
  // menu's settings close the overlay first.
  Q_INVOKABLE void toggleWorkspaces();
  Q_INVOKABLE void toggleDriveMenu();
  Q_INVOKABLE void openCrumb(int crumb);
  Q_INVOKABLE void showTeam(const QString& tab);
  Q_INVOKABLE void driveSettings();
  // The view bar's: a view picked by name ("mosaic", "list", "columns"), and search.
  Q_INVOKABLE void pickView(const QString& view);
  Q_INVOKABLE void search();
  // The window bar's leading inset for the window buttons' `leading`.
  Q_INVOKABLE double windowBarLeading(double titleBarLeading) const;
  // The view bar island's inset after its content for the window buttons' `trailing`.
  Q_INVOKABLE double viewBarTrailing(double titleBarTrailing) const;
  // The wells drawn behind the window's buttons (their frames in the window), as rects in the
  // window bar's coordinates; none once the buttons are seated or while glass is not still.
  Q_INVOKABLE QVariantList lightWells(const QList<QRectF>& lights, bool seated, bool glassStill) const;

 signals:
  void pageChanged();
  void inputsChanged();
  void browserOfflineChanged();
  void stateChanged();
  void actionsChanged();
  void wallChanged();
  void derivedChanged();
  void motionChanged();
  void workspaceMenuChanged();

 private slots:
  void wallHiddenChanged();

 private:
  NavigationBinding binding();
  const MWActions& act() const;
  void closeOverlay();
  // Takes the inputs as they are now as one change: the motion it takes, then the derived values,
  // then the wall's `enabled` (and the islands back when it turns off).
  void update();
  bool readWallHidden() const;
  ShellWatched watched() const;
  void rebuildWorkspaceMenu();
  void showTeamAt(TeamTab tab);

  MWPage page_;
  QVariant pageFields_;
  QVariantList drives_;
  QVariant workspace_;
  QString accountName_;
  QUrl accountPicture_;
  QVariantList transfers_;
  QString transfersNote_;
  int trashCount_ = 0;
  bool browserOffline_ = false;
  QVariantMap driveGhost_;
  QPointer<MainWindowState> state_;
  QPointer<WindowActions> actions_;
  QPointer<ItemVerbSet> verbs_;
  QPointer<QObject> wall_;
  bool reduceMotion_ = false;
  double width_ = 0;
  double height_ = 0;
  double utilityHeight_ = 0;

  ShellView view_;
  ShellWatched watched_;
  std::optional<bool> wallEnabledSet_;
  QString layerMotion_;
  QString shellMotion_;
  QVariantList workspaceMenu_;
};

}  // namespace pelk::app::views

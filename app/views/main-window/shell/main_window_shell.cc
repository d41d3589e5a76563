/*
 * Takes the main window's inputs, compares each with what it holds and signals only a real change,
 * so bindings that write the same value back go quiet. Inputs that shape the layout also run
 * update(), which compares the window's state with the last snapshot, announces the motion, then
 * the derived values, then adjusts the wall. Navigation goes round through the state object: an
 * action edits it by binding(), the state's changed signal calls update(), and that copies the
 * result into view_. Everything else is forwarded to the functions in act(), which may be unset
 * and are tested before the call.
 */
#include "app/views/main-window/shell/main_window_shell.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <variant>

#include "app/models/never_landed_clear.h"
#include "app/models/tray_row_texts.h"
#include "app/services/settings/model/team_role.h"
#include "app/views/main-window/model/inspector_wiring.h"
#include "app/views/main-window/model/item_opening.h"
#include "app/views/main-window/model/shell_item_verbs.h"
#include "app/views/main-window/model/title_row.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/views/main-window/page_fields.h"
#include "app/views/main-window/window_ask_fields.h"

namespace pelk::app::views {
namespace {

// QML's undefined arrives as an invalid variant and its null as a valid one holding null, so both
// have to be tested to mean "nothing given".
bool given(const QVariant& v) { return v.isValid() && !v.isNull(); }

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The wall's steer, whether a QML function (taking variants) or a C++ method.
void steerWall(QObject* wall, bool animated, double ratio, double anchor) {
  // The wall is known only as a QObject, so its method is found by name and parameter count at run
  // time. The first match is called and ends the search; a wall without one is left alone.
  const QMetaObject* meta = wall->metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    if (m.name() != "steer" || m.parameterCount() != 3) continue;
    // An untyped QML function takes QVariant parameters, and invoke() needs the argument types to
    // match the method's own. The first parameter's type decides for all three.
    if (m.parameterMetaType(0) == QMetaType::fromType<QVariant>()) {
      m.invoke(wall, Q_ARG(QVariant, animated), Q_ARG(QVariant, ratio), Q_ARG(QVariant, anchor));
    } else {
      m.invoke(wall, Q_ARG(bool, animated), Q_ARG(double, ratio), Q_ARG(double, anchor));
    }
    return;
  }
}

}  // namespace

MainWindowShell::MainWindowShell(QObject* parent) : QObject(parent) {
  pageFields_ = pageFields(page_);
  // Passing null still builds a verb set, because setActions() returns early only once verbs_
  // exists. Without this call itemVerbs would be null until real actions came.
  setActions(nullptr);
  rebuildWorkspaceMenu();
}

void MainWindowShell::setPage(const MWPage& page) {
  if (page == page_) return;
  page_ = page;
  // Both forms of the page are replaced before the signal, as listeners may read either
  // pageValue() or page.
  pageFields_ = pageFields(page_);
  emit pageChanged();
  update();
}

// The fields are turned into an MWPage and back, so `page` reads back in the form pageFields()
// writes, whatever else the caller put in the map.
void MainWindowShell::setPageFields(const QVariant& fields) {
  const QVariantMap named = fields.toMap();
  MWPage page = pageFromFields(named);
  QVariantMap shown = pageFields(page);
  // What the shell does not read passes through to the views.
  for (const char* key : {"summaries", "shapes"}) {
    if (named.contains(QLatin1String(key))) shown[QLatin1String(key)] = named.value(QLatin1String(key));
  }
  // Both forms are compared because the passed-through keys are not read into the page: the same
  // page with new `shapes` is equal as an MWPage, yet still has to reach the views.
  if (page == page_ && QVariant(shown) == pageFields_) return;
  page_ = std::move(page);
  pageFields_ = shown;
  emit pageChanged();
  update();
}

void MainWindowShell::setDrives(const QVariantList& drives) {
  if (drives == drives_) return;
  drives_ = drives;
  emit inputsChanged();
}

void MainWindowShell::setWorkspace(const QVariant& workspace) {
  if (workspace == workspace_) return;
  workspace_ = workspace;
  // The menu depends on the workspace's role, so it is rebuilt before listeners hear of the new
  // workspace.
  rebuildWorkspaceMenu();
  emit inputsChanged();
}

void MainWindowShell::setAccountName(const QString& name) {
  if (name == accountName_) return;
  accountName_ = name;
  emit inputsChanged();
}

void MainWindowShell::setAccountPicture(const QUrl& picture) {
  if (picture == accountPicture_) return;
  accountPicture_ = picture;
  emit inputsChanged();
}

void MainWindowShell::setTransfers(const QVariantList& transfers) {
  if (transfers == transfers_) return;
  transfers_ = transfers;
  // Whether the list is empty decides what the overlay slot shows and is part of the watched
  // snapshot, so a first or last transfer can carry a motion.
  update();
  emit inputsChanged();
}

void MainWindowShell::setTransfersNote(const QString& note) {
  if (note == transfersNote_) return;
  transfersNote_ = note;
  emit inputsChanged();
}

void MainWindowShell::setTrashCount(int count) {
  if (count == trashCount_) return;
  trashCount_ = count;
  emit inputsChanged();
}

void MainWindowShell::setBrowserOffline(bool offline) {
  if (offline == browserOffline_) return;
  browserOffline_ = offline;
  emit browserOfflineChanged();
}

void MainWindowShell::setDriveGhost(const QVariantMap& ghost) {
  if (ghost == driveGhost_) return;
  driveGhost_ = ghost;
  emit inputsChanged();
}

void MainWindowShell::setState(MainWindowState* state) {
  if (state == state_) return;
  if (state_) disconnect(state_, nullptr, this, nullptr);
  state_ = state;
  // With no state, update() leaves view_.nav as it was, so setting null keeps the last navigation
  // on show.
  if (state_) connect(state_, &MainWindowState::changed, this, &MainWindowShell::update);
  emit stateChanged();
  update();
}

void MainWindowShell::setActions(WindowActions* actions) {
  // The test of verbs_ lets the constructor's call with null through, when actions_ is already
  // null.
  if (actions == actions_ && verbs_) return;
  actions_ = actions;
  // Deletion waits for the event loop, so a verb that replaces the actions while it runs does not
  // lose its own set midway.
  if (verbs_) verbs_->deleteLater();
  verbs_ = new ItemVerbSet(
      shellItemVerbs(
          act(), [this](const MWItem& item) { openItem(MWItemValue(item)); },
          [this](const MWItem& item) { showDetails(MWItemValue(item)); }),
      this);
  emit actionsChanged();
}

QVariant MainWindowShell::islands() const { return view_.islands ? QVariant(*view_.islands) : QVariant(); }

// None and zero are different here: 0.5 stores 0.5 and 0 stores 0, while undefined, null or text
// that is no number stores no value.
void MainWindowShell::setIslands(const QVariant& fraction) {
  bool number = false;
  const double value = given(fraction) ? fraction.toDouble(&number) : 0;
  const std::optional<double> islands = number ? std::optional<double>(value) : std::nullopt;
  if (islands == view_.islands) return;
  view_.islands = islands;
  update();
  emit inputsChanged();
}

void MainWindowShell::setSheetUp(bool up) {
  if (up == view_.sheet) return;
  view_.sheet = up;
  update();
  emit inputsChanged();
}

void MainWindowShell::setUpdateSheetUp(bool up) {
  if (up == view_.updateSheet) return;
  view_.updateSheet = up;
  update();
  emit inputsChanged();
}

void MainWindowShell::setWall(QObject* wall) {
  if (wall == wall_) return;
  if (wall_) disconnect(wall_, nullptr, this, nullptr);
  wall_ = wall;
  // Forgetting what was last written makes update() set `enabled` on the new wall even when the
  // value is the same as for the old one.
  wallEnabledSet_.reset();
  if (wall_) {
    const QMetaObject* meta = wall_->metaObject();
    const QMetaProperty hidden = meta->property(meta->indexOfProperty("hidden"));
    // The slot is looked up by its signature as text, so renaming wallHiddenChanged() breaks the
    // connection at run time, not when building. A wall without a `hidden` property, or one whose
    // property has no notify signal, is simply not watched.
    const int slot = metaObject()->indexOfSlot("wallHiddenChanged()");
    if (hidden.hasNotifySignal()) connect(wall_, hidden.notifySignal(), this, metaObject()->method(slot));
  }
  emit wallChanged();
  update();
}

void MainWindowShell::setReduceMotion(bool on) {
  if (on == reduceMotion_) return;
  reduceMotion_ = on;
  update();
  emit inputsChanged();
}

void MainWindowShell::setWindowWidth(double width) {
  if (width == width_) return;
  width_ = width;
  update();
  emit inputsChanged();
}

void MainWindowShell::setWindowHeight(double height) {
  if (height == height_) return;
  height_ = height;
  update();
  emit inputsChanged();
}

// No inputsChanged here: the utilityHeight property notifies through derivedChanged, which
// update() emits.
void MainWindowShell::setUtilityHeight(double height) {
  if (height == utilityHeight_) return;
  utilityHeight_ = height;
  update();
}

QVariant MainWindowShell::selectedItem() const {
  // The selection is looked up in the page on each read, so an item that finds no match gives
  // undefined instead of a stale copy. `views::` is needed because the member of the same name
  // hides the free function.
  const std::optional<MWItem> item = views::selectedItem(page_, view_.nav.selection);
  return item ? QVariant::fromValue(MWItemValue(*item)) : QVariant();
}

QColor MainWindowShell::driveTint() const {
  const design::Rgba& c = views::driveTint(page_).light;
  return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a));
}

QVariant MainWindowShell::cinemaItem() const {
  const std::optional<MWItem> item = views::cinemaItem(page_, view_.nav.selection);
  return item ? QVariant::fromValue(MWItemValue(*item)) : QVariant();
}

bool MainWindowShell::cinemaShown() const {
  // The cinema flag can be on while there is no clip to play; the player is then not shown, though
  // the flag stays set.
  return view_.nav.cinema && views::cinemaItem(page_, view_.nav.selection).has_value();
}

QString MainWindowShell::role() const {
  return given(workspace_) ? workspace_.toMap().value("role").toString() : QString();
}

bool MainWindowShell::makesDrives() const {
  // The role is lowercased for reading only, so "Admin" and "admin" count alike while role()
  // returns it as written.
  return given(workspace_) && runsTheTeam(teamRoleFromText(role().toLower().toStdString()));
}

bool MainWindowShell::onATeam() const {
  return given(workspace_) && teamRoleFromText(role().toLower().toStdString()) != TeamRole::guest;
}

// Without actions this is an empty set, not null, so callers need test only the one function they
// are about to call.
const MWActions& MainWindowShell::act() const {
  static const MWActions none;
  return actions_ ? actions_->actions() : none;
}

// Writes go to the state alone and reach view_ when its changed signal runs update(). Without a
// state, reads give the last navigation and writes are dropped. The lambdas hold `this`, so a
// binding must not outlive the shell.
NavigationBinding MainWindowShell::binding() {
  return {[this] { return state_ ? state_->navigation() : view_.nav; },
          [this](const WindowNavigation& nav) {
            if (state_) state_->setNavigation(nav);
          }};
}

void MainWindowShell::openItem(const MWItemValue& item) { views::openItem(item.value(), binding(), act()); }

void MainWindowShell::showDetails(const MWItemValue& item) { views::showDetails(item.value(), binding()); }

void MainWindowShell::toggleInspector() { views::toggleInspector(page_, binding()); }

void MainWindowShell::toggleCinemaInspector(const MWItemValue& item) {
  views::toggleCinemaInspector(item.value(), binding());
}

void MainWindowShell::setCinema(bool on) { views::setCinema(on, binding()); }

void MainWindowShell::inspectorKey(const QString& key) {
  const std::optional<MWItem> item = views::selectedItem(page_, view_.nav.selection);
  if (!item) return;
  // No workspace is passed as no value, which stays distinct from a workspace whose role is the
  // empty string.
  const std::optional<std::string> workspaceRole =
      given(workspace_) ? std::optional<std::string>(role().toStdString()) : std::nullopt;
  const InspectorWiring wiring = inspectorFor(*item, page_, workspaceRole, act());
  if (key == QLatin1String("keep")) wiring.keep();
  else if (key == QLatin1String("reveal")) wiring.reveal();
  else if (key == QLatin1String("share")) wiring.share();
  else if (key == QLatin1String("access")) wiring.access();
  else if (key == QLatin1String("versions")) wiring.versions();
}

void MainWindowShell::downloadCinemaItem() {
  const std::optional<MWItem> item = views::cinemaItem(page_, view_.nav.selection);
  if (item && act().keepOffline) act().keepOffline(*item);
}

void MainWindowShell::mountOpen() {
  if (act().mountOpen) act().mountOpen();
}

bool MainWindowShell::readWallHidden() const { return wall_ && wall_->property("hidden").toBool(); }

void MainWindowShell::revealIslands() {
  if (!readWallHidden()) return;
  // `travel` is cleared first, because writing `hidden` can call straight back into
  // wallHiddenChanged() and other listeners, which then find it already at 0.
  wall_->setProperty("travel", 0.0);
  wall_->setProperty("hidden", false);
}

void MainWindowShell::pointerMoved(double x, double y) {
  if (revealsIslands(x, y)) revealIslands();
}

void MainWindowShell::closeOverlay() {
  binding().change([](WindowNavigation& n) { n.overlay.reset(); });
}

void MainWindowShell::openDrive(const QString& driveID) {
  // The route and the overlay are changed in one edit, so the place is left and the overlay closed
  // together, before the action is asked to open the drive.
  binding().change([](WindowNavigation& n) {
    n.route = MWRoute{};
    n.overlay.reset();
  });
  if (act().openDrive) act().openDrive(driveID.toStdString());
}

void MainWindowShell::goPlace(const QString& place) {
  binding().change([&](WindowNavigation& n) {
    n.route.place = MainWindowState::placeNamed(place);
    n.overlay.reset();
  });
}

void MainWindowShell::togglePlace(const QString& place) {
  const std::optional<MWPlace> named = MainWindowState::placeNamed(place);
  binding().change([&](WindowNavigation& n) {
    // Asking for the place already shown clears it: the first call sets the place, a second with
    // the same name returns to none.
    n.route.place = n.route.place == named ? std::nullopt : named;
    n.overlay.reset();
  });
}

void MainWindowShell::showWindow(const QVariantMap& ask) {
  // The overlay closes even when the ask cannot be read. showAction() is the variant that leaves
  // it open.
  closeOverlay();
  const std::optional<WindowAsk> asked = windowAskFrom(ask);
  if (asked && act().show) act().show(*asked);
}

void MainWindowShell::newDrive() {
  closeOverlay();
  if (act().newDrive) act().newDrive();
}

void MainWindowShell::invite() {
  closeOverlay();
  if (act().invite) act().invite();
}

// This, mount() and eject() pass the drive on without touching the route or the overlay.
void MainWindowShell::revealDrive(const QString& driveID) {
  if (act().revealDrive) act().revealDrive(driveID.toStdString());
}

void MainWindowShell::mount(const QString& driveID) {
  if (act().mount) act().mount(driveID.toStdString());
}

void MainWindowShell::eject(const QString& driveID) {
  if (act().eject) act().eject(driveID.toStdString());
}

void MainWindowShell::toggleWorkspaces() {
  binding().change([](WindowNavigation& n) { n.overlay = TitleRow::toggled(n.overlay, MWOverlay::workspaces); });
}

void MainWindowShell::toggleDriveMenu() {
  binding().change([](WindowNavigation& n) { n.overlay = TitleRow::toggled(n.overlay, MWOverlay::driveMenu); });
}

void MainWindowShell::openCrumb(int crumb) { TitleRow::openCrumb(crumb, binding(), act().openCrumb); }

void MainWindowShell::showTeam(const QString& tab) {
  const std::optional<WindowAsk> ask = windowAskFrom({{QStringLiteral("place"), QStringLiteral("team")}, {QStringLiteral("tab"), tab}});
  // std::get throws if the ask holds another alternative, so this relies on windowAskFrom() giving
  // a Team for the place "team". When it gives nothing, the overlay stays open too.
  if (ask) showTeamAt(std::get<WindowAsk::Team>(ask->place).tab);
}

void MainWindowShell::showTeamAt(TeamTab tab) {
  closeOverlay();
  if (act().show) act().show(WindowAsk{WindowAsk::Team{tab}});
}

void MainWindowShell::driveSettings() {
  closeOverlay();
  // Without a drive on the page the overlay still closes, but nothing is shown.
  if (page_.drive && act().show) act().show(WindowAsk{WindowAsk::Drive{page_.drive->id, DriveTab::general}});
}

void MainWindowShell::pickView(const QString& view) {
  const std::optional<MWView> picked = viewFromRaw(view.toStdString());
  // Nothing is stored here: the choice is only passed to the action, and the page the shell holds
  // stays as it is.
  if (picked && act().pickView) act().pickView(*picked);
}

void MainWindowShell::search() {
  if (act().search) act().search();
}

double MainWindowShell::windowBarLeading(double titleBarLeading) const {
  return TitleRow::windowBarLeading(titleBarLeading);
}

double MainWindowShell::viewBarTrailing(double titleBarTrailing) const {
  return TitleRow::viewBarTrailing(titleBarTrailing);
}

QVariantList MainWindowShell::lightWells(const QList<QRectF>& lights, bool seated, bool glassStill) const {
  std::vector<TitleRow::Rect> frames;
  for (const QRectF& r : lights) frames.push_back({r.x(), r.y(), r.width(), r.height()});
  QVariantList out;
  for (const TitleRow::Rect& w : TitleRow::lightWells(glassStill, seated, frames)) {
    out.push_back(QRectF(w.x, w.y, w.width, w.height));
  }
  return out;
}

QString MainWindowShell::placeTitle() const {
  return QString::fromStdString(TitleRow::placeTitles(view_.nav.route).place);
}

QString MainWindowShell::drivePlaceTitle() const {
  return QString::fromStdString(TitleRow::placeTitles(view_.nav.route).drivePlace);
}

bool MainWindowShell::driveMenuShown() const { return TitleRow::driveMenuShown(view_.nav.overlay, page_); }

void MainWindowShell::rebuildWorkspaceMenu() {
  // The menu's entries carry these callbacks and may be held by a view after the shell is gone, so
  // each checks a guarded pointer, not a bare `this`.
  const QPointer<MainWindowShell> self(this);
  TitleRow::PillActions pill;
  pill.list = [self] {
    if (self) self->setOverlay(QStringLiteral("workspaces"));
  };
  pill.showTeam = [self](TeamTab tab) {
    if (self) self->showTeamAt(tab);
  };
  pill.invite = [self] {
    if (self) self->invite();
  };
  const std::optional<std::string> workspaceRole =
      given(workspace_) ? std::optional<std::string>(role().toStdString()) : std::nullopt;
  workspaceMenu_ = MainWindowValues::toList(TitleRow::workspaceMenu(workspaceRole, pill));
  emit workspaceMenuChanged();
}

void MainWindowShell::setOverlay(const QString& overlay) {
  binding().change([&](WindowNavigation& n) { n.overlay = MainWindowState::overlayNamed(overlay); });
}

QString MainWindowShell::overlayView() const {
  switch (overlaySlotView(view_.nav.overlay, transfers_.isEmpty())) {
    case OverlaySlotView::workspaceList: return QStringLiteral("workspaces");
    case OverlaySlotView::transfersTray: return QStringLiteral("transfers");
    case OverlaySlotView::transfersPill: return QStringLiteral("pill");
    case OverlaySlotView::nothing: break;
  }
  return {};
}

void MainWindowShell::showAction(const QVariantMap& ask) {
  const std::optional<WindowAsk> asked = windowAskFrom(ask);
  if (asked && act().show) act().show(*asked);
}

void MainWindowShell::inviteAction() {
  if (act().invite) act().invite();
}

void MainWindowShell::transferAction(const TrayTransferValue& row, const QString& action) {
  const std::optional<models::Transfer::Action> chosen = transferActionFromRaw(action.toStdString());
  if (chosen && act().transfer) act().transfer(row.value(), *chosen);
}

void MainWindowShell::clearNeverLanded(const QString& choice) {
  // The rows are copied out of the list, and transfers_ itself is not edited; the tray's rows
  // change when setTransfers() is given a new list.
  std::vector<models::Transfer> rows;
  for (const QVariant& v : transfers_) rows.push_back(v.value<TrayTransferValue>().value());
  clearListedNeverLanded(rows, choice.toStdString());
}

// Reads view_ as it stands, so update() refreshes the navigation and wallHidden before calling it.
ShellWatched MainWindowShell::watched() const {
  ShellWatched w;
  w.cinema = view_.nav.cinema;
  w.wallHidden = view_.wallHidden;
  w.inspectorShown = inspectorShown();
  w.transfersEmpty = transfers_.isEmpty();
  w.overlay = view_.nav.overlay;
  w.updateSheet = view_.updateSheet;
  w.sheet = view_.sheet;
  return w;
}

void MainWindowShell::update() {
  if (state_) view_.nav = state_->navigation();
  view_.wallHidden = readWallHidden();
  const ShellWatched now = watched();
  const auto named = [](std::optional<std::string_view> token) { return token ? text(*token) : QString(); };
  // The motions come from comparing the previous snapshot with the new one, so watched_ must still
  // hold the old values for both calls.
  const QString layer = named(views::layerMotion(watched_, now, reduceMotion_));
  const QString shell = named(views::shellMotion(watched_, now, reduceMotion_));
  // Stored before any signal goes out, so a handler that changes an input and re-enters update()
  // is compared with this state and does not see the same change twice.
  watched_ = now;
  if (layer != layerMotion_ || shell != shellMotion_) {
    layerMotion_ = layer;
    shellMotion_ = shell;
    // This comes before derivedChanged so the views already know the motion token when the values
    // it animates move.
    emit motionChanged();
  }
  emit derivedChanged();
  const bool enabled = wallEnabled();
  // An empty wallEnabledSet_ differs from both true and false, so a newly set wall is written to
  // once whatever the value.
  if (wall_ && wallEnabledSet_ != enabled) {
    // Recorded before the write, because turning the wall off brings the islands back, which can
    // run update() again through wallHiddenChanged(); the nested call then finds nothing left to
    // write.
    wallEnabledSet_ = enabled;
    wall_->setProperty("enabled", enabled);
    if (!enabled) revealIslands();
  }
}

void MainWindowShell::wallHiddenChanged() {
  const bool hidden = readWallHidden();
  // view_.wallHidden is what update() last took in, so a notification for a value already taken in
  // stops here.
  if (hidden == view_.wallHidden) return;
  // Steering comes before update(): wallActive() and trailingInset() read view_, which still
  // describes the window before the change, while `hidden` is the new value. Calling update()
  // first would compute them from the new state. With reduced motion the wall is steered without
  // animation.
  if (wallActive()) {
    if (const std::optional<double> ratio = steeringRatio(hidden, width_, trailingInset())) {
      steerWall(wall_, !reduceMotion_, *ratio, kTopBand);
    }
  }
  update();
}

}  // namespace pelk::app::views

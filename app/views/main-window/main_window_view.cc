/*
 * Joins the window's models (drives, account, transfers, navigator) to the objects it draws from:
 * a shell of plain values, a navigation state, sheets, places and alerts. Signals and a periodic
 * beat lead to refreshShell, which reads the models again and pushes the result into the shell.
 * Requests run the other way: a user's action, a navigator ask or a drive's window request goes
 * through a function in views that takes the current RootState and returns the next, then apply
 * stores it and openDrive points the browser at a mount. Navigation lives in state_ and the
 * remaining root state in root_, so code that changes both starts from rootState(). Work that has
 * to wait for a mount goes through mountThen, and callbacks that may run late hold a QPointer to
 * the view.
 */
#include "app/views/main-window/main_window_view.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QUrl>

#include "app/account/account_model.h"
#include "app/models/transfers.h"
#include "app/models/trash_model.h"
#include "app/spine/links/this_copy.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/drives.h"
#include "app/updates/update_controller.h"
#include "app/views/create-drive/create_drive_live.h"
#include "app/views/firstrun/first_run_live.h"
#include "app/views/main-window/model/decorated_page.h"
#include "app/views/main-window/model/share_subject.h"
#include "app/views/main-window/model/versions_sheet_place.h"
#include "app/spine/tokens/safeguards.h"
#include "app/views/main-window/page_fields.h"
#include "platform/desktop/file_manager.h"
#include "app/models/reveal_in_finder.h"
#include "app/services/settings/live/live_settings_service.h"
#include "app/models/cache_model.h"
#include "platform/paths.h"

#include <filesystem>

namespace pelk::app::views {
namespace {

// Settings key that chooseDrive reads as the remembered drive and hands to views::chooseDrive
// along with the drive already shown.
constexpr const char* kRememberedDrive = "mainWindow.drive";
// Settings key set to true when the first run finishes. armFirstRun reads it, and a missing value
// counts as false, that is, not yet asked.
constexpr const char* kStorageAsked = "firstRun.storageAsked";

QString text(const std::string& s) { return QString::fromStdString(s); }

// True for the phases between signed out and signed in. routeToAccount compares this answer before
// and after a change, so a step from waiting to registering does not count as a move.
bool onItsWay(AccountPhase p) {
  return p == AccountPhase::waiting || p == AccountPhase::registering || p == AccountPhase::signingIn;
}

}  // namespace

MainWindowView::MainWindowView(MainWindowModels models, MainWindowPieces pieces, QObject* parent)
    : QObject(parent),
      models_(std::move(models)),
      browser_(std::make_unique<MainBrowser>(std::move(pieces.browser))),
      trashes_(std::make_unique<DriveTrashes>(std::move(pieces.trashes))),
      clock_(std::move(pieces.beat)),
      shell_(new MainWindowShell(this)),
      state_(new MainWindowState(this)),
      previews_(new PreviewService(this)),
      log_(desktop::appLogger("main-win")) {
  // The actions and the sheets' inputs are closures that look up the view's members when called,
  // not when built. That is why they can be made here, before the alerts, the places and the first
  // run exist.
  actions_ = new WindowActions(makeActions(), this);
  sheets_ = new WindowSheets(sheetInputs(), this);
  // The question's browser sign-in is the window's account's.
  if (models_.freshSignIn) models_.freshSignIn->setAccount(models_.account);
  // What the sheets read: the drives and their mounts (read afresh on every beat too), the
  // network, the account and its note.
  connect(this, &MainWindowView::beatChanged, sheets_, &WindowSheets::refresh);
  // The create-drive object is made and dropped by this connection alone: code that flips
  // root_.creating has to emit rootChanged, or the form neither appears nor goes.
  connect(this, &MainWindowView::rootChanged, this, &MainWindowView::followCreating);
  connect(browser_.get(), &MainBrowser::onlineChanged, sheets_, &WindowSheets::refresh);
  if (auto* drives = models_.drives) {
    connect(drives, &mounting::Drives::mountsChanged, sheets_, &WindowSheets::refresh);
    // A versions sheet follows its file as saves land on the drive.
    connect(drives, &mounting::Drives::journalMoved, sheets_,
            [sheets = sheets_](const QString& id) { sheets->driveChanged(id.toStdString()); });
  }
  if (auto* account = models_.account) {
    connect(account, &account::AccountModel::stateChanged, sheets_, &WindowSheets::refresh);
    connect(account, &account::AccountModel::noteChanged, sheets_, &WindowSheets::refresh);
    connect(account, &account::AccountModel::inviteOutcomeChanged, sheets_, &WindowSheets::refresh);
  }
  shell_->setState(state_);
  shell_->setActions(actions_);
  // A drive that is not mounted is drawn with the same ghost art as in the tray.
  {
    const TrayDriveServices art;
    shell_->setDriveGhost(QVariantMap{{QStringLiteral("dark"), art.ghostDark}, {QStringLiteral("light"), art.ghostLight}});
  }
  // Set once by hand, because the connection below reports later changes and not the value the
  // browser starts with.
  shell_->setBrowserOffline(!browser_->online());
  connect(browser_.get(), &MainBrowser::onlineChanged, shell_, [this] { shell_->setBrowserOffline(!browser_->online()); });
  previews_->follow(*browser_);
  // Has to exist before the first refreshShell, which calls alerts_ without a null check, though
  // it does check places_.
  alerts_ = new WindowAlerts(
      {models_.drives, models_.account, models_.safeguards, models_.cache, models_.finder, models_.navigator,
       models_.agent},
      [this] { return browser_->driveID(); }, [this] { state_->setRoute(QStringLiteral("account")); }, this);

  // The place panels: what they read of the window, and what they may ask of it. The settings,
  // team, account and drive places draw from one live object kept as long as the window.
  {
    PlacesLivePieces livePieces;
    if (models_.settingsPieces) livePieces.service = models_.settingsPieces();
    livePieces.appVersion = QCoreApplication::applicationVersion().toStdString();
    livePieces.home = platform::Places::from_environment().home();
    livePieces.takeOver = models_.takeOver;
    places_live_ = new PlacesLive({models_.cache, models_.drives, models_.transfers, models_.safeguards,
                                   models_.updates, models_.offer, models_.account, models_.devices, models_.finder,
                                   models_.palette, models_.diagnostics, models_.agent, models_.defaults},
                                  std::move(livePieces), this);
    PlacesInputs in;
    in.pageDrive = [this] { return browser_->page().drive; };
    in.driveID = [this] { return browser_->driveID(); };
    // Gives null when no listed drive is shown or when the container directory is unknown, since a
    // trash model is looked up by drive id and socket path together.
    in.currentTrash = [this]() -> models::TrashModel* {
      const mounting::DriveMount* mount = currentMount();
      const std::optional<std::string> socket = mount ? socketPath(*mount) : std::nullopt;
      return socket ? trashes_->model(mount->id(), *socket) : nullptr;
    };
    in.copyFolder = spine::thisCopyFolder();
    in.home = platform::Places::from_environment().home();
    in.account = models_.account;
    in.devices = models_.devices;
    in.safeguards = models_.safeguards;
    in.navigator = models_.navigator;
    in.live = places_live_;
    PlacesHands hands;
    hands.openDrive = [this](const std::string& id, DriveTab tab) { show(WindowAsk{WindowAsk::Drive{id, tab}}); };
    hands.backToFiles = [this] { state_->setRoute(QString()); };
    hands.invite = [this] { actions_->actions().invite(); };
    hands.transfer = [this] { sheets_->showTransfer(); };
    hands.newDrive = [this] { actions_->actions().newDrive(); };
    // Starts the tour from 0 on a fresh copy of the root state. apply sees that tour differs and
    // emits rootChanged, which a direct write to root_ would not do.
    hands.showMeAround = [this] {
      RootState s = rootState();
      s.tour = 0;
      apply(s);
    };
    hands.openDriveAccess = [this] { sheets_->openDriveAccess(); };
    hands.takeOver = models_.takeOver;
    places_ = new WindowPlaces(state_, std::move(in), std::move(hands), this);
    // Tells the live places which place and drive are shown. It is connected for later changes and
    // then called once, so they do not start without a route.
    const auto route = [this] { places_live_->setRoute(places_->place(), browser_->driveID()); };
    connect(places_, &WindowPlaces::changed, places_live_, route);
    route();
  }

  connect(browser_.get(), &MainBrowser::pageChanged, this, [this] {
    refreshShell();
    updatePlayerKey();
  });
  // The player depends on the navigation (cinema and selection) as well as on the page, so both
  // signals lead to updatePlayerKey.
  connect(state_, &MainWindowState::changed, this, &MainWindowView::updatePlayerKey);
  connect(trashes_.get(), &DriveTrashes::changed, this, &MainWindowView::refreshShell);
  if (auto* drives = models_.drives) {
    // Follows the mounts already in the list; drivesChanged repeats this for mounts that come
    // later.
    followMounts();
    connect(drives, &mounting::Drives::mountsChanged, this, &MainWindowView::drivesChanged);
    connect(drives, &mounting::Drives::windowRequestChanged, this, &MainWindowView::takeWindowRequest);
  }
  if (auto* account = models_.account) {
    // The starting value to compare against: the handler below moves to the account place when the
    // value differs from the last one seen, so a signal that carries the same value does not pull
    // the person away.
    show_account_ = account->showAccount();
    connect(account, &account::AccountModel::stateChanged, this, &MainWindowView::accountChanged);
    connect(account, &account::AccountModel::profileChanged, this, &MainWindowView::refreshShell);
    connect(account, &account::AccountModel::showAccountChanged, this, [this] {
      if (models_.account->showAccount() == show_account_) return;
      show_account_ = models_.account->showAccount();
      state_->setRoute(QStringLiteral("account"));
    });
  }
  if (auto* transfers = models_.transfers) {
    connect(transfers, &models::Transfers::rowsChanged, this, &MainWindowView::refreshShell);
    connect(transfers, &models::Transfers::elsewhereChanged, this, &MainWindowView::refreshShell);
    connect(transfers, &models::Transfers::openElsewhereChanged, this, &MainWindowView::refreshShell);
    connect(transfers, &models::Transfers::noteChanged, this, &MainWindowView::refreshShell);
  }
  if (auto* navigator = models_.navigator) {
    // The navigator keeps the callback and may call it after this view has gone, so it holds a
    // QPointer and not a bare this.
    QPointer<MainWindowView> self(this);
    navigator->watch([self] {
      if (!self) return;
      // A change made while taking an ask is heard again once the ask is gone.
      QMetaObject::invokeMethod(self, [self] {
        if (!self) return;
        self->takeSettingsAsk();
        self->takeVersionsAsk();
      }, Qt::QueuedConnection);
    });
  }
  // The list drivesChanged compares with. Left empty, the first mountsChanged would look like a
  // new set of drives even when the ids are the same.
  for (mounting::DriveMount* m : models_.drives ? models_.drives->mounts() : std::vector<mounting::DriveMount*>{})
    drive_ids_.push_back(m->id());
  // Recorded before any account change is handled, so the first call of routeToAccount has a true
  // earlier value to compare with.
  was_on_its_way_ = onItsWay(phase());
  first_run_ = new firstrun::FirstRunLive(
      firstrun::FirstRunPieces::live(models_.account, models_.drives, models_.cache, models_.defaults, models_.files,
                                     [this](const QString& exit) { finishFirstRun(exit); }),
      this);
  armFirstRun();
  refreshShell();
  // Starts as the key for no cinema, no clip and no folder path, so an update that gives the same
  // key returns without loading a player.
  player_key_ = views::playerKey(false, std::nullopt, false);
}

// The tick given to the clock in appeared captures a bare this, so the clock has to stop before
// the view's members go.
MainWindowView::~MainWindowView() {
  if (clock_) clock_->stop();
}

// ---- Reading the models ----

AccountPhase MainWindowView::phase() const {
  // The tests run in order of precedence: a session wins over a sign-in still marked as running,
  // then waiting, registering and signing in. No account model, or none of these states, reads as
  // signed out.
  if (!models_.account) return AccountPhase::signedOut;
  const account::AccountState& s = models_.account->state();
  if (s.session()) return AccountPhase::signedIn;
  if (s.waiting()) return AccountPhase::waiting;
  if (s.registering()) return AccountPhase::registering;
  if (s.signingIn()) return AccountPhase::signingIn;
  return AccountPhase::signedOut;
}

bool MainWindowView::showsFirstRun() const { return views::showsFirstRun(phase(), root_.firstRunActive); }

// Keeps the order of the drives' mounts(). The functions in views answer with an index into this
// list and openDrive uses that index on mounts(), so filtering or sorting here would open the
// wrong drive.
std::vector<RootDrive> MainWindowView::rootDrives() const {
  std::vector<RootDrive> out;
  if (!models_.drives) return out;
  for (const mounting::DriveMount* m : models_.drives->mounts()) {
    RootDrive d{m->id(), m->name(), m->socketName(), std::nullopt};
    // An empty path property means the drive is not mounted, and is passed on as no path rather
    // than as an empty string.
    if (const QString path = m->smb().property("mountPath").toString(); !path.isEmpty()) d.mountPath = path.toStdString();
    out.push_back(std::move(d));
  }
  return out;
}

MWDrive MainWindowView::rowOf(const mounting::DriveMount& mount) const {
  MWDrive d;
  d.id = mount.id();
  d.name = mount.name();
  d.colour = models_.defaults ? mounting::storedDriveColourName(*models_.defaults, mount.id()) : "pitch";
  if (auto art = mounting::driveColourArtName(text(d.colour))) d.image = "image://drivecolour/" + art->toStdString();
  const mounting::SmbMount& smb = mount.smb();
  d.mounted = smb.property("mounted").toBool();
  d.line = smb.property("statusLine").toString().toStdString();
  d.working = smb.property("working").toBool();
  // A failure met while the share was mounted is not this row's to show.
  if (const mounting::MountFailureMemo& memo = smb.failure(); memo.failure && !memo.whileMounted)
    d.mountFailure = memo.failure;
  return d;
}

std::vector<MWDrive> MainWindowView::driveRows() const {
  std::vector<MWDrive> rows;
  if (!models_.drives) return rows;
  for (const mounting::DriveMount* m : models_.drives->mounts()) rows.push_back(rowOf(*m));
  return rows;
}

// Joins the container directory and the mount's socket name: "/run/x" and "a.sock" give
// "/run/x/a.sock". With no container there is no path, and callers then do without the daemon: the
// trash count stays 0, for one.
std::optional<std::string> MainWindowView::socketPath(const mounting::DriveMount& mount) const {
  if (!models_.container) return std::nullopt;
  return *models_.container + "/" + mount.socketName();
}

// root_.nav is only the copy from the last apply, while the live navigation may have moved in
// state_ since. Building a new state from root_ directly would therefore undo those moves when
// applied.
RootState MainWindowView::rootState() const {
  RootState s = root_;
  s.nav = state_->navigation();
  return s;
}

void MainWindowView::apply(const RootState& state) {
  // Compared before root_ is overwritten. A change of navigation alone emits no rootChanged, as
  // state_ is told of it through setNavigation.
  const bool changed = state.creating != root_.creating || state.tour != root_.tour ||
                       state.firstRunActive != root_.firstRunActive;
  root_ = state;
  // Set before rootChanged goes out, so its listeners already find the new navigation.
  state_->setNavigation(state.nav);
  if (changed) emit rootChanged();
}

// ---- The gate ----

void MainWindowView::armFirstRun() {
  const bool asked = models_.defaults && models_.defaults->boolValue(kStorageAsked).value_or(false);
  const bool armed = views::armFirstRun(phase(), asked, root_.firstRunActive);
  if (armed != root_.firstRunActive) {
    root_.firstRunActive = armed;
  }
  // Emitted even when the armed flag stays the same, because showsFirstRun also depends on the
  // account's phase, which may be what just changed.
  emit rootChanged();
}

void MainWindowView::accountChanged() {
  // Signed in mid-run, the first run goes on to its storage and all-set screens and ends through
  // finishFirstRun.
  armFirstRun();
  routeToAccount();
  refreshShell();
}

firstrun::FirstRunLive* MainWindowView::firstRun() const { return first_run_.data(); }
QObject* MainWindowView::firstRunObject() const { return first_run_.data(); }

QObject* MainWindowView::createDriveObject() const { return create_drive_.data(); }

// Brings create_drive_ in line with root_.creating. rootChanged also fires for the tour and the
// first run, and the first test makes those calls do nothing.
void MainWindowView::followCreating() {
  if (root_.creating == (create_drive_ != nullptr)) return;
  if (!root_.creating) {
    // Deleted later and not at once, because the close may come from the object's own callback:
    // p.close runs closeCreating, which emits rootChanged and ends up here while the object is
    // still on the call stack.
    create_drive_->deleteLater();
    create_drive_ = nullptr;
    emit createDriveChanged();
    return;
  }
  createdrive::CreateDrivePieces p = createdrive::CreateDrivePieces::live();
  p.account = models_.account;
  p.drives = models_.drives;
  p.defaults = models_.defaults;
  // The people side is passed on only when the settings pieces can be made and carry a control;
  // otherwise p.people keeps what live() gave it.
  if (models_.settingsPieces)
    if (const std::optional<LiveControlPieces> control = models_.settingsPieces().control) p.people = control->peopleSide();
  p.disk = models_.cache && !models_.cache->volume().empty() ? models_.cache->volume() : "this computer";
  QPointer<MainWindowView> self(this);
  p.close = [self] {
    if (self) self->closeCreating();
  };
  p.land = [self](const std::string& id) {
    if (self) self->landCreated(QString::fromStdString(id));
  };
  auto* live = new createdrive::CreateDriveLive(std::move(p), this);
  // Stored before appear(), so a rootChanged raised in the meantime finds the flag and the object
  // in agreement and does not build a second one.
  create_drive_ = live;
  live->appear();
  emit createDriveChanged();
}

void MainWindowView::firstRunSignIn() {
  if (models_.account) models_.account->signIn(std::optional<std::string>{});
}

void MainWindowView::finishFirstRun(const QString& exit) {
  // Written before the state is applied, so an armFirstRun that follows reads the storage question
  // as already asked.
  if (models_.defaults) (void)models_.defaults->set(kStorageAsked, true);
  // An exit name other than "tour" or "makeDrive" counts as done.
  FirstRunExit e = FirstRunExit::done;
  if (exit == QLatin1String("tour")) e = FirstRunExit::tour;
  else if (exit == QLatin1String("makeDrive")) e = FirstRunExit::makeDrive;
  apply(views::finishFirstRun(rootState(), e));
  // apply stays silent when creating, tour and firstRunActive are all unchanged; this covers that
  // case. Listeners can hear rootChanged twice in a row, so they have to bear a repeat as
  // followCreating does.
  emit rootChanged();
}

void MainWindowView::tourNext() { apply(views::tourNext(rootState())); }
void MainWindowView::tourBack() { apply(views::tourBack(rootState())); }
void MainWindowView::closeTour() { apply(views::closeTour(rootState())); }

// ---- Appearing and the beat ----

void MainWindowView::appeared() {
  on_screen_ = true;
  if (models_.transfers) models_.transfers->start();
  if (models_.trash) models_.trash->reload();
  if (models_.drives) {
    // Paired with setShown(false) in disappeared.
    models_.drives->setShown(true);
    models_.drives->refresh();
  }
  if (models_.refreshDevices) models_.refreshDevices();
  if (models_.refreshFinder) models_.refreshFinder();
  // The feed is asked when a check is due, as the tray does when it opens.
  if (models_.updates) models_.updates->checkIfDue("window opened");
  if (models_.drives) {
    models_.drives->refreshMountStates();
    // One after another, the window not waiting for any of them.
    std::vector<QPointer<mounting::SmbMount>> mounted;
    // The list is fixed here: a share that mounts while the checks run is not added. The entries
    // are QPointers because a share may be destroyed before its turn comes.
    for (mounting::DriveMount* m : models_.drives->mounts())
      if (m->smb().property("mounted").toBool()) mounted.emplace_back(&m->smb());
    // The function sits behind a shared pointer so that each check's callback can start the next.
    // With shares A, B and C where B has gone, call 0 checks A, call 1 skips B and checks C, and
    // call 3 finds the end.
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [mounted, next](size_t i) {
      while (i < mounted.size() && !mounted[i]) ++i;
      // At the end the function empties itself. It holds the pointer that owns it, so without this
      // the pair would keep each other and the list alive.
      if (i >= mounted.size()) {
        *next = nullptr;
        return;
      }
      mounted[i]->checkLivenessThen([next, i] {
        if (*next) (*next)(i + 1);
      });
    };
    (*next)(0);
  }
  // Only a signed-out account is sent to the account place; a sign-in on its way keeps the route
  // it has.
  if (phase() == AccountPhase::signedOut) state_->setRoute(QStringLiteral("account"));
  // The usual drive is opened first and the requests follow, so a drive asked for by name replaces
  // the default and not the other way round.
  chooseDrive();
  takeWindowRequest();
  takeSettingsAsk();
  takeVersionsAsk();
  if (clock_) clock_->start([this] { beatTick(); });
}

// The player is paused and kept, and its key stays as it was, so nothing has to be loaded again
// for the same clip when the window returns.
void MainWindowView::disappeared() {
  on_screen_ = false;
  if (clock_) clock_->stop();
  if (models_.drives) models_.drives->setShown(false);
  if (player_) player_->pause();
  browser_->windowClosed();
}

void MainWindowView::beatTick() {
  ++beat_;
  emit beatChanged();
  // Runs on every beat, so a window that had no drive picks one up when the list fills. It comes
  // before the browser's own beat, which then works on the drive just chosen.
  chooseDrive();
  browser_->beat();
  // The rows read the mounts afresh on every beat.
  refreshShell();
}

// ---- Drives and hand-offs ----

void MainWindowView::openDrive(size_t index) {
  // The index counts into the drives' current mounts(), and one past the end is ignored. Callers
  // find it and use it at once, since a changed list would give it another meaning.
  if (!models_.drives || index >= models_.drives->mounts().size()) return;
  const mounting::DriveMount& mount = *models_.drives->mounts()[index];
  std::optional<std::string> root;
  if (const QString path = mount.smb().property("mountPath").toString(); !path.isEmpty()) root = path.toStdString();
  // Also called for the drive already shown: mountThen does so after a mount, to hand the browser
  // the root path it lacked before.
  browser_->open(rowOf(mount), socketPath(mount), root);
}

void MainWindowView::chooseDrive() {
  if (!models_.drives) return;
  if (models_.drives->mounts().empty()) {
    browser_->showNoDrive(models_.drives->note());
    return;
  }
  std::optional<std::string> remembered;
  if (models_.defaults) remembered = models_.defaults->textValue(kRememberedDrive);
  // No answer means the browser stays as it is, which matters because this runs on each beat and
  // not just when the window opens.
  if (auto i = views::chooseDrive(rootDrives(), browser_->driveID(), remembered)) openDrive(*i);
}

void MainWindowView::followMounts() {
  // The drive list never removes a mount, so each share is followed once for as long as it lives.
  for (mounting::DriveMount* m : models_.drives->mounts()) {
    const mounting::SmbMount* smb = &m->smb();
    // UniqueConnection makes repeated calls harmless, and Qt can only spot a repeat when the slot
    // is a member function. A lambda in its place would not get that check, and refreshes could
    // pile up with each change of the list.
    connect(smb, &mounting::SmbMount::workingChanged, this, &MainWindowView::refreshShell, Qt::UniqueConnection);
    connect(smb, &mounting::SmbMount::mountPathChanged, this, &MainWindowView::refreshShell, Qt::UniqueConnection);
    connect(smb, &mounting::SmbMount::statusLineChanged, this, &MainWindowView::refreshShell, Qt::UniqueConnection);
    connect(smb, &mounting::SmbMount::failureChanged, this, &MainWindowView::refreshShell, Qt::UniqueConnection);
  }
}

void MainWindowView::drivesChanged() {
  std::vector<std::string> ids;
  for (mounting::DriveMount* m : models_.drives->mounts()) ids.push_back(m->id());
  followMounts();
  // Refreshed before the ids are compared, since the signal may report a change in a mount while
  // the set of drives is the same.
  refreshShell();
  // Compares order as well as content: going from a, b to b, a counts as a change and lets a drive
  // be chosen again.
  if (ids == drive_ids_) return;
  drive_ids_ = std::move(ids);
  chooseDrive();
  // takeVersionsAsk can leave an ask with the navigator; a changed drive list gives that ask
  // another try.
  takeVersionsAsk();
}

void MainWindowView::takeWindowRequest() {
  if (!models_.drives || !models_.drives->windowRequest()) return;
  // Copied out before the request is cleared, and cleared before it is acted on, so a nested call
  // finds nothing left to take.
  const std::string id = *models_.drives->windowRequest();
  models_.drives->clearWindowRequest();
  const RootOutcome out = views::takeWindowRequest(id, rootState(), rootDrives());
  apply(out.state);
  if (out.open) openDrive(*out.open);
}

void MainWindowView::takeSettingsAsk() {
  if (!models_.navigator) return;
  if (auto ask = models_.navigator->takeAsked()) show(*ask);
}

void MainWindowView::show(const WindowAsk& ask) {
  // The navigator keeps the section, tab or person asked for, for the place to open on.
  if (models_.navigator) models_.navigator->open(ask);
  // The team place opens on the person asked for: their card, as a click on their row opens it.
  if (const auto* person = std::get_if<WindowAsk::Person>(&ask.place))
    if (LiveTeam* team = places_live_ ? places_live_->service().liveTeam() : nullptr) selectMember(*team, person->id);
  // The next state is worked out in full and applied first; the drive is opened afterwards, and
  // only when the answer names one. Without one, the browser stays on its drive.
  const RootOutcome out = views::show(ask, rootState(), rootDrives(), browser_->driveID());
  apply(out.state);
  if (out.open) openDrive(*out.open);
}

void MainWindowView::takeVersionsAsk() {
  if (!models_.navigator || !models_.navigator->versionsAsked()) return;
  const VersionsAsk ask = *models_.navigator->versionsAsked();
  // Taken once, so the index in out.sheet points into the same list the decision was made from.
  const std::vector<RootDrive> drives = rootDrives();
  const VersionsOutcome out = views::takeVersionsAsk(ask, rootState(), drives, browser_->driveID());
  // The ask stays with the navigator, uncleared, to be looked at again when the window appears,
  // the drive list changes or the navigator reports a change.
  if (out.keep) return;
  models_.navigator->clearVersionsAsked();
  apply(out.state);
  // The drive is opened before the sheet and the note, so the note is shown by a browser already
  // on the drive concerned.
  if (out.open) openDrive(*out.open);
  if (out.sheet) sheets_->showVersions(VersionsSubject{drives[*out.sheet].name, drives[*out.sheet].id, ask.path, false, std::nullopt});
  if (out.note) browser_->showNote(*out.note);
}

void MainWindowView::routeToAccount() {
  const AccountPhase now = phase();
  // Only a change of whether the account is on its way moves the route.
  if (was_on_its_way_ == onItsWay(now)) return;
  was_on_its_way_ = onItsWay(now);
  if (auto route = views::routeToAccount(now, state_->navigation().route)) {
    WindowNavigation nav = state_->navigation();
    nav.route = *route;
    state_->setNavigation(nav);
  }
}

// ---- Sheets, overlays and the player ----

SheetInputs MainWindowView::sheetInputs() {
  SheetInputs in;
  // The sheets call these closures long after this returns, so each checks the view first and
  // answers with an empty value if it has gone. For online that answer is true, so a missing view
  // does not read as a lost network.
  QPointer<MainWindowView> self(this);
  in.drives = [self] { return self ? self->rootDrives() : std::vector<RootDrive>{}; };
  in.container = [self] { return self ? self->models_.container : std::nullopt; };
  in.online = [self] { return !self || self->browser_->online(); };
  in.relistQuietly = [self] {
    if (self) self->browser_->relist(true);
  };
  in.mount = [self](const std::string& id) {
    if (!self || !self->models_.safeguards) return;
    mounting::DriveMount* m = self->mountOf(id);
    if (!m) return;
    // The sheet hears of the mount when it lands, not on the next beat.
    connect(&m->smb(), &mounting::SmbMount::mountPathChanged, self->sheets_, &WindowSheets::refresh,
            Qt::SingleShotConnection);
    // Asked for after the connection is made, so a mount that lands at once is still heard.
    self->models_.safeguards->mountUnprompted(&m->smb());
  };
  in.account = [self]() -> std::optional<TeamAccount> {
    if (!self || !self->models_.account) return std::nullopt;
    const account::SignedIn* s = self->models_.account->state().session();
    if (!s) return std::nullopt;
    return TeamAccount{s->orgName, s->role};
  };
  in.inviteAnswer = [self]() -> std::optional<InviteAnswer> {
    if (!self || !self->models_.account) return std::nullopt;
    const auto& outcome = self->models_.account->inviteOutcome();
    if (!outcome) return std::nullopt;
    return InviteAnswer{outcome->sentence, outcome->invited};
  };
  in.invite = [self](const std::string& email, const std::string& role) {
    if (self && self->models_.account) self->models_.account->invite(email, role);
  };
  in.driveRows = [self] { return self ? self->driveRows() : std::vector<MWDrive>{}; };
  in.openDriveAccess = [self] {
    if (!self || !self->browser_->driveID()) return;
    self->show(WindowAsk{WindowAsk::Drive{*self->browser_->driveID(), DriveTab::access}});
  };
  return in;
}

void MainWindowView::closeCreating() {
  // Writes the flag directly and leaves navigation alone; landCreated is the way out that also
  // moves the window. The signal makes followCreating drop the form.
  if (!root_.creating) return;
  root_.creating = false;
  emit rootChanged();
}

// Clears whatever could cover the new drive (overlay, cinema, selection, route) together with
// creating, in one apply, which also retires the form. A drive id not in the list opens nothing
// and the browser stays where it was.
void MainWindowView::landCreated(const QString& driveID) {
  RootState s = rootState();
  s.creating = false;
  s.nav.overlay.reset();
  s.nav.cinema = false;
  s.nav.selection.reset();
  s.nav.route = MWRoute{};
  apply(s);
  if (auto i = indexOf(driveID.toStdString())) openDrive(*i);
}

QObject* MainWindowView::playerObject() const { return player_.get(); }

// Runs on each page and navigation change, yet loads a player only when the key differs; otherwise
// a plain relist would restart the clip. Whether the browser has a folder path is part of the key,
// so a change in that alone can load again.
void MainWindowView::updatePlayerKey() {
  const WindowNavigation& nav = state_->navigation();
  const std::optional<MWItem> clip = cinemaItem(browser_->page(), nav.selection);
  std::string key = views::playerKey(nav.cinema, clip, browser_->folderPath().has_value());
  if (key == player_key_) return;
  // Stored before loading, so an update raised during the load compares with the new key.
  player_key_ = std::move(key);
  loadPlayer();
}

// The old player is paused, the next one is made, and then the old one is replaced. Outside
// cinema, or with no clip selected, player_ becomes null, and playerChanged is emitted for that as
// well.
void MainWindowView::loadPlayer() {
  if (player_) player_->pause();
  const WindowNavigation& nav = state_->navigation();
  const std::optional<MWItem> clip = cinemaItem(browser_->page(), nav.selection);
  std::unique_ptr<QMediaPlayer> next;
  if (nav.cinema && clip) next = browser_->player(*clip);
  player_ = std::move(next);
  emit playerChanged();
}

// ---- The shell's inputs ----

MWPage MainWindowView::decoratedPage() const {
  return decoratedPage(driveRows());
}

// Takes the rows as an argument so refreshShell can use one reading of the mounts for both the
// page and the drive list, and the two cannot disagree.
MWPage MainWindowView::decoratedPage(const std::vector<MWDrive>& rows) const {
  if (!models_.transfers) return views::decoratedPage(browser_->page(), rows, {}, {}, {});
  return views::decoratedPage(browser_->page(), rows, models_.transfers->rows(), models_.transfers->elsewhere(),
                              models_.transfers->openElsewhere());
}

// Rebuilds each value from the models and keeps no partial updates, so it can be connected to many
// signals and called in any order or twice in a row. It has to stay cheap, as the beat calls it
// too.
void MainWindowView::refreshShell() {
  const std::vector<MWDrive> rows = driveRows();
  shell_->setPage(decoratedPage(rows));
  QVariantList drives;
  for (const MWDrive& d : rows) drives.push_back(driveFields(d));
  shell_->setDrives(drives);
  // Stays an invalid QVariant without a session, which QML sees as undefined, so signed out can be
  // told apart from a workspace with empty fields.
  QVariant workspace;
  QString name;
  QUrl picture;
  if (models_.account) {
    if (const account::SignedIn* s = models_.account->state().session()) {
      workspace = QVariantMap{{"id", text(s->orgID)}, {"name", text(s->orgName)}, {"email", text(s->email)},
                              {"role", text(s->role)}};
      const auto& profile = models_.account->profile();
      // The session's name comes first, then the profile's, then the email. A session without a
      // name, with a profile named "Ada", shows "Ada"; with neither, it shows the address.
      name = text(s->name.value_or(profile.name.value_or(s->email)));
      if (auto p = s->picture ? s->picture : profile.picture) picture = QUrl(text(*p));
    }
  }
  shell_->setWorkspace(workspace);
  shell_->setAccountName(name);
  shell_->setAccountPicture(picture);
  shell_->setTransfers(models_.transferRows ? models_.transferRows() : QVariantList{});
  shell_->setTransfersNote(models_.transfers ? text(models_.transfers->note()) : QString());
  // Stays 0 when no listed drive is shown or the socket path is unknown, so the count of the
  // previous drive does not linger.
  int trash = 0;
  if (const mounting::DriveMount* m = currentMount())
    if (auto socket = socketPath(*m)) trash = static_cast<int>(trashes_->model(m->id(), *socket)->rows().size());
  shell_->setTrashCount(trash);
  if (places_) places_->refresh();
  alerts_->refresh();
}

// ---- Mounting first, and copying in ----

mounting::DriveMount* MainWindowView::mountOf(const std::string& id) const {
  // The pointer belongs to the drives model. Code that waits keeps the id or a QPointer, not this
  // pointer.
  if (!models_.drives) return nullptr;
  for (mounting::DriveMount* m : models_.drives->mounts())
    if (m->id() == id) return m;
  return nullptr;
}

std::optional<size_t> MainWindowView::indexOf(const std::string& id) const {
  if (!models_.drives) return std::nullopt;
  const auto& mounts = models_.drives->mounts();
  for (size_t i = 0; i < mounts.size(); ++i)
    if (mounts[i]->id() == id) return i;
  return std::nullopt;
}

// Null both when the browser shows no drive and when its drive is not in the list, so callers have
// one test for the two.
mounting::DriveMount* MainWindowView::currentMount() const {
  return browser_->driveID() ? mountOf(*browser_->driveID()) : nullptr;
}

// Ties a message to the drive it is about. If an action starts on drive A and the person moves to
// B before it ends, the sentence is dropped rather than shown over B's files.
std::function<void(const std::string&)> MainWindowView::noteWhileShowing(std::string driveID) {
  QPointer<MainWindowView> self(this);
  return [self, driveID = std::move(driveID)](const std::string& sentence) {
    if (!self || self->browser_->driveID() != driveID) return;
    self->browser_->showNote(sentence);
  };
}

void MainWindowView::mountThen(mounting::DriveMount& mount, std::function<void(const std::string&)> go,
                               std::function<void(const std::string&)> failed) {
  // The action was asked for; mounting its drive is not a second question.
  if (models_.safeguards) models_.safeguards->unprompted(spine::Safeguard::Action::mount);
  // The name and id are copied and the share is held by a QPointer, because the mount reference
  // cannot be relied on once this function has returned.
  QPointer<mounting::SmbMount> smb(&mount.smb());
  QPointer<MainWindowView> self(this);
  const std::string name = mount.name();
  const std::string id = mount.id();
  smb->mountThen([self, smb, name, id, go = std::move(go), failed = std::move(failed)](int32_t) {
    // If the view or the share has gone, neither go nor failed is called, so callers must not
    // count on one of them running.
    if (!self || !smb) return;
    // What is mounted now decides, whatever the attempt's code said.
    openOrExplain(
        *smb,
        [self, id, go](const std::string& path) {
          // The browser shown on this drive learns its mount root, for its files and previews.
          if (self->browser_->driveID() == id)
            if (auto i = self->indexOf(id)) self->openDrive(*i);
          // Called after openDrive, so the browser already has the mount root when the waiting
          // action runs.
          go(path);
        },
        failed, name);
  });
}

void MainWindowView::beginCopy(const std::string& mountPath, const FilePaths& sources,
                               const std::vector<std::string>& components, const std::string& destinationName,
                               const std::string& driveName) {
  // The destination is built from single path names: "/mnt/d" with "a" and "b" gives "/mnt/d/a/b",
  // and an empty list gives the root itself. Names have to be relative, as appending an absolute
  // path would replace all that came before.
  std::filesystem::path destination(mountPath);
  for (const std::string& c : components) destination /= c;
  // One source is named by its file name, so "/home/u/report.pdf" shows as "report.pdf"; three
  // sources show as "3 items".
  const std::string label =
      sources.size() == 1 ? std::filesystem::path(sources.front()).filename().string() : std::to_string(sources.size()) + " items";
  browser_->showNote("Copying " + label + " into " + destinationName + "\u2026");
  (void)browser_->copyIn(sources, CopyInTarget{destination.string(), mountPath, destinationName, driveName});
}

void MainWindowView::copyChosen(const QList<QUrl>& urls) {
  choose_copy_title_.clear();
  FilePaths sources;
  // Addresses that are not local files are left out, and if none remain no copy is started. No
  // target is passed, which the copyIn action reads as the folder shown.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) sources.push_back(url.toLocalFile().toStdString());
  if (!sources.empty()) actions_->actions().copyIn(sources, std::nullopt);
}

void MainWindowView::chooseCopyCancelled() { choose_copy_title_.clear(); }

const MWActions& MainWindowView::actions() const { return actions_->actions(); }

// ---- The file manager and the drives ----

void MainWindowView::revealOrOpen(const std::optional<MWItem>& item, bool open) {
  mounting::DriveMount* mount = currentMount();
  if (!mount) return;
  // Worked out before any mounting, from the page the person acted on: mountThen may reopen the
  // drive, and the page may have changed by the time the mount lands.
  const std::vector<std::string> components = browser_->pathComponents(item);
  const std::string name = mount->name();
  const std::shared_ptr<const desktop::FileManager> files = models_.files;
  auto note = noteWhileShowing(mount->id());
  // One closure serves both ways: it runs at once if the drive is mounted, or after mountThen if
  // not. It captures values and not the view, so it does not depend on what the window shows by
  // then.
  auto hand = [components, name, files, note, open](const std::string& root) {
    if (!files) return;
    if (open) openItem(root, components, note, name, *files);
    else showInFinder(root, components, note, name, *files);
  };
  if (const auto& path = mount->smb().mountPath()) return hand(*path);
  mountThen(*mount, hand, note);
}

void MainWindowView::revealDrive(const std::string& id) {
  mounting::DriveMount* mount = mountOf(id);
  if (!mount) return;
  const std::string name = mount->name();
  const std::shared_ptr<const desktop::FileManager> files = models_.files;
  auto note = noteWhileShowing(id);
  auto hand = [name, files, note](const std::string& root) {
    if (files) showInFinder(root, {}, note, name, *files);
  };
  if (const auto& path = mount->smb().mountPath()) return hand(*path);
  // The window moves to the drive before mounting it, because noteWhileShowing drops a failure for
  // a drive not shown and mountThen gives the new root only to a browser on that drive. A drive
  // already mounted returns above, and the window stays where it is.
  if (browser_->driveID() != id) {
    WindowNavigation nav = state_->navigation();
    nav.selection.reset();
    nav.route = MWRoute{};
    state_->setNavigation(nav);
    if (auto i = indexOf(id)) openDrive(*i);
  }
  mountThen(*mount, hand, note);
}

void MainWindowView::eject(const std::string& id) {
  mounting::DriveMount* mount = mountOf(id);
  if (!mount || !models_.safeguards || !models_.driveServices) return;
  // One flow per mount, its child: a mount that goes takes its flow along, and a new mount object of
  // the same drive gets a new one.
  QPointer<TrayDriveLive>& flow = ejects_[id];
  // The QPointer turns null when the mount deletes its child, so this one test covers a first
  // eject as well as a replaced mount. A second eject on the same mount goes to the flow already
  // there.
  if (!flow) flow = new TrayDriveLive(mount, models_.safeguards, models_.drives, models_.navigator, models_.driveServices(), mount);
  flow->eject();
}

// ---- The actions ----

MWActions MainWindowView::makeActions() {
  MWActions act;
  QPointer<MainWindowView> self(this);
  act.openDrive = [self](const std::string& id) {
    if (!self) return;
    const std::optional<size_t> i = self->indexOf(id);
    if (!i) return;
    WindowNavigation nav = self->state_->navigation();
    // The selection belongs to the page being left, so it is cleared before the other drive opens.
    // An id that is no longer listed returns earlier and leaves the selection alone.
    nav.selection.reset();
    self->state_->setNavigation(nav);
    self->openDrive(*i);
  };
  act.openFolder = [self](const MWItem& item) {
    if (!self || !item.isFolder) return;
    std::vector<MWCrumb> trail = crumbs(item.id, self->browser_->page());
    // crumbs gives the way to the item and the item is added itself, so the opened folder becomes
    // the last crumb. The trail has to be set before the relist, which lists the folder it leads
    // to.
    trail.push_back(MWCrumb{item.id, item.name});
    self->browser_->setTrail(std::move(trail));
    self->browser_->relist(false);
  };
  act.openCrumb = [self](int index) {
    if (self) self->browser_->openCrumb(index);
  };
  act.pickView = [self](MWView view) {
    if (self) self->browser_->pickView(view);
  };
  act.retry = [self] {
    if (self) self->browser_->relist(false);
  };
  act.show = [self](const WindowAsk& ask) {
    if (self) self->show(ask);
  };
  // Closes the overlay and cinema and raises creating in one apply. The rootChanged that follows
  // makes the form; asking again while it is open changes nothing there.
  act.newDrive = [self] {
    if (!self) return;
    RootState s = self->rootState();
    s.nav.overlay.reset();
    s.nav.cinema = false;
    s.creating = true;
    self->apply(s);
  };
  act.fileURL = [self](const MWItem& item) -> std::optional<std::string> {
    if (!self) return std::nullopt;
    if (auto path = self->browser_->path(item)) return QUrl::fromLocalFile(text(*path)).toString().toStdString();
    return std::nullopt;
  };
  // The share sheet stands, saying links are on their way: Share… and New link open it.
  act.shareSoon = false;
  act.search = [self] {
    if (self && self->models_.search) self->models_.search();
  };
  act.keepOffline = [self](const MWItem& item) {
    // Keeping a file offline is asked of the daemon over the drive's socket, so without one the
    // action does nothing.
    if (!self || !self->browser_->socket()) return;
    (void)self->browser_->keepOffline(item, *self->browser_->socket());
  };
  act.makeOnlineOnly = [self](const MWItem& item) {
    if (!self || !self->browser_->socket()) return;
    (void)self->browser_->makeOnlineOnly(item, *self->browser_->socket(), item.badge == Badge::keptOffline);
  };
  act.reveal = [self](const std::optional<MWItem>& item) {
    if (self) self->revealOrOpen(item, false);
  };
  act.openFile = [self](const MWItem& item) {
    if (self) self->revealOrOpen(item, true);
  };
  act.copyIn = [self](const FilePaths& sources, const std::optional<MWItem>& target) {
    if (!self) return;
    mounting::DriveMount* mount = self->currentMount();
    if (!mount || sources.empty()) return;
    // Path, folder name and drive name are all taken now, before a mount that may be needed: the
    // copy goes to the folder that was shown or dropped on, even if the person browses on while
    // waiting. With no target, the page's own folder is meant.
    const std::vector<std::string> components = self->browser_->pathComponents(target);
    const std::string destination = target ? target->name : title(self->browser_->page());
    const std::string drive = mount->name();
    if (const auto& path = mount->smb().mountPath())
      return self->beginCopy(*path, sources, components, destination, drive);
    self->mountThen(
        *mount,
        [self, sources, components, destination, drive](const std::string& path) {
          if (self) self->beginCopy(path, sources, components, destination, drive);
        },
        [self](const std::string& sentence) {
          if (self) self->browser_->showNote(sentence);
        });
  };
  act.chooseCopy = [self] {
    if (!self || !self->currentMount()) return;
    // The message names the folder shown when the panel opens.
    self->choose_copy_title_ = text("Choose what to copy into " + title(self->browser_->page()) + ".");
    // The title goes out before the request to open the panel, so the panel finds its message
    // ready. The answer comes back through copyChosen or chooseCopyCancelled, and both clear the
    // title.
    emit self->chooseCopyTitleChanged();
    emit self->chooseCopyAsked();
  };
  act.chooseCopyFolder = [self] {
    if (!self || !self->currentMount()) return;
    self->choose_copy_title_ = text("Choose what to copy into " + title(self->browser_->page()) + ".");
    emit self->chooseCopyTitleChanged();
    emit self->chooseCopyFolderAsked();
  };
  act.transfer = [self](const models::Transfer& transfer, models::Transfer::Action action) {
    if (!self) return;
    switch (action) {
      case models::Transfer::Action::tryAgain:
        if (self->models_.retryTransfer) self->models_.retryTransfer(transfer);
        return;
      case models::Transfer::Action::signIn:
        // The alert column's sign-in: a sign-in, then the account place.
        self->alerts_->signInAgain();
        return;
      case models::Transfer::Action::freeUpSpace:
        // The storage settings are this application's own, a place of this window.
        self->show(WindowAsk{WindowAsk::Settings{SettingsSection::storage}});
        return;
      case models::Transfer::Action::showCopy:
        // Acts only on a transfer whose landing is in the kept state, since it is then that why is
        // used as the copy's path. A missing file manager also ends it here.
        if (!transfer.landing || transfer.landing->state != LandingLine::State::kept || !self->models_.files) return;
        {
          // A kept copy lies in the server's recovery folder: the folder it names is the one root.
          const std::string path = transfer.landing->why;
          // The copy's own parent is passed as the single root: for "/srv/r/a.txt" that is
          // "/srv/r".
          RevealInFinder::reveal(path, {std::filesystem::path(path).parent_path().string()}, false, *self->models_.files);
        }
        return;
    }
  };
  act.invite = [self] {
    if (!self) return;
    // The invitation comes up over the team place's People tab.
    if (self->models_.navigator) self->models_.navigator->setTeam(TeamTab::people);
    WindowNavigation nav = self->state_->navigation();
    nav.overlay.reset();
    nav.cinema = false;
    nav.route = MWRoute{MWPlace::team};
    self->state_->setNavigation(nav);
    self->sheets_->showInvite();
  };
  act.share = [self](const std::optional<MWItem>& item) {
    // The subject is made from the decorated page, with its drive rows and transfers added, as the
    // shell shows it, rather than from the browser's bare page.
    if (self) self->sheets_->showShare(shareSubject(self->decoratedPage(), item));
  };
  act.revealDrive = [self](const std::string& id) {
    if (self) self->revealDrive(id);
  };
  act.versions = [self](const MWItem& item) {
    if (!self || !self->browser_->driveID()) return;
    const mounting::DriveMount* mount = self->currentMount();
    if (!mount) return;
    // The item goes along with its path here; a versions ask from the navigator has just a path,
    // and passes no item and false for the folder flag.
    self->sheets_->showVersions(VersionsSubject{mount->name(), *self->browser_->driveID(),
                                                versionsPath(self->browser_->pathComponents(item)), item.isFolder, item});
  };
  act.mount = [self](const std::string& id) {
    if (!self || !self->models_.safeguards) return;
    if (mounting::DriveMount* mount = self->mountOf(id)) self->models_.safeguards->mountUnprompted(&mount->smb());
  };
  act.eject = [self](const std::string& id) {
    if (self) self->eject(id);
  };
  // Works on the drive shown, where the mount action takes an id; with no listed drive shown it
  // does nothing.
  act.mountOpen = [self] {
    if (!self || !self->models_.safeguards) return;
    if (mounting::DriveMount* mount = self->currentMount()) self->models_.safeguards->mountUnprompted(&mount->smb());
  };
  return act;
}

}  // namespace pelk::app::views

/*
 * Gathers the models' signals into a few of its own, each announcing a group of properties that
 * QML then reads again through getters that work the values out from the models. Mounts are the
 * exception: followMounts keeps one row object per mount, and chooseRecents keeps the recent
 * places that lie inside the mounted paths. User actions go the other way, to a model or to a
 * service callback, with a check for null first. Those that end in the main window leave their
 * request with a model before opening it.
 */
#include "app/views/tray/tray_content.h"

#include <algorithm>
#include <filesystem>

#include "app/account/device_sentences.h"
#include "app/models/reveal_in_finder.h"
#include "app/models/trash_texts.h"
#include "app/views/tray/model/tray_trash.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {

TrayContent::TrayContent(TrayContentModels models, TrayContentServices services, QObject* parent)
    : QObject(parent),
      models_(models),
      services_(std::move(services)),
      log_(desktop::appLogger("host")) {
  if (models_.transfers) {
    activity_ = std::make_unique<TrayActivityFeed>(
        models_.transfers, models_.drives,
        [this](const models::Transfer& t, models::Transfer::Action a) { act(t, a); });
  }
  if (models_.account) {
    // A state change can alter both the header and the ended sign-in alert, so it raises both
    // signals; a profile change reaches only the header.
    connect(models_.account, &account::AccountModel::stateChanged, this, [this] {
      emit accountChanged();
      emit alertsChanged();
    });
    connect(models_.account, &account::AccountModel::profileChanged, this, &TrayContent::accountChanged);
    connect(models_.account, &account::AccountModel::sessionEndedChanged, this, &TrayContent::alertsChanged);
  }
  if (models_.agent) connect(models_.agent, &spine::DaemonAgent::statusChanged, this, &TrayContent::accountChanged);
  if (models_.offer) connect(models_.offer, &updates::UpdateOfferModel::changed, this, &TrayContent::updateChanged);
  if (models_.drives) {
    connect(models_.drives, &mounting::Drives::backendAnsweredChanged, this, &TrayContent::accountChanged);
    connect(models_.drives, &mounting::Drives::sessionEndedChanged, this, &TrayContent::alertsChanged);
    connect(models_.drives, &mounting::Drives::closedAfterHandoverChanged, this, &TrayContent::alertsChanged);
    connect(models_.drives, &mounting::Drives::noteChanged, this, &TrayContent::drivesChanged);
    connect(models_.drives, &mounting::Drives::mountsChanged, this, [this] { followMounts(); });
    // Builds the rows for mounts that exist already, as mountsChanged reports only later changes.
    followMounts();
  }
  if (models_.trash) {
    connect(models_.trash, &models::TrashModel::rowsChanged, this, &TrayContent::countsChanged);
    // One signal serves all the Trash tab's properties, so a change to one has QML read them all
    // again. The braced list compiles only while these signals share one signature. rowsChanged is
    // also connected above, for the tab's count.
    for (auto changed : {&models::TrashModel::rowsChanged, &models::TrashModel::noteChanged,
                         &models::TrashModel::landedChanged, &models::TrashModel::restoringChanged,
                         &models::TrashModel::windowChanged, &models::TrashModel::refusedChanged})
      connect(models_.trash, changed, this, &TrayContent::trashChanged);
  }
}

TrayContent::~TrayContent() = default;

// ---- View state ----

void TrayContent::setTab(TrayTab tab) {
  // Setting the tab it already has emits nothing, so a two-way binding in QML settles instead of
  // going round.
  if (tab == tab_) return;
  tab_ = tab;
  emit tabChanged();
}

QString TrayContent::tabText() const { return QString::fromUtf8(rawValue(tab_).data(), qsizetype(rawValue(tab_).size())); }

void TrayContent::setTabText(const QString& raw) {
  // A text that names no tab leaves the selection as it is.
  if (const auto tab = trayTabFromRaw(raw.toStdString())) setTab(*tab);
}

// ---- The header ----

std::vector<std::optional<Reach>> TrayContent::reaches() const {
  std::vector<std::optional<Reach>> out;
  if (!models_.drives) return out;
  // One entry per mount in the drive list's order, which decides whose line reachAlert finds
  // first.
  for (const mounting::DriveMount* m : models_.drives->mounts()) out.push_back(m->reach());
  return out;
}

std::vector<std::string> TrayContent::mountPaths() const {
  std::vector<std::string> out;
  if (!models_.drives) return out;
  for (const mounting::DriveMount* m : models_.drives->mounts())
    if (const auto& path = m->smb().mountPath()) out.push_back(*path);
  return out;
}

TrayAccount TrayContent::accountValue() const {
  if (!models_.account) return trayAccountOf(account::AccountState{}, {}, false, std::nullopt);
  MenuReadings readings;
  readings.agentStatus = models_.agent ? models_.agent->status() : std::string();
  readings.backendAnswered = models_.drives && models_.drives->backendAnswered();
  readings.reaches = reaches();
  return menuAccount(models_.account->state(), models_.account->profile(), readings);
}

bool TrayContent::canSignOut() const { return models_.account && models_.account->state().session() != nullptr; }

bool TrayContent::signedOut() const {
  return models_.account && models_.account->phase() == account::AccountModel::Phase::SignedOut;
}

QString TrayContent::searchHelp() const {
  if (!models_.palette) return {};
  return QString::fromStdString(models_.palette->searchHelp());
}

void TrayContent::search() {
  if (models_.palette) models_.palette->show();
}

void TrayContent::accountSettings() {
  // The request is left with the navigator before the window opens, so that it is already there
  // when the window looks for it.
  if (models_.navigator) models_.navigator->ask(WindowAsk{WindowAsk::Account{}});
  if (services_.openWindow) services_.openWindow();
}

void TrayContent::settings() {
  if (models_.navigator) {
    models_.navigator->setSection(SettingsSection::general);
    models_.navigator->ask(WindowAsk{WindowAsk::Settings{SettingsSection::general}});
  }
  if (services_.openWindow) services_.openWindow();
}

void TrayContent::signOut() {
  if (!canSignOut()) return;
  // Points into the devices model's own list, so it is good only within this call; what outlives
  // the call takes a copy.
  const account::ControlPlane::Device* device = nullptr;
  if (models_.devices) {
    const auto& config = models_.devices->config();
    if (config && config->deviceID) {
      for (const auto& d : models_.devices->devices())
        if (d.id == *config->deviceID) {
          device = &d;
          break;
        }
    }
  }
  if (!device || !models_.safeguards) {
    // showAccount works as a counter: going from 0 to 1 and then to 2 makes each press a change,
    // where a flag already set would show none.
    if (models_.account) models_.account->setShowAccount(models_.account->showAccount() + 1);
    if (services_.openWindow) services_.openWindow();
    return;
  }
  // Tier 0: the safeguards log it, clear their refusal and hand the work its answer at once.
  spine::Safeguards::Question question;
  question.title = "Sign " + device->name + " out?";
  question.cost = account::DeviceSentences::signOutCostLine(device->name, device->liveSessions);
  question.scope = device->id;
  // The closure keeps its own copy of the device and a QPointer to the model, so it stays valid if
  // the list is replaced, and does nothing if the model is gone.
  question.go = [devices = QPointer<DevicesModel>(models_.devices), target = *device](const spine::SafeguardAnswer& answer) {
    if (devices) devices->signOutDevice(target, answer);
  };
  models_.safeguards->ask(spine::Safeguard::Kind::SignOut, spine::Safeguard::Action::signOutThisMac, std::move(question));
}

void TrayContent::quit() {
  if (services_.quit) services_.quit();
}

// ---- The alerts ----

bool TrayContent::updateOffered() const { return models_.offer && models_.offer->visible(); }

QVariantMap TrayContent::updateSurface() const {
  // Without an offer model QML still gets a map, made from an empty surface.
  return models_.offer ? models_.offer->visibleSurfaceMap() : updates::surfaceValue({});
}

void TrayContent::showWhatsNew() {
  if (!models_.offer) return;
  models_.offer->setSheetOpen(true);
  models_.offer->setMenu(updates::UpdateMenu::none);
  if (services_.openWindow) services_.openWindow();
}

bool TrayContent::sessionEnded() const {
  // Two sources feed this: the account model decides, given what the drives say about their own
  // session. Hence alertsChanged follows both models.
  return models_.account && models_.account->signedInSessionEnded(models_.drives && models_.drives->sessionEnded());
}

// The `views::` is needed: inside the class the plain name finds this member, which takes no
// argument, and hides the free function.
std::optional<std::string> TrayContent::reachAlert() const { return views::reachAlert(reaches()); }
QString TrayContent::reachAlertText() const { return QString::fromStdString(reachAlert().value_or("")); }

RecoveryAlert TrayContent::recoveryAlert() const {
  return views::recoveryAlert(recovering_, models_.drives ? models_.drives->closedAfterHandover() : 0);
}

QString TrayContent::recoveryText() const {
  // There is no default case, so a compiler that checks switches over enums can point here when a
  // value is added. `none` falls out to the empty text.
  switch (recoveryAlert()) {
    case RecoveryAlert::entry: return QStringLiteral("entry");
    case RecoveryAlert::callout: return QStringLiteral("callout");
    case RecoveryAlert::none: break;
  }
  return {};
}

int TrayContent::closedDrives() const {
  return models_.drives ? static_cast<int>(models_.drives->closedAfterHandover()) : 0;
}

void TrayContent::signIn() {
  if (models_.account) models_.account->signIn(std::optional<std::string>());
}

void TrayContent::openRecovery() {
  // The key model is made on the first opening and kept for later ones. recoverChanged goes out
  // before alertsChanged, so QML has the model by the time `recovery` turns to "entry".
  if (!recover_ && services_.recoverModel) {
    recover_ = services_.recoverModel();
    emit recoverChanged();
  }
  if (recovering_) return;
  recovering_ = true;
  emit alertsChanged();
}

void TrayContent::closeRecovery() {
  recovering_ = false;
  // The key model outlives the closing and will serve the next opening, so it is told to start
  // over here.
  if (recover_) recover_->retype();
  emit alertsChanged();
  if (models_.drives) models_.drives->refresh();
}

void TrayContent::freeUpSpace() {
  // The storage settings are our own: the main window opens them.
  if (models_.navigator) {
    models_.navigator->setSection(SettingsSection::storage);
    models_.navigator->ask(WindowAsk{WindowAsk::Settings{SettingsSection::storage}});
  }
  if (services_.openWindow) services_.openWindow();
}

// ---- The tabs ----

QVariantMap TrayContent::counts() const {
  // Counts the rows the model holds, not the possibly shorter list that trashRows shows.
  const qsizetype n = models_.trash ? qsizetype(models_.trash->rows().size()) : 0;
  return {{QStringLiteral("trash"), QVariant::fromValue(n)}};
}

// Needs a drives model; the constructor calls and connects it only when there is one. If the
// mounts go from A, B to B, C, the row of A is dropped, B keeps its object along with its state,
// and C gets a new one.
void TrayContent::followMounts() {
  const std::vector<mounting::DriveMount*>& now = models_.drives->mounts();
  // Rows of mounts that left go; new mounts get theirs; the order is the list's.
  for (auto it = lives_.begin(); it != lives_.end();) {
    // The stored pointer is only compared, never followed, because a mount that left may already
    // be destroyed.
    if (std::find(now.begin(), now.end(), it->first) == now.end()) {
      // Deletion waits for the event loop, since QML may still be using the row until
      // drivesChanged has been handled.
      it->second->deleteLater();
      // erase returns the next entry; stepping on from the erased one would be invalid.
      it = lives_.erase(it);
    } else {
      ++it;
    }
  }
  // The map is sorted by pointer address, so the order on screen has to be kept separately, here.
  mounts_.clear();
  for (mounting::DriveMount* m : now) {
    mounts_.push_back(m);
    if (!lives_.count(m)) {
      auto* live = new TrayDriveLive(m, models_.safeguards, models_.drives, models_.navigator,
                                     services_.driveServices ? services_.driveServices() : TrayDriveServices{}, this);
      live->openWindow = services_.openWindow;
      lives_[m] = live;
      // Connected only when a mount is first seen; doing it on each pass would make one change of
      // reach fire several times.
      connect(m, &mounting::DriveMount::reachChanged, this, [this] {
        emit accountChanged();
        emit alertsChanged();
      });
      // A path that appears or goes changes which recent places lie inside a mount, without any
      // change to the mount list.
      connect(&m->smb(), &mounting::SmbMount::mountPathChanged, this, [this] { chooseRecents(); });
    }
  }
  const std::string workspace = models_.account && models_.account->state().session()
                                    ? models_.account->state().session()->orgName
                                    : std::string();
  // Kept rows are set too, as the session may have changed since they were made; without a session
  // the name is empty.
  for (auto& [mount, live] : lives_) live->setProperty("workspace", QString::fromStdString(workspace));
  emit drivesChanged();
  emit accountChanged();
  emit alertsChanged();
  chooseRecents();
}

QList<QObject*> TrayContent::driveRows() const {
  QList<QObject*> out;
  for (const auto& m : mounts_)
    if (m && lives_.count(m.data())) out.push_back(lives_.at(m.data()));
  return out;
}

QString TrayContent::drivesNote() const {
  return models_.drives ? QString::fromStdString(models_.drives->note()) : QString();
}

bool TrayContent::recentSection() const { return recent_rows_.section; }

std::vector<RecentPlace> TrayContent::recentFolders() const {
  std::vector<RecentPlace> out;
  // The rows are positions in accepted_, so the two must be replaced together, as chooseRecents
  // does.
  for (size_t i : recent_rows_.rows) out.push_back(accepted_[i]);
  return out;
}

QVariantList TrayContent::recentRowsList() const {
  QVariantList out;
  // Recent rows are numbered on from the drive rows: with two drives the first recent place has
  // index 2, the next 3.
  const int after = static_cast<int>(mounts_.size());
  int i = 0;
  for (const RecentPlace& p : recentFolders()) {
    // Adding the epoch undoes the subtraction made in `now` and gives Unix seconds; times 1000
    // makes them milliseconds, so half a second becomes 500.
    const auto at = QDateTime::fromMSecsSinceEpoch(qint64((p.at + kRecentPlaceEpoch) * 1000.0));
    out.push_back(QVariantMap{{"path", QString::fromStdString(p.path)},
                              {"shownPath", QString::fromStdString(shownName(p.path))},
                              {"isFolder", p.isFolder},
                              {"at", at},
                              {"index", after + i++}});
  }
  return out;
}

void TrayContent::chooseRecents() {
  // recents_ stays unfiltered, so a drive mounted later can bring its places back without another
  // read of the file.
  accepted_ = RecentPlace::insideMounts(recents_, mountPaths());
  std::vector<bool> folders;
  for (const RecentPlace& p : accepted_) folders.push_back(p.isFolder);
  recent_rows_ = views::recentRows(folders);
  emit recentsChanged();
}

void TrayContent::loadRecents() {
  recents_ = RecentPlace::load(services_.recentsFile);
  chooseRecents();
}

void TrayContent::openRecent(const QString& path) {
  if (!services_.files) return;
  const RevealInFinder::Decision d = RevealInFinder::reveal(path.toStdString(), mountPaths(), false, *services_.files);
  // A refused path is not remembered, and the list stays as it was.
  if (d.kind == RevealInFinder::Decision::Kind::refused) return;
  const bool folder = d.kind == RevealInFinder::Decision::Kind::revealFolder;
  // A returned text means the place could not be written. That is logged and no more, since the
  // reveal has already been asked for.
  if (auto why = RecentPlace::remember(path.toStdString(), folder, services_.recentsFile, services_.now()))
    log_.error("could not remember %{public}s: %{public}s", path.toStdString(), *why);
  loadRecents();
}

QVariantList TrayContent::trashRows() const {
  QVariantList out;
  if (!models_.trash) return out;
  const auto& rows = models_.trash->rows();
  const TrayTrashList list = trayTrashList(rows.size(), models_.trash->more());
  // `shown` caps the rows at what the tab lists; trashFooter passes the same two numbers to
  // trayTrashList, so the footer fits the rows.
  for (size_t i = 0; i < list.shown; ++i)
    out.push_back(QVariantMap{{"row", QVariant::fromValue(TrayTrashValue(rows[i]))},
                              {"busy", models_.trash->restoring().count(rows[i].fileID) > 0}});
  return out;
}

QString TrayContent::trashKept() const {
  return models_.trash ? QString::fromStdString(keptForDaysText(models_.trash->window())) : QString();
}

QString TrayContent::trashFooter() const {
  if (!models_.trash) return {};
  return QString::fromStdString(trayTrashList(models_.trash->rows().size(), models_.trash->more()).footer.value_or(""));
}

QString TrayContent::trashNote() const { return models_.trash ? models_.trash->noteText() : QString(); }
QString TrayContent::trashLanded() const { return models_.trash ? models_.trash->landedText() : QString(); }

QStringList TrayContent::trashRefused() const {
  QStringList out;
  if (models_.trash)
    for (const std::string& r : models_.trash->refused()) out.push_back(QString::fromStdString(r));
  return out;
}

void TrayContent::restore(const QString& fileID) {
  if (!models_.trash) return;
  for (const Retained& row : models_.trash->rows())
    if (QString::number(row.fileID) == fileID) {
      models_.trash->restore(row);
      // Leaves at once: restoring may change the very list this loop walks.
      return;
    }
}

// ---- Appearing ----

void TrayContent::appear() {
  // The transfers' poll runs from the launch on.
  if (models_.drives) {
    models_.drives->setShown(true);
    models_.drives->refresh();
    models_.drives->refreshMountStates();
  }
  if (models_.finder) models_.finder->refresh();
  if (models_.trash) models_.trash->reload();
  // Filters by the paths known now; if the refresh above changes one later, mountPathChanged
  // filters again.
  loadRecents();
  if (models_.updates) models_.updates->checkIfDue("Tray opened");
}

void TrayContent::disappear() {
  if (models_.drives) models_.drives->setShown(false);
}

// ---- The activity rows ----

void TrayContent::act(const models::Transfer& transfer, models::Transfer::Action action) {
  switch (action) {
    case models::Transfer::Action::tryAgain:
      if (services_.retry) services_.retry(transfer);
      return;
    case models::Transfer::Action::signIn:
      // The sign-in is started first, then the main window is opened.
      signIn();
      if (services_.openWindow) services_.openWindow();
      return;
    case models::Transfer::Action::freeUpSpace: freeUpSpace(); return;
    case models::Transfer::Action::showCopy: showCopy(transfer); return;
  }
}

void TrayContent::showCopy(const models::Transfer& transfer) {
  // Only a landing in the kept state carries the copy's path in `why`, so any other state stops
  // here.
  if (!transfer.landing || transfer.landing->state != LandingLine::State::kept || !services_.files) return;
  // A kept copy lies in the server's recovery folder, not on a drive: the folder it names is the
  // one root it may be shown in.
  const std::string path = transfer.landing->why;
  // For a copy at /recovery/plan.txt the only root allowed is /recovery. The mounted paths used by
  // openRecent would not contain it.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  RevealInFinder::reveal(path, {folder}, false, *services_.files);
}

}  // namespace pelk::app::views

/*
 * Forwards what the settings pages ask for to optional helper objects, and keeps the device state
 * that those helpers read back. Construction makes the helpers first, then starts the path
 * reports, then reads the device state. After that a request is handed to its helper together with
 * its answer callback, or is answered through `notHere` when the helper is null. Slow reads run on
 * a worker and post their result back, where the fields are written and `changed` is emitted. The
 * functions at the end build the sources that the service is constructed from.
 */
#include "app/services/settings/live/live_settings_service.h"

#include <QPointer>

#include "app/account/gateway_dispatch.h"
#include "app/models/finder_extension_model.h"
#include "app/spine/mounting/drives.h"
#include "app/models/cache_model.h"
#include "app/services/settings/notification_setting.h"
#include "app/models/devices_model.h"
#include "platform/desktop/network_path_watcher.h"
#include "platform/desktop/notices.h"

namespace pelk::app::views {

LiveSettingsService::LiveSettingsService(LiveSettingsPieces pieces, QObject* parent)
    : SettingsService(parent), pieces_(std::move(pieces)), log_(desktop::appLogger("settings")) {
  // Has to come before `watchPath`: a source may report from inside that call, and `changed` and
  // the links to `online_` should find the helpers already made.
  makePieces();
  if (pieces_.watchPath) {
    // The report callback is handed away and may be kept longer than this service lives, so it
    // holds a guarded pointer and does nothing once the service is gone.
    QPointer<LiveSettingsService> self(this);
    pieces_.watchPath([self](bool satisfied) {
      if (self) self->pathChanged(satisfied);
    });
  }
  refreshDeviceState();
}

// Closed in the destructor body, while the members and the QObject base are still whole, because a
// worker that holds a ticket still posts to this object.
LiveSettingsService::~LiveSettingsService() { work_.close(); }

// The order of the blocks matters: the device links to the stores, and the drive actions link to
// the device, so each is tested for after it had its chance to be made. A link that the caller
// filled in is kept as it is.
void LiveSettingsService::makePieces() {
  // The pieces are this service's own and go before it (see the members' order), so their links
  // back to it may hold it plainly.
  if (pieces_.stores) {
    LiveStorePieces p = std::move(*pieces_.stores);
    if (!p.refreshDeviceState) p.refreshDeviceState = [this] { refreshDeviceState(); };
    // Copied and not moved, since `refresh()` goes on calling the same function from `pieces_`.
    if (!p.refreshCache) p.refreshCache = pieces_.refreshCache;
    // Reads `disks_` when it is called, so the stores see the latest listing and not the one from
    // construction.
    if (!p.disks) p.disks = [this] { return disks_; };
    stores_ = std::make_unique<LiveStores>(std::move(p));
    // The stores tell of every status read, the watch's each second among them; the pages are
    // told only when what they draw from changed.
    connect(stores_.get(), &LiveStores::changed, this,
            [this, moves = stores_->moves(), stores = stores_->stores(), serves = stores_->servesMoves()]() mutable {
      // The captured values are the state last told, which is why the lambda is mutable. `serves`
      // is an optional, so none and false differ: a first refusal by the daemon takes it from none
      // to false and emits both signals, and a second refusal compares equal and emits nothing.
      const bool soonMoved = stores_->servesMoves() != serves;
      if (!soonMoved && stores_->moves() == moves && stores_->stores() == stores) return;
      moves = stores_->moves();
      stores = stores_->stores();
      serves = stores_->servesMoves();
      emit changed();
      // The soon set follows whether the daemon moves stores.
      if (soonMoved) emit soonChanged();
    });
  }
  if (pieces_.device) {
    LiveDevicePieces p = std::move(*pieces_.device);
    // Left empty when there are no stores, as the lambda would otherwise go through a null
    // `stores_`.
    if (!p.servesMoves && stores_) p.servesMoves = [this] { return stores_->servesMoves(); };
    if (!p.refreshDeviceState) p.refreshDeviceState = [this] { refreshDeviceState(); };
    if (!p.disks) p.disks = [this] { return disks_; };
    device_ = std::make_unique<LiveDeviceSettings>(std::move(p));
  }
  if (pieces_.control) {
    people_ = std::make_unique<LiveDrivePeople>(*pieces_.control);
    SignOutPieces signOut = pieces_.signOut ? std::move(*pieces_.signOut) : SignOutPieces{};
    // Asked at the moment of signing out, so the wording of the answer follows the path as it is
    // then.
    if (!signOut.online) signOut.online = [this] { return online_; };
    team_ = std::make_unique<LiveTeam>(*pieces_.control, std::move(signOut));
    connect(team_.get(), &LiveTeam::changed, this, [this, team = team_->team()]() mutable {
      if (team_->team() == team) return;
      team = team_->team();
      emit changed();
    });
  }
  if (pieces_.driveActions) {
    DriveActionPieces p = std::move(*pieces_.driveActions);
    // `login_` starts as off and stays so until the first worker answer arrives, so an early call
    // reads off.
    if (!p.login) p.login = [this] { return login_; };
    if (!p.setOpenAtLogin && device_)
      p.setOpenAtLogin = [this](bool on, DriveActionPieces::Reply answer) { device_->setOpenAtLogin(on, std::move(answer)); };
    drive_actions_ = std::make_unique<LiveDriveActions>(std::move(p));
  }
  // Moving out of an optional leaves it holding a moved-from value, so these resets are what
  // really empties them. From here on the helper pointers, not these fields, tell what the service
  // can do.
  pieces_.stores.reset();
  pieces_.device.reset();
  pieces_.control.reset();
  pieces_.signOut.reset();
  pieces_.driveActions.reset();
}

void LiveSettingsService::notHere(SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::failed(kNotHere));
}

const std::map<std::string, models::MoveState>& LiveSettingsService::moves() const {
  // The accessor returns a reference, so the empty value must outlive the call; a static one does,
  // and is shared by each service without stores.
  static const std::map<std::string, models::MoveState> none;
  return stores_ ? stores_->moves() : none;
}

const std::map<std::string, StoreWire::Status>& LiveSettingsService::stores() const {
  static const std::map<std::string, StoreWire::Status> none;
  return stores_ ? stores_->stores() : none;
}

std::optional<bool> LiveSettingsService::servesMoves() const {
  return stores_ ? stores_->servesMoves() : std::nullopt;
}

const TeamPeopleModel& LiveSettingsService::team() const {
  static const TeamPeopleModel before;
  return team_ ? team_->team() : before;
}

// Only a flip of `online_` counts. Reports of false at 10:00, false at 10:05 and true at 10:07
// leave the offline moment at 10:00 and emit `changed` twice. As `online_` starts true, a first
// satisfied report tells nothing.
void LiveSettingsService::pathChanged(bool satisfied) {
  if (satisfied) {
    if (online_) return;
    online_ = true;
  } else {
    if (!online_) return;
    offline_since_ = pieces_.now();
    online_ = false;
  }
  emit changed();
}

void LiveSettingsService::refreshDeviceState() {
  QPointer<LiveSettingsService> self(this);
  if (pieces_.loginStatus) {
    // The ticket is captured by the worker's function and so is held until that work is over. The
    // source is copied into `ask`, which keeps the worker from reading `pieces_` on another
    // thread.
    if (auto ticket = work_.enter())
      account::runOnWorker([self, ticket, ask = pieces_.loginStatus, context = this] {
        const spine::HandleStatus status = ask();
        // The service may have gone meanwhile: its context is only posted to while it is there,
        // which its destructor waits for.
        account::postTo(context, [self, status] {
          // Checked here and not on the worker, because a QPointer may only be relied on in the
          // thread where its object is destroyed. Any status other than enabled is then stored as
          // off.
          if (!self) return;
          // Each answer is told, changed or not: it is the read a watcher waits for.
          self->login_ = status == spine::HandleStatus::enabled ? LoginState::on : LoginState::off;
          emit self->changed();
        });
        (void)ticket;
      });
  }
  if (pieces_.disks) {
    // Unlike the two reads around it, this one runs on the calling thread, so the new listing is
    // in place on return. Without a `cacheRoot` source the disks are listed with no root.
    LocalDisks::Listing listing = pieces_.disks(pieces_.cacheRoot ? pieces_.cacheRoot() : std::nullopt);
    if (!(listing == disks_)) {
      disks_ = std::move(listing);
      emit changed();
    }
  }
  if (pieces_.notificationsAllowed) {
    if (auto ticket = work_.enter())
      account::runOnWorker([self, ticket, ask = pieces_.notificationsAllowed, context = this] {
        const bool allowed = ask();
        account::postTo(context, [self, allowed] {
          if (!self) return;
          self->notifications_allowed_ = allowed;
          emit self->changed();
        });
        (void)ticket;
      });
  }
}

void LiveSettingsService::refresh() {
  for (const auto* step :
       {&pieces_.refreshCache, &pieces_.refreshDrives, &pieces_.refreshDevices, &pieces_.refreshFinder})
    if (*step) (*step)();
  refreshDeviceState();
  // The `refreshStores` callback is a fallback only: once the stores helper exists it is not
  // called, even if it was given.
  if (stores_)
    stores_->refreshStores();
  else if (pieces_.refreshStores)
    pieces_.refreshStores();
}

std::set<SettingsSoon> LiveSettingsService::soon() const {
  // The device helper has its own link to `servesMoves`; without that helper the same question is
  // put here, and it is none when there are no stores either.
  return device_ ? device_->soon() : liveSoon(servesMoves());
}

void LiveSettingsService::setOpenAtLogin(bool on, SettingsAnswer answer) {
  if (!device_) return notHere(std::move(answer));
  device_->setOpenAtLogin(on, std::move(answer));
}

void LiveSettingsService::setNotification(NotificationKind kind, bool on, SettingsAnswer answer) {
  if (!pieces_.defaults) return notHere(std::move(answer));
  // The switch is saved during this call; only the telling of the outcome is left for later.
  answerLater(std::move(answer), saveNotification(*pieces_.defaults, kind, on));
}

void LiveSettingsService::openSystemSettings(SystemSettingsPlace place, SettingsAnswer answer) {
  if (!device_) return notHere(std::move(answer));
  device_->openSystemSettings(place, std::move(answer));
}

void LiveSettingsService::setDefaultDisk(const DiskChoice& disk, SettingsAnswer answer) {
  if (!device_) return notHere(std::move(answer));
  device_->setDefaultDisk(disk, std::move(answer));
}

void LiveSettingsService::setAutomaticLimit(int64_t gigabytes, SettingsAnswer answer) {
  if (!device_) return notHere(std::move(answer));
  device_->setAutomaticLimit(gigabytes, std::move(answer));
}

void LiveSettingsService::checkForUpdates() {
  if (pieces_.checkForUpdates) pieces_.checkForUpdates();
}

void LiveSettingsService::takeOver() {
  if (takeOverAction) takeOverAction();
}

void LiveSettingsService::checkMove(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) {
  if (!stores_) return notHere(std::move(answer));
  stores_->checkMove(drive, destination, std::move(answer));
}

void LiveSettingsService::moveStore(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) {
  if (!stores_) return notHere(std::move(answer));
  stores_->moveStore(drive, destination, std::move(answer));
}

void LiveSettingsService::cancelMove(const std::string& drive, SettingsAnswer answer) {
  if (!stores_) return notHere(std::move(answer));
  stores_->cancelMove(drive, std::move(answer));
}

void LiveSettingsService::letGoOfAwayDisk(const std::string& drive, SettingsAnswer answer) {
  if (!stores_) return notHere(std::move(answer));
  stores_->letGoOfAwayDisk(drive, std::move(answer));
}

void LiveSettingsService::answerAwayDisk(const std::string& drive, uint8_t answerByte, SettingsAnswer answer) {
  if (!stores_) return notHere(std::move(answer));
  stores_->answerAwayDisk(drive, answerByte, std::move(answer));
}

void LiveSettingsService::forgetMove(const std::string& drive) {
  if (stores_) stores_->forgetMove(drive);
}

void LiveSettingsService::setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes,
                                        SettingsAnswer answer) {
  if (!drive_actions_) return notHere(std::move(answer));
  drive_actions_->setDriveLimit(drive, gigabytes, std::move(answer));
}

std::optional<int64_t> LiveSettingsService::driveLimit(const std::string& drive) const {
  return drive_actions_ ? drive_actions_->driveLimit(drive) : std::nullopt;
}

void LiveSettingsService::setMountWhen(const std::string& drive, mounting::Moment moment, bool on,
                                       SettingsAnswer answer) {
  if (!drive_actions_) return notHere(std::move(answer));
  drive_actions_->setMountWhen(drive, moment, on, std::move(answer));
}

void LiveSettingsService::clearCache(const std::string& drive, SettingsAnswer answer) {
  if (!drive_actions_) return notHere(std::move(answer));
  drive_actions_->clearCache(drive, std::move(answer));
}

void LiveSettingsService::renameDrive(const std::string& drive, const std::string& name, SettingsAnswer answer) {
  if (!drive_actions_) return notHere(std::move(answer));
  drive_actions_->renameDrive(drive, name, std::move(answer));
}

void LiveSettingsService::setColour(const std::string& drive, const std::string& colour, SettingsAnswer answer) {
  if (!drive_actions_) return notHere(std::move(answer));
  drive_actions_->setColour(drive, colour, std::move(answer));
}

void LiveSettingsService::mountThen(const std::string& drive, std::function<void(const std::string&)> report) {
  if (drive_actions_) return drive_actions_->mountThen(drive, std::move(report));
  // Tested before queueing, since calling an empty std::function throws. With the service as
  // context, Qt drops the queued call if the service is destroyed first, and the report is then
  // never made.
  if (!report) return;
  // Told later, as every answer is.
  QMetaObject::invokeMethod(this, [report = std::move(report)] { report(kNotHere); }, Qt::QueuedConnection);
}

void LiveSettingsService::setWhoCanOpen(const std::string& drive, WhoCanOpen who, SettingsAnswer answer) {
  if (!people_) return notHere(std::move(answer));
  people_->setWhoCanOpen(drive, who, std::move(answer));
}

void LiveSettingsService::loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) {
  if (people_) return people_->loadDrivePeople(drive, std::move(loaded));
  if (!loaded) return;
  QMetaObject::invokeMethod(this, [loaded = std::move(loaded)] { loaded(PeopleState{PeopleState::Failed{kNotHere}}); },
                            Qt::QueuedConnection);
}

namespace {
// Reads the number as a count of milliseconds, so 86400000 stands for one day's length; no date
// stays no date.
std::optional<PeopleDate> peopleDate(std::optional<SettingsDate> ends) {
  if (!ends) return std::nullopt;
  return PeopleDate(std::chrono::milliseconds(*ends));
}
}  // namespace

void LiveSettingsService::changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                                       std::optional<SettingsDate> ends, SettingsAnswer answer) {
  if (!people_) return notHere(std::move(answer));
  people_->changeAccess(person, drive, level, peopleDate(ends), std::move(answer));
}

void LiveSettingsService::addPeople(const std::vector<TeamMember>& people, const std::string& drive,
                                    DriveAccess level, std::optional<SettingsDate> ends, SettingsAnswer answer) {
  if (!people_) return notHere(std::move(answer));
  people_->addPeople(people, drive, level, peopleDate(ends), std::move(answer));
}

void LiveSettingsService::setSuspended(const std::string& personId, const std::string& name, bool lift,
                                       SettingsAnswer answer) {
  // Suspending belongs to the team helper, although the calls around it go to the drive's people.
  if (!team_) return notHere(std::move(answer));
  team_->setSuspended(personId, name, lift, std::move(answer));
}

void LiveSettingsService::removeFromDrive(const PersonAccess& person, const std::string& drive,
                                          SettingsAnswer answer) {
  if (!people_) return notHere(std::move(answer));
  people_->removeFromDrive(person, drive, std::move(answer));
}

void LiveSettingsService::signIn() {
  if (pieces_.signIn) pieces_.signIn();
}

void LiveSettingsService::signOutThisDevice(SettingsAnswer answer) {
  // The team is made only when `control` was given, so sign-out pieces alone still end in
  // `notHere`.
  if (!team_) return notHere(std::move(answer));
  team_->signOutThisDevice(std::move(answer));
}

void LiveSettingsService::loadOrganization(std::function<void(const OrgState&)> loaded) {
  if (team_) return team_->loadOrganization(std::move(loaded));
  if (!loaded) return;
  QMetaObject::invokeMethod(this, [loaded = std::move(loaded)] { loaded(OrgState{OrgState::Failed{kNotHere}}); },
                            Qt::QueuedConnection);
}

void LiveSettingsService::setGuestDeviceLimit(int64_t devices, SettingsAnswer answer) {
  if (!team_) return notHere(std::move(answer));
  team_->setGuestDeviceLimit(devices, std::move(answer));
}

std::function<void(std::function<void(bool)>)> LiveSettingsPieces::pathFrom(desktop::NetworkPathWatcher* path) {
  QPointer<desktop::NetworkPathWatcher> watcher(path);
  return [watcher](std::function<void(bool)> report) {
    // With no watcher nothing is ever reported, and the service keeps its starting state of
    // online.
    if (!watcher) return;
    // Connected before the first read is queued, so a change in between is not missed. If both
    // then report the same state, `pathChanged` drops the second.
    QObject::connect(watcher, &desktop::NetworkPathWatcher::changed, watcher,
                     [report](bool satisfied, const QStringList&) { report(satisfied); });
    // The watcher tells changes only; the path it holds now is the first report.
    QMetaObject::invokeMethod(watcher, [watcher, report] {
      // Reads the path when the queued call runs, not when it was queued, so the first report is
      // current.
      if (watcher) report(watcher->path().satisfied);
    }, Qt::QueuedConnection);
  };
}

std::function<spine::HandleStatus()> LiveSettingsPieces::loginUnder(spine::AgentManager agents) {
  return [agents] { return spine::handleStatus(agents, LiveSettingsService::kLoginUnit); };
}

std::function<bool()> LiveSettingsPieces::noticesOn(QDBusConnection bus) {
  return [bus] {
    // Made anew in each call, so the object is created, used and destroyed on the worker thread
    // that asks.
    desktop::DesktopNotices notices(bus);
    return notices.authorised();
  };
}

LiveSettingsPieces LiveSettingsPieces::live(CacheModel* cache, mounting::Drives* drives, DevicesModel* devices,
                                            models::FinderExtensionModel* finder, desktop::NetworkPathWatcher* path,
                                            spine::AgentManager agents, QDBusConnection bus,
                                            std::optional<std::string> container) {
  // Fills only the sources for reading and refreshing. The helpers' pieces, `defaults` and the
  // update and sign-in callbacks stay empty, so a service built from this alone would answer
  // `kNotHere` until they are added.
  LiveSettingsPieces p;
  p.watchPath = pathFrom(path);
  // Guarded pointers let each callback outlive its model, or be made from a null one, and then
  // simply do nothing.
  QPointer<CacheModel> weakCache(cache);
  QPointer<mounting::Drives> weakDrives(drives);
  QPointer<DevicesModel> weakDevices(devices);
  QPointer<models::FinderExtensionModel> weakFinder(finder);
  p.refreshCache = [weakCache] {
    if (weakCache) weakCache->refresh();
  };
  p.refreshDrives = [weakDrives] {
    if (weakDrives) weakDrives->refresh();
  };
  p.refreshDevices = [weakDevices] {
    if (weakDevices) weakDevices->refresh();
  };
  p.refreshFinder = [weakFinder] {
    if (weakFinder) weakFinder->refresh();
  };
  p.cacheRoot = [weakCache]() -> std::optional<std::string> { return weakCache ? weakCache->root() : std::nullopt; };
  p.loginStatus = loginUnder(std::move(agents));
  p.notificationsAllowed = noticesOn(std::move(bus));
  // The probe is built once here and kept in the callback; each listing reuses it with the root of
  // that moment.
  p.disks = [probe = LocalDisksProbe::live(std::move(container))](const std::optional<std::string>& root) {
    return LocalDisks::list(root, probe);
  };
  return p;
}

}  // namespace pelk::app::views

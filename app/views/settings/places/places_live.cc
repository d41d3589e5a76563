/*
 * Turns two inputs into what the places show: a place name with an optional drive id becomes a
 * page, and the models' current facts become one settings snapshot. Page changes take effect at
 * once through reroute, while changes to facts pass through snapshotDue, which queues a single
 * rebuildSnapshot. The rebuild gathers snapshotInputs, compares the result with the snapshot held,
 * and signals only a difference. Team signals skip that queue, because teamPeople reads the
 * service and models directly.
 */
#include "app/views/settings/places/places_live.h"

#include <QGuiApplication>

#include "app/account/account_model.h"
#include "app/models/finder_extension_model.h"
#include "app/models/transfers.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"
#include "app/updates/update_controller.h"
#include "app/updates/update_offer_model.h"
#include "app/views/palette/model/palette_controller.h"
#include "app/views/settings/device/device_pages_live.h"
#include "app/models/cache_model.h"
#include "app/models/devices_model.h"
#include "app/models/diagnostics_model.h"
#include "app/views/settings/drive/drive_settings_value.h"
#include "app/services/settings/snapshot/settings_snapshot.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views {

// The order matters: the service must exist before the device pages and watchModels take its
// pointer, and the device pages are connected before the first rebuild so that they hear of it.
// That rebuild runs directly, not queued, so with defaults given the snapshot is already built
// when the constructor returns.
PlacesLive::PlacesLive(PlacesLiveModels models, PlacesLivePieces pieces, QObject* parent)
    : QObject(parent), models_(models), pieces_(std::move(pieces)) {
  // A starter handed in by the caller wins. The default one holds a QPointer, so calling it after
  // the transfers model is destroyed does nothing.
  if (!pieces_.startTransfers && models_.transfers) {
    QPointer<models::Transfers> transfers(models_.transfers);
    pieces_.startTransfers = [transfers] {
      if (transfers) transfers->watch();
    };
  }
  // This moves the service's pieces out, so pieces_.service must not be read afterwards. The
  // clock, version, home and take-over stay in pieces_ and are read later.
  service_ = std::make_unique<LiveSettingsService>(std::move(pieces_.service));
  // The device pages get a function returning a reference to snapshot_, not a copy, so each call
  // sees the snapshot of that moment. The home disk's name falls back to an empty string while the
  // service has no live stores.
  device_pages_ = new DevicePagesLive(
      {[this]() -> const SettingsData& { return snapshot_; }, service_.get(), models_.defaults,
       [this] { return service_->liveStores() ? service_->liveStores()->homeDiskName() : std::string(); }},
      this);
  connect(this, &PlacesLive::snapshotChanged, device_pages_, &DevicePagesLive::changed);
  connect(this, &PlacesLive::snapshotChanged, this, &PlacesLive::driveSettingsChanged);
  connect(this, &PlacesLive::routeChanged, this, &PlacesLive::driveSettingsChanged);
  watchModels();
  rebuildSnapshot();
  // A drive that leaves the list turns its place into the gone-drive page at once.
  if (models_.drives) connect(models_.drives, &mounting::Drives::mountsChanged, this, &PlacesLive::reroute);
  // The cast gives null when the running application is not a QGuiApplication, and then nothing
  // here calls becameActive.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) becameActive();
    });
}

PlacesLive::~PlacesLive() = default;

// Keeps the request itself, not just the page it led to, so that reroute can decide again when the
// mounted drives change.
void PlacesLive::setRoute(const QString& place, std::optional<std::string> driveID) {
  place_ = place;
  drive_id_ = std::move(driveID);
  reroute();
}

// Works the page out afresh from the stored request, so it can be called at any time. For example,
// place "drive" with a listed id gives "drive"; once that drive leaves the list the same request
// gives "gone", with the id still shown.
void PlacesLive::reroute() {
  QString page = QStringLiteral("settings");
  if (place_ == QLatin1String("team")) {
    page = QStringLiteral("team");
  } else if (place_ == QLatin1String("account")) {
    page = QStringLiteral("account");
  } else if (place_ == QLatin1String("drive")) {
    bool listed = false;
    if (drive_id_ && models_.drives)
      for (const mounting::DriveMount* mount : models_.drives->mounts())
        if (mount->id() == *drive_id_) listed = true;
    page = listed ? QStringLiteral("drive") : QStringLiteral("gone");
  }
  // The drive id is told apart from the page: another drive's page is a fresh page.
  std::optional<std::string> shown = place_ == QLatin1String("drive") ? drive_id_ : std::nullopt;
  // The comparison has to come before the two assignments, and the signal after both, so that a
  // slot reading page() and driveID() finds a matching pair.
  const bool changed = page != page_ || shown != shown_drive_;
  page_ = page;
  shown_drive_ = std::move(shown);
  if (changed) emit routeChanged();
}

QVariant PlacesLive::driveID() const {
  // A variant holding nullptr reaches QML as null, whereas an empty QVariant would arrive as
  // undefined.
  return shown_drive_ ? QVariant(QString::fromStdString(*shown_drive_)) : QVariant::fromValue(nullptr);
}

void PlacesLive::appeared() {
  service_->takeOverAction = pieces_.takeOver;
  service_->refresh();
  // The starter is empty when there is neither a given one nor a transfers model, and calling an
  // empty std::function would throw.
  if (pieces_.startTransfers) pieces_.startTransfers();
}

void PlacesLive::becameActive() { service_->refreshDeviceState(); }

// Built anew on each call from the live models, not from snapshot_, so it can be ahead of the
// snapshot. Without a session the organization stays unset, and without defaults each drive's
// colour name is empty.
TeamPeopleModel PlacesLive::teamPeople() const {
  std::optional<std::string> org;
  if (models_.account)
    if (const account::SignedIn* s = models_.account->state().session()) org = s->orgName;
  std::vector<TeamMount> mounts;
  if (models_.drives)
    for (const mounting::DriveMount* mount : models_.drives->mounts())
      mounts.push_back({mount->id(), mount->name(),
                        models_.defaults ? mounting::storedDriveColourName(*models_.defaults, mount->id()) : ""});
  return teamModel(service_->team(), org, service_->online(), mounts);
}

namespace {

// There is no default case, so a compiler can warn when a login state is added and not handled.
// The off state leaves the switch and shares the final return.
DeviceSettingsState::Login loginOf(LoginState login) {
  switch (login) {
    case LoginState::on:
      return DeviceSettingsState::Login::on;
    case LoginState::offInSystem:
      return DeviceSettingsState::Login::offInSystem;
    case LoginState::needsApproval:
      return DeviceSettingsState::Login::needsApproval;
    case LoginState::off:
      break;
  }
  return DeviceSettingsState::Login::off;
}

}  // namespace

// Meant to run once, from the constructor; a second call would double these connections. Only the
// per-drive ones are renewed, by watchMounts.
void PlacesLive::watchModels() {
  const auto due = [this] { snapshotDue(); };
  connect(service_.get(), &LiveSettingsService::changed, this, due);
  connect(service_.get(), &LiveSettingsService::changed, this, &PlacesLive::teamChanged);
  if (models_.cache) connect(models_.cache, &CacheModel::changed, this, due);
  if (models_.drives) {
    connect(models_.drives, &mounting::Drives::mountsChanged, this, [this] {
      // Drives that have just joined the list have no connections yet, so the watches are renewed
      // whenever the list changes.
      watchMounts();
      snapshotDue();
      emit teamChanged();
    });
    connect(models_.drives, &mounting::Drives::backendAnsweredChanged, this, due);
    watchMounts();
  }
  if (models_.transfers) connect(models_.transfers, &models::Transfers::rowsChanged, this, due);
  if (models_.devices) connect(models_.devices, &DevicesModel::changed, this, due);
  if (models_.finder) connect(models_.finder, &models::FinderExtensionModel::statusChanged, this, due);
  if (models_.updates) connect(models_.updates, &updates::UpdateController::changed, this, due);
  if (models_.offer) connect(models_.offer, &updates::UpdateOfferModel::changed, this, due);
  if (models_.account) connect(models_.account, &account::AccountModel::stateChanged, this, due);
  if (models_.account)
    connect(models_.account, &account::AccountModel::stateChanged, this, &PlacesLive::teamChanged);
}

// Drops the old connections first, since a drive that stays listed would otherwise be connected
// twice. Each drive takes eight: two of its own and six of its SMB mount, so going from two drives
// to three drops 16 and makes 24. It needs models_.drives to be set, which watchModels checks
// before calling or connecting it.
void PlacesLive::watchMounts() {
  for (const QMetaObject::Connection& c : mount_watches_) disconnect(c);
  mount_watches_.clear();
  const auto due = [this] { snapshotDue(); };
  for (mounting::DriveMount* mount : models_.drives->mounts()) {
    mount_watches_.push_back(connect(mount, &mounting::DriveMount::nameChanged, this, due));
    mount_watches_.push_back(connect(mount, &mounting::DriveMount::reachChanged, this, due));
    const mounting::SmbMount* smb = &mount->smb();
    // The braced list deduces a single type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : {&mounting::SmbMount::statusChanged, &mounting::SmbMount::mountPathChanged,
                        &mounting::SmbMount::livenessChanged, &mounting::SmbMount::colourNoteChanged,
                        &mounting::SmbMount::statusLineChanged, &mounting::SmbMount::workingChanged})
      mount_watches_.push_back(connect(smb, signal, this, due));
  }
}

// The flag folds a burst into one rebuild: if five signals arrive before the event loop runs the
// queued call, the first queues it and the other four return here.
void PlacesLive::snapshotDue() {
  if (snapshot_due_) return;
  snapshot_due_ = true;
  // With this object as its context, the queued call is dropped if the object is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the rebuild, so that a change signalled while it runs queues another one
        // instead of being swallowed.
        snapshot_due_ = false;
        rebuildSnapshot();
      },
      Qt::QueuedConnection);
}

void PlacesLive::rebuildSnapshot() {
  // Without defaults snapshot_ keeps its default-constructed value and snapshotChanged is never
  // emitted.
  if (!models_.defaults) return;
  SettingsData next = SettingsSnapshot::snapshot(snapshotInputs(), *models_.defaults);
  if (next == snapshot_) return;
  // Stored before the signal, because the slots read the snapshot back through this object.
  snapshot_ = std::move(next);
  emit snapshotChanged();
}

// Reads the models afresh on each call, so between a change and its queued rebuild the result can
// be newer than snapshot(). What a missing model would have given keeps its default from
// SnapshotInputs.
SnapshotInputs PlacesLive::snapshotInputs() const {
  SnapshotInputs in;
  if (models_.account)
    if (const account::SignedIn* session = models_.account->state().session())
      in.session = SnapshotInputs::Session{session->role, session->orgName, session->name, session->email};
  in.online = service_->online();
  in.offlineSince = service_->offlineSince();
  in.login = loginOf(service_->login());
  in.notificationsAllowed = service_->notificationsAllowed();
  in.disks = service_->disks();
  in.moves = service_->moves();
  in.stores = service_->stores();
  if (const CacheModel* cache = models_.cache) {
    in.cache.perDrive = cache->perDrive();
    in.cache.room = cache->room();
    in.cache.root = cache->root();
    in.cache.budgetGB = cache->budgetGB();
    in.cache.summary = cache->summary();
    in.cache.freeableBytes = cache->freeableBytes();
    in.cache.keptOfflineBytes = cache->keptOfflineBytes();
    in.cache.foreign = cache->foreign();
    in.cache.engine = cache->engine();
    in.cache.volume = cache->volume();
    in.cache.limitStops = cache->limitStops();
  }
  if (const mounting::Drives* drives = models_.drives) {
    for (const mounting::DriveMount* mount : drives->mounts()) {
      const mounting::SmbMount& smb = mount->smb();
      // The values are matched by position, so their order must follow the declaration of the
      // mount input.
      in.mounts.push_back({mount->id(), mount->name(), mount->reach(), smb.mountPath(), smb.colourNote(),
                           smb.colourPending(), smb.statusText().text, smb.liveness().toStdString(), std::nullopt});
    }
    in.backendAnswered = drives->backendAnswered();
  }
  if (const models::Transfers* transfers = models_.transfers) {
    in.transfersAnswered = transfers->answered();
    in.transfers = transfers->rows();
  }
  if (const DevicesModel* devices = models_.devices) {
    in.devices = devices->devices();
    in.devicesNote = devices->note();
    // The device list can be there without a configuration, and this device's id is then left at
    // its default.
    if (devices->config()) in.thisDeviceID = devices->config()->deviceID;
  }
  if (models_.finder) in.finderStatus = models_.finder->status();
  if (models_.updates) {
    in.updates.preparing = models_.updates->preparing();
    in.updates.status = models_.updates->status();
    in.updates.canCheck = models_.updates->canCheckForUpdates();
  }
  if (models_.offer) {
    if (models_.offer->offer()) in.updates.offerVersion = models_.offer->offer()->version;
    // Set whether or not there is an offer, so it does not by itself mean that an update is
    // waiting.
    in.updates.blocked = !models_.offer->blockers().empty();
  }
  if (models_.agent) in.agentDetail = models_.agent->detail();
  in.appVersion = pieces_.appVersion;
  // Tells whether a take-over was given at construction, so it is already true before appeared()
  // hands it to the service.
  in.canTakeOver = static_cast<bool>(pieces_.takeOver);
  // Called without a check: whoever replaces the default clock must supply a function that is not
  // empty.
  in.now = pieces_.now();
  in.home = pieces_.home;
  return in;
}

// Looks in the snapshot, whereas reroute looks at the live drives. A drive that has just been
// mounted can therefore have the page "drive" while this is still null, until the queued rebuild
// signals the change.
QVariant PlacesLive::driveSettings() const {
  if (shown_drive_)
    for (const DriveSettings& drive : snapshot_.drives)
      if (drive.id == *shown_drive_) return QVariant::fromValue(DriveSettingsValue(drive));
  return QVariant::fromValue(nullptr);
}

QStringList PlacesLive::colours() const {
  QStringList names;
  for (const std::string& colour : snapshot_.colours) names.push_back(QString::fromStdString(colour));
  return names;
}

// The getters for the models are defined here because the header only forward-declares those
// classes, and turning their pointers into QObject pointers needs the full types. Nothing
// reassigns these pointers after construction, which the CONSTANT properties rely on; a missing
// model reads as null.
QObject* PlacesLive::devicePagesObject() const { return device_pages_; }
QObject* PlacesLive::serviceObject() const { return service_.get(); }
QObject* PlacesLive::drivesObject() const { return models_.drives; }
QObject* PlacesLive::transfersObject() const { return models_.transfers; }
QObject* PlacesLive::safeguardsObject() const { return models_.safeguards; }
QObject* PlacesLive::accountObject() const { return models_.account; }
QObject* PlacesLive::devicesObject() const { return models_.devices; }
QObject* PlacesLive::paletteObject() const { return models_.palette; }
QObject* PlacesLive::diagnosticsObject() const { return models_.diagnostics; }
QObject* PlacesLive::agentObject() const { return models_.agent; }
QObject* PlacesLive::updatesObject() const { return models_.updates; }
QObject* PlacesLive::offerObject() const { return models_.offer; }

}  // namespace pelk::app::views

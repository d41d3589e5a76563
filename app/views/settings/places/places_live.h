// PlacesLive: what the window's team, settings, account and drive places draw from, for as long as
// the window lives. It owns the one LiveSettingsService those places act through, so the service
// (its network watch, its device state) outlives every switch between places and pages; it says
// which page the place shows, and it starts the refreshes when the places come on screen and the
// device state's re-read each time the application becomes active.
//
// The page of each place: the team place its team page ("team"); a drive place the drive's
// settings page ("drive") while the drive is among the mounted drives, else the page that says it
// has gone ("gone"), also when no drive is given; the account place its account page ("account");
// the settings place, and any other place handed here, the settings pane ("settings").
//
// It keeps the settings snapshot the pages draw (SettingsData), built from its models' facts and
// the defaults: built again when any model it watches, or the service, says it changed, once per
// turn of the event loop however many said so, and published (snapshotChanged) only when it differs
// from the last one.
//
// Its models are the application's and outlive it; each may be missing, and what it gives is then
// left out. The QML views read them through the QObject properties below.
//
// Thread-safety: GUI thread only, like the models it holds and the service it owns.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/settings/drive/settings_context_value.h"
#include "app/services/settings/live/live_settings_service.h"
#include "app/services/settings/live/places_team.h"
#include "app/services/settings/snapshot/settings_data.h"
#include "app/services/settings/snapshot/snapshot_inputs.h"

namespace pelk::mounting {
class Drives;
}
namespace pelk::app::models {
class Transfers;
class FinderExtensionModel;
}  // namespace pelk::app::models
namespace pelk::app::account {
class AccountModel;
}
namespace pelk::app::updates {
class UpdateController;
class UpdateOfferModel;
}  // namespace pelk::app::updates
namespace pelk::spine {
class DaemonAgent;
class Safeguards;
}  // namespace pelk::spine
namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::views {

class CacheModel;
class DevicesModel;
class DevicePagesLive;
class DiagnosticsModel;
class PaletteController;

// The application's models the places read; any may be null.
struct PlacesLiveModels {
  CacheModel* cache = nullptr;
  mounting::Drives* drives = nullptr;
  models::Transfers* transfers = nullptr;
  spine::Safeguards* safeguards = nullptr;
  updates::UpdateController* updates = nullptr;
  updates::UpdateOfferModel* offer = nullptr;
  account::AccountModel* account = nullptr;
  DevicesModel* devices = nullptr;
  models::FinderExtensionModel* finder = nullptr;
  PaletteController* palette = nullptr;
  DiagnosticsModel* diagnostics = nullptr;
  spine::DaemonAgent* agent = nullptr;
  // The standard defaults the snapshot reads (never writes); none: no snapshot is built.
  desktop::Defaults* defaults = nullptr;
};

struct PlacesLivePieces {
  // What the service is made of (LiveSettingsPieces::live for the program's).
  LiveSettingsPieces service;
  // Starts the transfers' poll; by default the transfers model's own watch, when there is one.
  std::function<void()> startTransfers;
  // The window's take-over, handed to the service each time the places come on screen; empty:
  // the application has none.
  std::function<void()> takeOver;
  // The run's clock, version and home folder, as the snapshot writes them.
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  std::string appVersion;
  std::string home;
};

class PlacesLive : public QObject {
  Q_OBJECT
  // Reached through the window's places only; its name is the module's view's.
  QML_ANONYMOUS
  // "team", "drive", "gone", "account" or "settings".
  Q_PROPERTY(QString page READ page NOTIFY routeChanged)
  // The drive of a drive place, null without one.
  Q_PROPERTY(QVariant driveID READ driveID NOTIFY routeChanged)
  // What the device's settings pages read of the snapshot, and their own actions.
  Q_PROPERTY(QObject* devicePages READ devicePagesObject CONSTANT)
  Q_PROPERTY(QObject* service READ serviceObject CONSTANT)
  Q_PROPERTY(QObject* drives READ drivesObject CONSTANT)
  Q_PROPERTY(QObject* transfers READ transfersObject CONSTANT)
  Q_PROPERTY(QObject* safeguards READ safeguardsObject CONSTANT)
  Q_PROPERTY(QObject* account READ accountObject CONSTANT)
  Q_PROPERTY(QObject* devices READ devicesObject CONSTANT)
  Q_PROPERTY(QObject* palette READ paletteObject CONSTANT)
  Q_PROPERTY(QObject* diagnostics READ diagnosticsObject CONSTANT)
  Q_PROPERTY(QObject* agent READ agentObject CONSTANT)
  Q_PROPERTY(QObject* updates READ updatesObject CONSTANT)
  Q_PROPERTY(QObject* offer READ offerObject CONSTANT)
  // The drive place's drive as the last snapshot holds it (a driveSettings value); null without a
  // drive place or while the snapshot does not list the drive.
  Q_PROPERTY(QVariant driveSettings READ driveSettings NOTIFY driveSettingsChanged)
  // Who is looking, and the drive colours offered, from the last snapshot.
  Q_PROPERTY(pelk::app::views::SettingsContextValue settingsContext READ settingsContext NOTIFY snapshotChanged)
  Q_PROPERTY(QStringList colours READ colours NOTIFY snapshotChanged)

 public:
  PlacesLive(PlacesLiveModels models, PlacesLivePieces pieces, QObject* parent = nullptr);
  ~PlacesLive() override;

  // The window's place by its name ("links", "trash", "team", "settings", "account", "drive"; ""
  // while browsing) and the drive the window shows (the drive of a drive place).
  void setRoute(const QString& place, std::optional<std::string> driveID);

  QString page() const { return page_; }
  QVariant driveID() const;
  QObject* devicePagesObject() const;
  LiveSettingsService& service() { return *service_; }
  // The last snapshot published, and the facts it was built from.
  const SettingsData& snapshot() const { return snapshot_; }
  SnapshotInputs snapshotInputs() const;

  QObject* serviceObject() const;
  QObject* drivesObject() const;
  QObject* transfersObject() const;
  QObject* safeguardsObject() const;
  QObject* accountObject() const;
  QObject* devicesObject() const;
  QObject* paletteObject() const;
  QObject* diagnosticsObject() const;
  QObject* agentObject() const;
  QObject* updatesObject() const;
  QObject* offerObject() const;
  QVariant driveSettings() const;
  SettingsContextValue settingsContext() const { return SettingsContextValue(snapshot_.context); }
  QStringList colours() const;
  // The team page's model: the live team's, named by the session's organization while the team
  // has none, seen through the service's online state, its drives this device's mounted drives.
  // teamChanged says it may differ.
  TeamPeopleModel teamPeople() const;

  // The places came on screen: the take-over handed to the service, then the cache, the drives,
  // the devices, the file manager's extension, the device state and the stores refreshed and the
  // transfers' poll started, in that order, each only started.
  Q_INVOKABLE void appeared();
  // The application became active: the device state alone is read again.
  void becameActive();

 signals:
  void routeChanged();
  void snapshotChanged();
  // A new snapshot or another drive place.
  void driveSettingsChanged();
  // The live team, the mounted drives, the session or the online state changed.
  void teamChanged();

 private:
  void reroute();
  void watchModels();
  void watchMounts();
  // Asks for one rebuild on the next turn of the event loop.
  void snapshotDue();
  void rebuildSnapshot();

  PlacesLiveModels models_;
  PlacesLivePieces pieces_;
  std::unique_ptr<LiveSettingsService> service_;
  DevicePagesLive* device_pages_ = nullptr;
  QString place_;
  std::optional<std::string> drive_id_;
  // The drive of the drive place alone.
  std::optional<std::string> shown_drive_;
  QString page_ = QStringLiteral("settings");
  SettingsData snapshot_;
  bool snapshot_due_ = false;
  std::vector<QMetaObject::Connection> mount_watches_;
};

}  // namespace pelk::app::views

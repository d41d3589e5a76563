// LiveSettingsService: the settings pages' live state of this device: whether it is online and
// since when it was last offline, whether the program starts at login, whether notices may be
// shown, and the local disks that can hold a drive. It starts at once: it follows the network
// path from its first report and reads the device state once.
//
// A path report that is not satisfied while online marks the moment in `offlineSince`; further
// offline reports keep that first moment, and it stays set once the device is back. The login unit
// and the notification server are asked on a worker thread (each runs a program or waits on the
// bus); their answers come back to the GUI thread, each told by `changed` whether or not it
// changed anything, and nothing answers into a service that went.
//
// Ownership and threads: the places view owns one; the models it refreshes belong to the
// application and outlive it. GUI thread only; reports reach it on the GUI thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/work_in_flight.h"
#include "app/spine/agents/agent_control.h"
#include "app/views/settings/live/local_disks.h"
#include "platform/desktop/app_log.h"

namespace pelk::desktop {
class NetworkPathWatcher;
}
namespace pelk::mounting {
class Drives;
}
namespace pelk::app::models {
class FinderExtensionModel;
}

namespace pelk::app::views {

class CacheModel;
class DevicesModel;

enum class LoginState { on, off, offInSystem, needsApproval };

struct LiveSettingsPieces {
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Starts the network path's reports; `report` runs on the GUI thread with each path seen,
  // satisfied or not, the first as soon as it is known.
  std::function<void(std::function<void(bool satisfied)> report)> watchPath;
  // Each only starts its work and returns.
  std::function<void()> refreshCache, refreshDrives, refreshDevices, refreshFinder, refreshStores;
  // The store's folder as the cache model knows it.
  std::function<std::optional<std::string>()> cacheRoot;
  // Run on a worker thread: the login unit's state, and whether a notification server answers.
  std::function<spine::HandleStatus()> loginStatus;
  std::function<bool()> notificationsAllowed;
  std::function<LocalDisks::Listing(const std::optional<std::string>& root)> disks;
  Clock now = [] { return std::chrono::system_clock::now(); };

  // The live sources, one by one: the path from the watcher, the login unit under the agents'
  // service manager, a notification server answering on the bus.
  static std::function<void(std::function<void(bool)>)> pathFrom(desktop::NetworkPathWatcher* path);
  static std::function<spine::HandleStatus()> loginUnder(spine::AgentManager agents);
  static std::function<bool()> noticesOn(QDBusConnection bus);
  // The program's: its models, the network path watcher, the login unit under `agents` (the
  // service manager of the login agents) and the notification server on `bus`.
  static LiveSettingsPieces live(CacheModel* cache, mounting::Drives* drives, DevicesModel* devices,
                                 models::FinderExtensionModel* finder, desktop::NetworkPathWatcher* path,
                                 spine::AgentManager agents, QDBusConnection bus,
                                 std::optional<std::string> container);
};

class LiveSettingsService : public QObject {
  Q_OBJECT

 public:
  // The program's own login unit, beside the agents'.
  static constexpr const char* kLoginUnit = "pelkDrive.service";

  explicit LiveSettingsService(LiveSettingsPieces pieces, QObject* parent = nullptr);
  ~LiveSettingsService() override;

  bool online() const { return online_; }
  const std::optional<std::chrono::system_clock::time_point>& offlineSince() const { return offline_since_; }
  LoginState login() const { return login_; }
  // None until the first answer.
  const std::optional<bool>& notificationsAllowed() const { return notifications_allowed_; }
  const LocalDisks::Listing& disks() const { return disks_; }
  std::function<void()> takeOverAction;

  // Reads the login unit and the local disks again and asks about notices; returns at once.
  void refreshDeviceState();
  // The cache, the drives, the devices, the file manager's extension, the device state and the
  // stores, in that order; each only starts.
  void refresh();

 signals:
  void changed();

 private:
  void pathChanged(bool satisfied);

  LiveSettingsPieces pieces_;
  desktop::AppLogger log_;
  bool online_ = true;
  std::optional<std::chrono::system_clock::time_point> offline_since_;
  LoginState login_ = LoginState::off;
  std::optional<bool> notifications_allowed_;
  LocalDisks::Listing disks_;
  account::WorkInFlight work_;
};

}  // namespace pelk::app::views

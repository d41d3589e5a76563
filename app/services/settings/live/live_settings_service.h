// LiveSettingsService: the settings pages' one live back end. It holds this device's own state
// (whether it is online and since when it was last offline, whether the program starts at login,
// whether notices may be shown, the local disks that can hold a drive) and owns the pieces that
// carry out the pages' requirements: the drives' stores and their moves (LiveStores), this
// device's settings (LiveDeviceSettings), a drive's people (LiveDrivePeople), the team and the
// organization (LiveTeam) and a drive's own actions (LiveDriveActions). Each piece is made only
// when its pieces are given; a requirement whose piece is absent answers failed with
// kNotHere, or, where the interface has a body, as that body does. The pieces' links back to
// this state (the device state read again, the login unit, whether this device is online, the
// disks, whether the daemon moves stores) are filled in here when they are left empty.
//
// A path report that is not satisfied while online marks the moment in `offlineSince`; further
// offline reports keep that first moment, and it stays set once the device is back. The login unit
// and the notification server are asked on a worker thread (each runs a program or waits on the
// bus); their answers come back to the GUI thread, each told by `changed` whether or not it
// changed anything, and nothing answers into a service that went. `changed` is also told once for
// each change of the stores' `moves` or `stores` and of the team.
//
// Ownership and threads: the places view owns one; the models it refreshes belong to the
// application and outlive it. GUI thread only; reports reach it on the GUI thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/account/work_in_flight.h"
#include "app/spine/agents/agent_control.h"
#include "app/services/settings/live/live_settings_device.h"
#include "app/services/settings/live/live_settings_drive_actions.h"
#include "app/services/settings/live/live_settings_people.h"
#include "app/services/settings/live/live_settings_stores.h"
#include "app/services/settings/live/live_settings_team.h"
#include "app/services/settings/live/local_disks.h"
#include "app/services/settings/live/login_state.h"
#include "app/services/settings/settings_service.h"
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

  // The pieces of the service's own pieces; each piece is made only when its pieces are here.
  // The team and a drive's people go over `control`; the team signs this device out with
  // `signOut` (without it, this device is never found listed).
  std::optional<LiveStorePieces> stores;
  std::optional<LiveDevicePieces> device;
  std::optional<LiveControlPieces> control;
  std::optional<SignOutPieces> signOut;
  std::optional<DriveActionPieces> driveActions;
  // Where the notification switches are saved; the update check and the browser sign-in.
  desktop::Defaults* defaults = nullptr;
  std::function<void()> checkForUpdates, signIn;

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

class LiveSettingsService : public SettingsService {
  Q_OBJECT

 public:
  // The program's own login unit, beside the agents'.
  static constexpr const char* kLoginUnit = "pelkDrive.service";
  // What a requirement answers whose piece this service was not given.
  static constexpr const char* kNotHere = "That can\u2019t be done from here right now. Nothing changed.";

  explicit LiveSettingsService(LiveSettingsPieces pieces, QObject* parent = nullptr);
  ~LiveSettingsService() override;

  bool online() const { return online_; }
  const std::optional<std::chrono::system_clock::time_point>& offlineSince() const { return offline_since_; }
  LoginState login() const { return login_; }
  // None until the first answer.
  const std::optional<bool>& notificationsAllowed() const { return notifications_allowed_; }
  const LocalDisks::Listing& disks() const { return disks_; }
  // The stores' moves and last status by drive id, and whether the daemon moves stores; empty
  // (none) without the stores.
  const std::map<std::string, models::MoveState>& moves() const;
  const std::map<std::string, StoreWire::Status>& stores() const;
  std::optional<bool> servesMoves() const;
  // The team page's state; the one before any load without the team.
  const TeamPeopleModel& team() const;
  std::function<void()> takeOverAction;

  // The pieces, none when not given (the places hand the team to its page, for one).
  LiveStores* liveStores() const { return stores_.get(); }
  LiveDeviceSettings* device() const { return device_.get(); }
  LiveDrivePeople* drivePeople() const { return people_.get(); }
  LiveTeam* liveTeam() const { return team_.get(); }
  LiveDriveActions* driveActions() const { return drive_actions_.get(); }

  // Reads the login unit and the local disks again and asks about notices; returns at once.
  void refreshDeviceState();

  std::set<SettingsSoon> soon() const override;
  // The cache, the drives, the devices, the file manager's extension, the device state and the
  // stores, in that order; each only starts.
  void refresh() override;
  bool confirmsOwnActions() const override { return true; }
  void setOpenAtLogin(bool on, SettingsAnswer answer) override;
  void setNotification(NotificationKind kind, bool on, SettingsAnswer answer) override;
  void openSystemSettings(SystemSettingsPlace place, SettingsAnswer answer) override;
  void setDefaultDisk(const DiskChoice& disk, SettingsAnswer answer) override;
  void setAutomaticLimit(int64_t gigabytes, SettingsAnswer answer) override;
  void checkForUpdates() override;
  void takeOver() override;
  void checkMove(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) override;
  void moveStore(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) override;
  void cancelMove(const std::string& drive, SettingsAnswer answer) override;
  void letGoOfAwayDisk(const std::string& drive, SettingsAnswer answer) override;
  void answerAwayDisk(const std::string& drive, uint8_t answerByte, SettingsAnswer answer) override;
  void forgetMove(const std::string& drive) override;
  void setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes, SettingsAnswer answer) override;
  std::optional<int64_t> driveLimit(const std::string& drive) const override;
  void setMountWhen(const std::string& drive, mounting::Moment moment, bool on, SettingsAnswer answer) override;
  void clearCache(const std::string& drive, SettingsAnswer answer) override;
  void renameDrive(const std::string& drive, const std::string& name, SettingsAnswer answer) override;
  void setColour(const std::string& drive, const std::string& colour, SettingsAnswer answer) override;
  void mountThen(const std::string& drive, std::function<void(const std::string&)> report) override;
  void setWhoCanOpen(const std::string& drive, WhoCanOpen who, SettingsAnswer answer) override;
  void loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) override;
  void changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                    std::optional<SettingsDate> ends, SettingsAnswer answer) override;
  void addPeople(const std::vector<TeamMember>& people, const std::string& drive, DriveAccess level,
                 std::optional<SettingsDate> ends, SettingsAnswer answer) override;
  void setSuspended(const std::string& personId, const std::string& name, bool lift, SettingsAnswer answer) override;
  void removeFromDrive(const PersonAccess& person, const std::string& drive, SettingsAnswer answer) override;
  void signIn() override;
  void signOutThisDevice(SettingsAnswer answer) override;
  void loadOrganization(std::function<void(const OrgState&)> loaded) override;
  void setGuestDeviceLimit(int64_t devices, SettingsAnswer answer) override;

 signals:
  void changed();

 private:
  void pathChanged(bool satisfied);
  // Makes the pieces that were given, their empty links to this service filled in.
  void makePieces();
  void notHere(SettingsAnswer answer);

  LiveSettingsPieces pieces_;
  desktop::AppLogger log_;
  bool online_ = true;
  std::optional<std::chrono::system_clock::time_point> offline_since_;
  LoginState login_ = LoginState::off;
  std::optional<bool> notifications_allowed_;
  LocalDisks::Listing disks_;
  account::WorkInFlight work_;
  // Last, so that they go first: a later one may call an earlier one.
  std::unique_ptr<LiveStores> stores_;
  std::unique_ptr<LiveDeviceSettings> device_;
  std::unique_ptr<LiveDrivePeople> people_;
  std::unique_ptr<LiveTeam> team_;
  std::unique_ptr<LiveDriveActions> drive_actions_;
};

}  // namespace pelk::app::views

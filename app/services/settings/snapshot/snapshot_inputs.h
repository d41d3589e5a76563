// SnapshotInputs: the facts of the live models that the settings snapshot is built from, copied out
// of them by the places view so that the builder reads plain values only: the session, the live
// settings service, the cache, the drives and their mounts, the transfers, the account's devices,
// the file manager extension, the updater, the daemon agent, and the run's own version, clock and
// home folder.
//
// Thread-safety: a plain value.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/account/control_plane.h"
#include "app/models/disk_room.h"
#include "app/models/finder_extension_model.h"
#include "app/models/move_state.h"
#include "app/models/transfer.h"
#include "app/spine/daemon/daemon_identity.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/store_wire.h"
#include "app/services/settings/live/local_disks.h"
#include "app/services/settings/model/device_settings_state.h"

namespace pelk::app::views {

struct SnapshotInputs {
  // The signed-in session's facts; the whole is none while nobody is signed in.
  struct Session {
    std::string role;  // as the gateway spells it ("Owner", "member", ...)
    std::string orgName;
    std::optional<std::string> name;
    std::string email;
    bool operator==(const Session&) const = default;
  };

  // The cache model's published figures.
  struct Cache {
    std::optional<std::map<std::string, models::DriveSpace>> perDrive;  // none until the daemon says
    std::optional<models::DiskRoom> room;                               // none while not known
    std::optional<std::string> root;
    double budgetGB = 0;
    std::string summary;
    uint64_t freeableBytes = 0;
    uint64_t keptOfflineBytes = 0;
    std::optional<std::string> foreign;  // the sentence when another engine answers
    DaemonIdentity::Engine engine = DaemonIdentity::Engine::unknown;
    std::string volume;                 // the name of the disk that holds the cache
    std::vector<int64_t> limitStops;    // CacheModel::limitStops()
    bool operator==(const Cache&) const = default;
  };

  // One drive of the drive list (DriveMount) with its share's mount (SmbMount).
  struct Mount {
    std::string id;
    std::string name;
    std::optional<Reach> reach;
    std::optional<std::string> mountPath;
    std::string colourNote;
    int colourPending = 0;
    std::string status;
    std::string liveness;
    std::optional<std::string> legacyNote;
    bool operator==(const Mount&) const = default;
  };

  // The updater: the controller's state and the offer model's.
  struct Updates {
    bool preparing = false;
    std::string status;
    std::optional<std::string> offerVersion;  // the offer's version; none without an offer
    bool blocked = false;                     // the offer model's blockers list is not empty
    bool canCheck = true;                     // false: the copy has no feed, so a check cannot work
    bool operator==(const Updates&) const = default;
  };

  std::optional<Session> session;

  // The live settings service.
  bool online = false;
  std::optional<std::chrono::system_clock::time_point> offlineSince;
  DeviceSettingsState::Login login = DeviceSettingsState::Login::off;
  std::optional<bool> notificationsAllowed;
  LocalDisks::Listing disks;
  std::map<std::string, models::MoveState> moves;     // by drive id
  std::map<std::string, StoreWire::Status> stores;    // by drive id

  Cache cache;

  std::vector<Mount> mounts;  // the drive list's mounts, in order
  bool backendAnswered = false;

  bool transfersAnswered = false;
  std::vector<models::Transfer> transfers;  // the transfers model's rows, in order

  std::vector<account::ControlPlane::Device> devices;  // the devices model's list, in order
  std::string devicesNote;
  std::optional<std::string> thisDeviceID;  // the devices model's config's deviceID

  models::FinderExtensionModel::Status finderStatus = models::FinderExtensionModel::Status::unknown;

  Updates updates;

  std::string agentDetail;  // the daemon agent's detail
  std::string appVersion;   // QCoreApplication::applicationVersion()
  bool canTakeOver = false;  // the places view holds a take-over action
  std::chrono::system_clock::time_point now;
  std::string home;  // the home folder, written "~" in paths shown
};

}  // namespace pelk::app::views

// LiveDriveActions: what a drive's general and this-device tabs change of one drive: its own
// cache limit on this device (operation 56 on the drive's own socket, the granted limit then
// remembered under "driveLimit." + id), the moments it mounts at (the "mountWhen." keys, the login
// item registered first for start-up), clearing its cache behind the safeguard question, its
// name for everyone (through the service's own sender), its colour (the drive's colour task) and
// showing it in Files, mounting it first.
//
// Thread-safety: GUI thread only; the daemon is asked on a worker and its answer comes back to
// the GUI thread, never into an object that went.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/work_in_flight.h"
#include "app/models/disk_room.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/tokens/safeguards.h"
#include "app/services/settings/live/live_settings_gateway.h"
#include "app/services/settings/live/login_state.h"
#include "app/services/settings/settings_outcome.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views {

// A drive this device lists, as its actions need it: the socket is none when the shared
// container is unknown; the mount is the drive's share.
struct ActionDrive {
  std::string id, name;
  std::optional<std::string> socket;
  QPointer<mounting::SmbMount> smb;
};

// The clear-cache question: its title, cost line and verb.
struct ClearCacheQuestion {
  std::string title, cost, verb;
  bool operator==(const ClearCacheQuestion&) const = default;
};

// "Clear <name>'s cache?" (a straight apostrophe), the cost line with what stays untouched, and the
// verb with the bytes freed or "Clear Cache" when nothing is freeable.
ClearCacheQuestion clearCacheQuestion(const std::string& name, uint64_t freeable, uint64_t kept, bool otherDrives,
                                      std::optional<double> bytesPerSecond, std::optional<double> rateAge);

struct DriveActionPieces {
  using Reply = std::function<void(const SettingsOutcome&)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using Report = std::function<void(const std::string& sentence)>;

  // The drives this device lists, in the list's order.
  std::function<std::vector<ActionDrive>()> drives;
  std::function<std::shared_ptr<const DaemonRequesting>(const std::string& socket)> client =
      [](const std::string& socket) { return std::make_shared<DaemonClient>(socket, 30.0); };
  desktop::Defaults* defaults = nullptr;
  // The login item, and turning it on (the device settings' own action).
  std::function<LoginState()> login;
  std::function<void(bool on, Reply answer)> setOpenAtLogin;
  // The cache model's figures: one drive's, when it has them, and the device's.
  std::function<std::optional<models::DriveSpace>(const std::string& drive)> space;
  std::function<uint64_t()> freeableBytes, keptOfflineBytes;
  // The transfers' last measured rate, in bytes a second, and when it was measured.
  std::function<std::optional<std::pair<double, Clock::result_type>>()> lastRate;
  // The safeguard question, and the cache model's clearing of one drive with the answer's token.
  std::function<void(spine::Safeguard::Kind, spine::Safeguard::Action, spine::Safeguards::Question)> ask;
  std::function<void(const std::string& drive, const spine::SafeguardAnswer& token)> clearDrive;
  // The tier-0 step of a mount without a question: its line, the refusal cleared.
  std::function<void(spine::Safeguard::Action)> unprompted;
  // The drive list read again (a rename shows once the daemon has it).
  std::function<void()> refreshDrives;
  // The shared client on the daemon's own socket, which a rename hands the new name to before the
  // list is read again; none without a group container (the list then keeps the old name until
  // the drive is opened anew).
  std::shared_ptr<const DaemonRequesting> fleet;
  // Shows a folder in Files, or reports why not.
  std::function<void(const std::string& root, const Report& report, const std::string& name)> show;
  LiveControlPieces control;
  Clock now = [] { return std::chrono::system_clock::now(); };
};

class LiveDriveActions : public QObject {
  Q_OBJECT

 public:
  using Reply = DriveActionPieces::Reply;

  explicit LiveDriveActions(DriveActionPieces pieces, QObject* parent = nullptr);
  ~LiveDriveActions() override;

  // None gives the drive back to the shared automatic limit.
  void setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes, Reply answer);
  std::optional<int64_t> driveLimit(const std::string& drive) const;
  void setMountWhen(const std::string& drive, mounting::Moment moment, bool on, Reply answer);
  void clearCache(const std::string& drive, Reply answer);
  void renameDrive(const std::string& drive, const std::string& name, Reply answer);
  void setColour(const std::string& drive, const std::string& colour, Reply answer);
  void mountThen(const std::string& drive, std::function<void(const std::string&)> report);

  static std::string driveLimitKey(const std::string& drive) { return "driveLimit." + drive; }

 private:
  std::optional<ActionDrive> find(const std::string& drive) const;
  void later(Reply answer, SettingsOutcome outcome);
  // Hands the daemon a drive's new name, then reads the drive list again.
  void relabel(const std::string& drive, const std::string& name);
  void storeMoment(const std::string& drive, mounting::Moment moment, bool on);

  DriveActionPieces pieces_;
  desktop::AppLogger log_;
  account::WorkInFlight work_;
};

}  // namespace pelk::app::views

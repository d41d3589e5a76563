// LiveDeviceSettings: the settings that belong to this device rather than to a drive: whether the
// program opens at login (its own user unit, enabled or disabled without starting it: the program
// already runs, and a start would open its window again), which of the desktop's settings to open
// (desktopSettingsCommand),
// the disk new drives keep their files on, and the automatic cache limit behind its safeguard
// question; with the features still drawn as coming soon.
//
// Ownership and threads: the settings' service owns one; the models it is given belong to the
// application and outlive it. GUI thread only; the unit's tool runs on a worker, and its answer
// comes back to the GUI thread, never into one that went.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/account/work_in_flight.h"
#include "app/spine/agents/agent_control.h"
#include "app/services/settings/live/local_disks.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_soon.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/process_run.h"

namespace pelk::spine {
class Safeguards;
}
namespace pelk::app::models {
class FinderExtensionModel;
}

namespace pelk::app::views {

class CacheModel;

struct LiveDevicePieces {
  // Whether the running daemon moves stores (none until asked).
  std::function<std::optional<bool>()> servesMoves;
  // Enables or disables the login unit (blocking, run on a worker): the tool's outcome.
  std::function<desktop::ProcessOutcome(bool on)> setLogin;
  // This device's state read again (the login unit among it).
  std::function<void()> refreshDeviceState;
  // XDG_CURRENT_DESKTOP, and the folders a program is looked for in.
  std::string desktop;
  std::string searchPath;
  // The person's home folder, where the storage place opens.
  std::string home;
  // Starts a program that runs as long as the person keeps it; nobody waits for it.
  std::function<void(const std::string& program, std::vector<std::string> arguments)> run;
  models::FinderExtensionModel* finder = nullptr;
  std::function<LocalDisks::Listing()> disks;
  // The ids of the drives on this device, in list order.
  std::function<std::vector<std::string>()> drives;
  desktop::Defaults* defaults = nullptr;
  CacheModel* cache = nullptr;
  spine::Safeguards* safeguards = nullptr;
  // Bytes saved on this device and not uploaded yet.
  std::function<uint64_t()> owedBytes;

  // The login unit under `agents`: `enable <unit file>` and `disable <unit>`, never `--now`.
  static std::function<desktop::ProcessOutcome(bool)> loginUnit(spine::AgentManager agents);
  // The live runner: the program's path looked up, run on a detached thread.
  static std::function<void(const std::string&, std::vector<std::string>)> detached();
};

class LiveDeviceSettings : public QObject {
  Q_OBJECT

 public:
  using Answer = std::function<void(const SettingsOutcome&)>;

  explicit LiveDeviceSettings(LiveDevicePieces pieces, QObject* parent = nullptr);
  ~LiveDeviceSettings() override;

  std::set<SettingsSoon> soon() const;
  void setOpenAtLogin(bool on, Answer answer);
  // Answers done (empty) once the place's program is started, failed with the sentence when this
  // desktop has none installed.
  void openSystemSettings(SystemSettingsPlace place, Answer answer);
  void setDefaultDisk(const DiskChoice& disk, Answer answer);
  void setAutomaticLimit(int64_t gigabytes, Answer answer);
  // `gigabytes` as the cache model settled them: asks the restart's question, or applies at once
  // when nothing waits to upload.
  void confirmAutomaticLimit(int64_t gigabytes);

 private:
  void answerSoon(Answer answer, SettingsOutcome outcome);

  LiveDevicePieces pieces_;
  desktop::AppLogger log_;
  account::WorkInFlight work_;
};

}  // namespace pelk::app::views

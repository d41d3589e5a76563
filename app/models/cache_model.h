// CacheModel: the application's one model of this device's offline storage: what the daemon
// keeps on this disk and what of it is kept offline (operation 6), the cache limit with its picker,
// its check against the disk (operation 50), its write into the daemon's `config` and the restart
// of the daemon's agent, the room left on the disk with its low-space notices, which engine is
// answering, and clearing the cache (operation 7) with its progress (operation 58).
//
// Ownership and threads: AppState makes one at start and hands it to every view that shows
// storage. Every member is called on the GUI thread; each daemon request runs on the mounting
// pool and publishes back on the GUI thread (dropped when the model has gone).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/disk_room.h"
#include "app/spine/daemon/cache_clear.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/daemon_identity.h"
#include "app/spine/agents/agent_control.h"
#include "app/spine/mounting/notifiers.h"
#include "app/spine/tokens/action_token.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/process_run.h"

namespace pelk::app::views {

struct CacheServices {
  // The shared client on "pelkos.sock" (30 s); none without a group container.
  std::shared_ptr<const DaemonRequesting> client;
  // A new client on the same socket with this limit (the clear's 900 s one).
  std::function<std::shared_ptr<const DaemonRequesting>(double seconds)> clientFor;
  // Operation 58 on its own 2 s client (blocking).
  std::function<std::optional<Freeing>()> freeing;
  // The daemon's `config`; none without a group container.
  std::optional<std::string> configPath;
  // This application's own install, against which the answering engine is judged.
  std::string bundlePath;
  // Restarts the daemon's agent for a confirmed action (blocking): the kickstart's outcome.
  std::function<desktop::ProcessOutcome(spine::Safeguard::Action, const spine::SafeguardAnswer&)> restart;
  // Whether the "almost out of space" notice is on in Settings.
  std::function<bool()> lowOnRoomOn;
  // Posts a low-space notice: kind 2 "Almost out of space", 3 "Saves are paused".
  std::function<void(int kind, const std::string& title, const std::string& body)> post;
  // Runs `then` on the GUI thread after `ms` milliseconds.
  std::function<void(int ms, std::function<void()> then)> after;
  // The display name of the disk that holds the group container.
  std::string volume;
  // How many saves this device keeps because they could not land; none: 0.
  std::function<size_t()> heldSaves;

  // This machine's: the shared client (none without a group container) and new ones on the
  // fleet socket, the progress poll there, the daemon's `config`, the install at `bundle`, the
  // daemon agent restarted through `agents` after its token is checked, the "notify.lowOnRoom"
  // setting (on unless turned off), the device notices, the GUI thread's timers, and the name of
  // the disk that holds the group container.
  static CacheServices live(const desktop::AppPlaces& places, const DaemonRequesting* shared, std::string bundle,
                            spine::AgentManager agents, const desktop::Defaults& defaults, mounting::Notifiers& notifiers);
};

class CacheModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one cache model")
  Q_PROPERTY(QString summary READ summaryText NOTIFY changed)
  Q_PROPERTY(QString note READ noteText NOTIFY changed)
  Q_PROPERTY(QString foreign READ foreignText NOTIFY changed)
  Q_PROPERTY(double budgetGB READ budgetGB WRITE setBudgetGB NOTIFY changed)
  Q_PROPERTY(QString limitLine READ limitLineText NOTIFY changed)
  Q_PROPERTY(QString limitAlert READ limitAlertText NOTIFY changed)
  Q_PROPERTY(QString pickerNote READ pickerNoteText NOTIFY changed)
  // The disk-room banner's line ("" when the room has none) and whether saves are paused.
  Q_PROPERTY(QString roomMessage READ roomMessageText NOTIFY changed)
  Q_PROPERTY(bool savesPaused READ savesPaused NOTIFY changed)

 public:
  static constexpr const char* kUnavailable = "Storage figures aren\u2019t available: PELK DRIVE isn\u2019t answering.";

  explicit CacheModel(CacheServices services, QObject* parent = nullptr);

  const std::string& summary() const { return summary_; }
  const std::string& note() const { return note_; }
  const std::optional<std::string>& root() const { return root_; }
  const std::optional<std::string>& foreign() const { return foreign_; }
  DaemonIdentity::Engine engine() const { return engine_; }
  double budgetGB() const { return budget_gb_; }
  void setBudgetGB(double gb);
  const std::optional<std::pair<double, double>>& range() const { return range_; }
  const std::optional<std::string>& limitLine() const { return limit_line_; }
  const std::optional<std::string>& limitAlert() const { return limit_alert_; }
  const std::optional<std::string>& pickerNote() const { return picker_note_; }
  const std::optional<models::DiskRoom>& room() const { return room_; }
  uint64_t freeableBytes() const { return freeable_; }
  uint64_t keptOfflineBytes() const { return kept_offline_; }
  const std::optional<std::map<std::string, models::DriveSpace>>& perDrive() const { return per_drive_; }
  uint64_t budgetBytes() const { return budget_bytes_; }
  const std::string& volume() const { return services_.volume; }
  // The saves this device keeps because they could not land, as the landing notices last saw them.
  size_t heldSaves() const { return services_.heldSaves ? services_.heldSaves() : 0; }

  // Set once by AppState; called after every figures read that had a reply.
  std::function<void(DaemonIdentity::Engine)> onEngine;

  // One figures read unless one runs; `done` (tests) after it published.
  Q_INVOKABLE void refresh() { refreshThen({}); }
  void refreshThen(std::function<void()> done);
  void applyFigures(const std::optional<Bytes>& reply);
  // Checks the limit shown in budgetGB; hands the whole GB that may be applied to `then`.
  void checkLimit(std::function<void(int64_t gb)> then, std::function<void()> stopped = {});
  void syncBudgetPicker();
  std::vector<int64_t> limitStops() const;
  // A confirmed limit: the answer checked, `config` rewritten, the agent restarted (`done`, tests).
  void applyLimit(spine::Safeguard::Action action, int64_t gb, const spine::SafeguardAnswer& answer,
                  std::function<void()> done = {});
  bool writeBudget(int64_t mib);
  // Clears one drive's automatic cache, or every drive's (none); `done` (tests) after the outcome.
  void clear(const std::optional<std::string>& drive, spine::Safeguard::Action action,
             const spine::SafeguardAnswer& answer, std::function<void()> done = {});
  std::string roomDiskName() const;
  void announceRoom(models::DiskRoom::State kind, const std::string& body);

 signals:
  void changed();

 private:
  QString summaryText() const { return QString::fromStdString(summary_); }
  QString noteText() const { return QString::fromStdString(note_); }
  QString foreignText() const { return QString::fromStdString(foreign_.value_or("")); }
  QString limitLineText() const { return QString::fromStdString(limit_line_.value_or("")); }
  QString limitAlertText() const { return QString::fromStdString(limit_alert_.value_or("")); }
  QString pickerNoteText() const { return QString::fromStdString(picker_note_.value_or("")); }
  QString roomMessageText() const;
  bool savesPaused() const { return room_ && room_->state == models::DiskRoom::State::savesPaused; }
  void unavailable(const std::string& why);
  void pollFreeing(std::string clearing);

  CacheServices services_;
  std::string summary_ = kUnavailable;
  std::string note_;
  std::optional<std::string> root_;
  std::optional<std::string> foreign_;
  DaemonIdentity::Engine engine_ = DaemonIdentity::Engine::unknown;
  double budget_gb_ = 1.0;
  std::optional<std::pair<double, double>> range_ = std::pair{1.0, 1000.0};
  std::optional<std::string> limit_line_;
  std::optional<std::string> limit_alert_;
  std::optional<std::string> picker_note_;
  std::optional<models::DiskRoom> room_;
  uint64_t freeable_ = 0;
  uint64_t kept_offline_ = 0;
  std::optional<std::map<std::string, models::DriveSpace>> per_drive_;

  std::optional<std::pair<std::string, DaemonIdentity::Engine>> judged_;
  models::DiskRoomNotices notices_;
  bool limit_unchecked_ = false;
  uint64_t last_cap_ = UINT64_MAX;
  uint64_t budget_bytes_ = 0;
  bool per_drive_missing_said_ = false;
  uint64_t os_bytes_ = 0;  // no file-provider domains here
  std::optional<std::string> clearing_;
  bool asking_ = false;
  int64_t checked_gb_ = 0;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views

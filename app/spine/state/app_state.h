// AppState: the application's state, the one owner of its long-lived models. It is made once,
// before any window, and builds the models in a fixed order, each handed what it needs: the agent
// model, the drive list (with the person's defaults, the desktop's notices and their notifiers),
// the shared daemon client (none without a group container), then the models of the layers above
// (transfers, the cache, the file manager extension's status, the Trash, search, diagnostics,
// devices, the account, then the plain
// ones kept by name), the safeguards, the
// unmount approver and the network path watcher. Views never build models; they are handed
// them from here. Each step is said in a debug line of the "host" log.
//
// The models of the layers above are built by functions the program's entry hands in (this layer
// cannot name them); a function left empty leaves its model out.
//
// When launching has finished (`finishLaunching`, after the program's entry has run the move offer
// where one is needed, and the font check) it runs the launch sequence in this order: the routing of
// notice clicks (notice_responses.h); the agents' registration (blocking), then their watch; the removal of the
// suite's File Provider domains; the tasks: the drive list's (drive_list_task.h), then the
// transfers', the cache figures', the account's and the Trash's own starts; the unmount approver's registration; the
// watch of wakes and of the network path, each re-validating every drive's mount; and the file
// manager extension's status, asked now and on every return to the application. A second start of
// this copy with no links reopens it (`reopen`). At quit it unregisters the approver, so that no
// approval runs after that; nothing else is torn down. The drive list's mounts ask the approver
// before each unmount and restart a silent SMB server through the agents' service manager.
//
// Ownership and threads: the program's entry keeps the one AppState for the life of the process;
// it owns every model it built and releases them only at the end, with no teardown of its own.
// Everything is used on the GUI thread; the approver's own thread runs its register, unregister and
// approvals, each waited for by its caller.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/spine/agents/agent_control.h"
#include "app/spine/state/drive_list_task.h"
#include "app/spine/state/notice_responses.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/evict/domain_manager.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/eject/eject_approval.h"
#include "app/spine/mounting/notice_centre.h"
#include "app/spine/mounting/notifiers.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/network_path_watcher.h"
#include "platform/desktop/notices.h"
#include "platform/desktop/sleep_watcher.h"

namespace pelk::spine {

class AppState;

// What AppState is built from.
struct AppStatePieces {
  explicit AppStatePieces(desktop::AppPlaces p) : places(std::move(p)) {}
  desktop::AppPlaces places;
  // The session's service manager for the login agents.
  AgentManager agents;
  // The application's shared client on "pelkos.sock"; null without a group container.
  std::function<const app::DaemonClient*()> sharedClient;
  // The drive list's services over the state's defaults and notifiers.
  std::function<mounting::DrivesServices(desktop::Defaults& defaults, mounting::Notifiers& notifiers)> drives;
  // The centre the notifiers post to, over the desktop's notices.
  std::function<std::unique_ptr<mounting::NoticeCentre>(desktop::DesktopNotices& notices)> notices;
  mounting::EjectDissenter::Config eject;
  std::shared_ptr<DomainManager> domains;
  // Brings the daemon's configuration up to date before each registration pass (the automatic
  // cache budget); used only with a shared client, that is with a group container.
  DaemonAgent::ConfigWriter writeConfig;

  // The models of the layers above, in the order they are built.
  using Build = std::function<std::unique_ptr<QObject>(AppState& state)>;
  Build transfers;
  Build cache;
  Build finder;
  Build trash;
  Build search;
  Build diagnostics;
  Build devices;
  Build account;
  // Models of the layers above that are plain C++ objects (the settings navigator, the palette's
  // controller, the update checker and its offer), built after the others, in this order, and
  // kept under their names; the entry that built one reads it back as its own type.
  using Keep = std::function<std::shared_ptr<void>(AppState& state)>;
  std::vector<std::pair<std::string, Keep>> kept;

  // Their starts in the launch, each given its model; an empty one is skipped, as is the start of
  // a model left out.
  using Start = std::function<void(QObject& model)>;
  Start transfersStart;
  // The cache figures read again every 5 seconds from the launch on.
  Start cacheStart;
  Start accountStart;
  Start trashStart;
  // The file manager extension's status asked again: at launch, then on every return.
  Start finderRefresh;
  Start finderBecameActive;

  // Starts the launch's hand-down of this device's drive keys through the shared client (none
  // without a group container); ready when it has ended.
  std::function<std::future<void>(const app::DaemonClient* client)> handDown;
  // The drive-list task's time.
  std::shared_ptr<mounting::MountClock> clock;
  // The watch of wakes from sleep (logind on the system bus).
  std::function<std::unique_ptr<desktop::SleepWatcher>()> sleep;
  // What notice clicks reach; its pendingMac and the window's are filled later.
  NoticeResponses responses;

  // This machine's: the agents of the copy at `copy_folder` (its share/systemd/user units, its
  // bin/pelkos-supervisor where the session has no user manager), the shared client, the live
  // drive services, the desktop's notices, the approver for the application, no File Provider,
  // the monotonic clock, logind on the system bus, and the desktop's programs for notice clicks.
  // The drive-key hand-downs (at launch, and the drive list's) are the account layer's: the
  // program sets them.
  static AppStatePieces live(const desktop::AppPlaces& places, const std::string& copy_folder);
};

// The mounts' links into the rest of the application: every unmount asks `dissenter` just before
// it runs, a silent SMB server is restarted through `manager`, and a mount that finds the server
// down asks `manager` why.
void wireEject(mounting::MountServices& mount, std::function<mounting::EjectDissenter*()> dissenter,
               const AgentManager& manager);

class AppState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one state")
  Q_PROPERTY(pelk::spine::DaemonAgent* agent READ agent CONSTANT)
  Q_PROPERTY(pelk::mounting::Drives* drives READ drives CONSTANT)
  Q_PROPERTY(pelk::spine::Safeguards* safeguards READ safeguards CONSTANT)
  Q_PROPERTY(bool mainWindowRequested READ mainWindowRequested WRITE setMainWindowRequested NOTIFY
                 mainWindowRequestedChanged)

 public:
  explicit AppState(AppStatePieces pieces, QObject* parent = nullptr);
  ~AppState() override;

  // The launch sequence (above). Run once.
  void finishLaunching();
  // At quit: the approver is unregistered ("eject approval unregistered").
  void terminating();
  // A second start of this copy: with a window on screen the application is only brought
  // forward; otherwise the main window opens again when it has shown once (before that nothing
  // visible happens). Answers true, always.
  bool reopen();
  // Every drive's mount re-validated for this reason (each at most once in 2 seconds).
  void revalidateMounts(const std::string& reason);

  DaemonAgent* agent() const { return agent_.get(); }
  mounting::Drives* drives() const { return drives_.get(); }
  const app::DaemonClient* sharedClient() const { return shared_; }
  QObject* transfers() const { return transfers_.get(); }
  QObject* cache() const { return cache_.get(); }
  // A plain model kept under `name`, as its builder made it; null when none was built.
  void* kept(const std::string& name) const;
  QObject* finder() const { return finder_.get(); }
  QObject* trash() const { return trash_.get(); }
  QObject* account() const { return account_.get(); }
  QObject* search() const { return search_.get(); }
  QObject* diagnostics() const { return diagnostics_.get(); }
  QObject* devices() const { return devices_.get(); }
  Safeguards* safeguards() const { return safeguards_.get(); }
  mounting::EjectDissenter& eject() { return *eject_; }
  desktop::NetworkPathWatcher* network() const { return network_.get(); }
  desktop::SleepWatcher* sleepWatcher() const { return sleep_.get(); }
  DriveListTask* driveListTask() const { return drive_list_.get(); }
  // The notice clicks' targets; the program's entry fills pendingMac from the account model.
  NoticeResponses& noticeResponses() { return responses_; }
  desktop::Defaults& defaults() { return *defaults_; }
  mounting::Notifiers& notifiers() { return *notifiers_; }
  desktop::DesktopNotices* desktopNotices() const { return desktop_notices_.get(); }
  const desktop::AppPlaces& places() const { return places_; }

  bool mainWindowRequested() const { return main_window_requested_; }
  void setMainWindowRequested(bool requested);
  // Opens the main window; set by the main window when it first shows, empty until then.
  std::function<void()> openMainWindow;
  // Brings the application forward: its main window raised and activated when open. Set with
  // openMainWindow.
  std::function<void()> activate;

 signals:
  void mainWindowRequestedChanged();

 private:
  void built(const char* what) const;
  void startModel(const AppStatePieces::Start& start, QObject* model);

  const desktop::AppLogger log_;
  const desktop::AppPlaces places_;
  std::shared_ptr<DomainManager> domains_;
  std::unique_ptr<DaemonAgent> agent_;
  std::unique_ptr<desktop::Defaults> defaults_;
  std::unique_ptr<desktop::DesktopNotices> desktop_notices_;
  std::unique_ptr<mounting::NoticeCentre> centre_;
  std::unique_ptr<mounting::Notifiers> notifiers_;
  std::unique_ptr<mounting::Drives> drives_;
  const app::DaemonClient* shared_ = nullptr;
  std::unique_ptr<QObject> transfers_;
  std::unique_ptr<QObject> cache_;
  std::unique_ptr<QObject> finder_;
  std::unique_ptr<QObject> trash_;
  std::unique_ptr<QObject> search_;
  std::unique_ptr<QObject> diagnostics_;
  std::unique_ptr<QObject> devices_;
  std::unique_ptr<QObject> account_;
  std::vector<std::pair<std::string, std::shared_ptr<void>>> kept_;
  std::unique_ptr<Safeguards> safeguards_;
  std::unique_ptr<mounting::EjectDissenter> eject_;
  std::unique_ptr<desktop::NetworkPathWatcher> network_;
  std::unique_ptr<desktop::SleepWatcher> sleep_;
  std::unique_ptr<DriveListTask> drive_list_;
  AppStatePieces::Start transfers_start_, cache_start_, account_start_, trash_start_, finder_refresh_, finder_active_;
  NoticeResponses responses_;
  bool launched_ = false;
  bool main_window_requested_ = false;
};

}  // namespace pelk::spine

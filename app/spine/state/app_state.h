// AppState: the application's state, the one owner of its long-lived models. It is made once,
// before any window, and builds the models in a fixed order, each handed what it needs: the agent
// model, the drive list (with the person's defaults, the desktop's notices and their notifiers),
// the shared daemon client (none without a group container), then the models of the layers above
// (transfers, the file manager extension's status, the Trash, the account), the safeguards, the
// unmount approver and the network path watcher. Views never build models; they are handed
// them from here. Each step is said in a debug line of the "host" log.
//
// The models of the layers above are built by functions the program's entry hands in (this layer
// cannot name them); a function left empty leaves its model out.
//
// At the end of the launch it registers the login agents, removes the suite's File Provider
// domains and registers the unmount approver; at quit it unregisters the approver, so that no
// approval runs after that. The drive list's mounts ask the approver before each unmount and
// restart a silent SMB server through the agents' service manager.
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

#include "app/spine/agents/agent_control.h"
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
  Build finder;
  Build trash;
  Build account;

  // This machine's: the agents of the copy at `copy_folder` (its share/systemd/user units, its
  // bin/pelkos-supervisor where the session has no user manager), the shared client, the live
  // drive services, the desktop's notices, the approver for the application, no File Provider.
  static AppStatePieces live(const desktop::AppPlaces& places, const std::string& copy_folder);
};

// The eject's links into the rest of the application: every unmount asks `dissenter` just before
// it runs, and a silent SMB server is restarted through `manager`.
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

  // The steps of the launch's end that belong to what this state owns so far: the agents'
  // registration (blocking), the removal of the suite's File Provider domains, the approver's
  // registration.
  void finishLaunching();
  // At quit: the approver is unregistered.
  void terminating();

  DaemonAgent* agent() const { return agent_.get(); }
  mounting::Drives* drives() const { return drives_.get(); }
  const app::DaemonClient* sharedClient() const { return shared_; }
  QObject* transfers() const { return transfers_.get(); }
  QObject* finder() const { return finder_.get(); }
  QObject* trash() const { return trash_.get(); }
  QObject* account() const { return account_.get(); }
  Safeguards* safeguards() const { return safeguards_.get(); }
  mounting::EjectDissenter& eject() { return *eject_; }
  desktop::NetworkPathWatcher* network() const { return network_.get(); }
  desktop::Defaults& defaults() { return *defaults_; }
  desktop::DesktopNotices* desktopNotices() const { return desktop_notices_.get(); }
  const desktop::AppPlaces& places() const { return places_; }

  bool mainWindowRequested() const { return main_window_requested_; }
  void setMainWindowRequested(bool requested);
  // Opens the main window; set by the main window when it first shows, empty until then.
  std::function<void()> openMainWindow;

 signals:
  void mainWindowRequestedChanged();

 private:
  void built(const char* what) const;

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
  std::unique_ptr<QObject> finder_;
  std::unique_ptr<QObject> trash_;
  std::unique_ptr<QObject> account_;
  std::unique_ptr<Safeguards> safeguards_;
  std::unique_ptr<mounting::EjectDissenter> eject_;
  std::unique_ptr<desktop::NetworkPathWatcher> network_;
  bool main_window_requested_ = false;
};

}  // namespace pelk::spine

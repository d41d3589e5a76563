#include "app/spine/state/app_state.h"

#include <cstdlib>

#include "app/spine/daemon/shared_client.h"
#include "app/spine/mounting/adapter_restart.h"

namespace pelk::spine {

AppStatePieces AppStatePieces::live(const desktop::AppPlaces& places, const std::string& copy_folder) {
  AppStatePieces p(places);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  p.agents = chooseAgentManager(runtime && *runtime ? std::optional<std::string>(runtime) : std::nullopt,
                                copy_folder + "/bin/pelkos-supervisor", copy_folder + "/share/systemd/user");
  p.sharedClient = [shared = places.shared()] { return app::sharedDaemonClient(shared); };
  p.drives = [places](desktop::Defaults& defaults, mounting::Notifiers& notifiers) {
    return mounting::DrivesServices::live(places, defaults, notifiers);
  };
  p.notices = [](desktop::DesktopNotices& notices) { return std::make_unique<mounting::DesktopNoticeCentre>(notices); };
  p.eject = mounting::EjectDissenter::Config::forApp(places);
  p.domains = std::make_shared<NoFileProvider>();
  return p;
}

void wireEject(mounting::MountServices& mount, std::function<mounting::EjectDissenter*()> dissenter,
               const AgentManager& manager) {
  mount.approveUnmount = [dissenter = std::move(dissenter)](const std::string& path) {
    if (mounting::EjectDissenter* d = dissenter()) d->approve(path);
  };
  mount.restartAdapter = mounting::restartAdapterThrough(manager);
}

AppState::AppState(AppStatePieces pieces, QObject* parent)
    : QObject(parent), log_(desktop::appLogger("host")), places_(pieces.places), domains_(std::move(pieces.domains)) {
  agent_ = std::make_unique<DaemonAgent>(pieces.agents);
  built("agent");

  defaults_ = std::make_unique<desktop::Defaults>(places_.defaultsFile());
  desktop_notices_ = std::make_unique<desktop::DesktopNotices>();
  centre_ = pieces.notices(*desktop_notices_);
  notifiers_ = std::make_unique<mounting::Notifiers>(*centre_, *defaults_);
  mounting::DrivesServices services = pieces.drives(*defaults_, *notifiers_);
  wireEject(services.drive.mount, [this] { return eject_.get(); }, pieces.agents);
  drives_ = std::make_unique<mounting::Drives>(std::move(services));
  built("drives");

  shared_ = pieces.sharedClient();
  if (shared_) {
    built("shared client");
    agent_->setConfigWriter(std::move(pieces.writeConfig));
  } else {
    log_.debug("no shared client: the group container is unavailable");
  }

  for (auto [build, model, name] : {std::tuple{&pieces.transfers, &transfers_, "transfers"},
                                    std::tuple{&pieces.finder, &finder_, "finder"},
                                    std::tuple{&pieces.trash, &trash_, "trash"},
                                    std::tuple{&pieces.account, &account_, "account"}}) {
    if (!*build) continue;
    *model = (*build)(*this);
    built(name);
  }

  safeguards_ = std::make_unique<Safeguards>();
  built("safeguards");
  eject_ = std::make_unique<mounting::EjectDissenter>(std::move(pieces.eject));
  built("eject");
  network_ = std::make_unique<desktop::NetworkPathWatcher>();
  built("network");
}

// The members go in reverse order: the approver (which unregisters) before the drive list whose
// mounts call it, the models before the notices and defaults they were handed.
AppState::~AppState() = default;

void AppState::built(const char* what) const { log_.debug("built %{public}s", what); }

void AppState::finishLaunching() {
  agent_->registerAgents();
  removeSuiteDomains(*domains_);
  eject_->registerApproval();
}

void AppState::terminating() { eject_->unregisterApproval(); }

void AppState::setMainWindowRequested(bool requested) {
  if (requested == main_window_requested_) return;
  main_window_requested_ = requested;
  emit mainWindowRequestedChanged();
}

}  // namespace pelk::spine

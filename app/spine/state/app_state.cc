/*
 * Builds the application's models in dependency order, then sets them going in a separate launch
 * step. `live` fills in the pieces for this machine, the constructor turns pieces into owned
 * models and stores the start functions, and `finishLaunching` runs those starts and connects the
 * notice, wake and network signals. Builders are handed this object and read earlier models
 * through it, so the order of construction decides what each may use. `revalidateMounts` is where
 * the wake and network signals meet, and `terminating` undoes the approver's registration.
 */
#include "app/spine/state/app_state.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

#include "app/spine/daemon/shared_client.h"
#include "app/spine/mounting/adapter_restart.h"
#include "platform/desktop/program_path.h"

namespace pelk::spine {

// The model builders, their starts, `handDown` and `writeConfig` stay empty here for the caller to
// set; the constructor and the launch skip those that are still empty.
AppStatePieces AppStatePieces::live(const desktop::AppPlaces& places, const std::string& copy_folder) {
  AppStatePieces p(places);
  // An empty variable counts as unset: both pass nullopt to the choice of manager.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The units registered are this copy's own, written where the person's session keeps them and
  // naming the programs beside this copy, wherever it was installed or moved to.
  p.agents = chooseAgentManager(runtime && *runtime ? std::optional<std::string>(runtime) : std::nullopt,
                                copy_folder + "/bin/pelkos-supervisor", places.shared().support() + "/agents");
  p.agents.templates = copy_folder + "/share/systemd/user";
  p.agents.programs = copy_folder + "/bin";
  p.sharedClient = [shared = places.shared()] { return app::sharedDaemonClient(shared); };
  p.drives = [places](desktop::Defaults& defaults, mounting::Notifiers& notifiers) {
    return mounting::DrivesServices::live(places, defaults, notifiers);
  };
  p.notices = [](desktop::DesktopNotices& notices) { return std::make_unique<mounting::DesktopNoticeCentre>(notices); };
  p.eject = mounting::EjectDissenter::Config::forApp(places);
  p.domains = std::make_shared<NoFileProvider>();
  p.clock = mounting::MountClock::live();
  p.sleep = [] { return std::make_unique<desktop::SleepWatcher>(); };
  p.responses = NoticeResponses::live(places.shared().home(), desktop::processSearchPath());
  return p;
}

// Changes `mount` in place, so it must run before the services are moved into the drive list. The
// approver comes as a function, not a pointer, because it is looked up at each unmount.
void wireEject(mounting::MountServices& mount, std::function<mounting::EjectDissenter*()> dissenter,
               const AgentManager& manager) {
  mount.approveUnmount = [dissenter = std::move(dissenter)](const std::string& path) {
    // With no approver yet, the unmount goes on without an approval.
    if (mounting::EjectDissenter* d = dissenter()) d->approve(path);
  };
  mount.restartAdapter = mounting::restartAdapterThrough(manager);
  mount.serverDown = mounting::serverDownThrough(manager, mount.places.shared().adapter_log());
}

AppState::AppState(AppStatePieces pieces, QObject* parent)
    : QObject(parent), log_(desktop::appLogger("host")), places_(pieces.places), domains_(std::move(pieces.domains)) {
  // Copied rather than moved, since `wireEject` below reads `pieces.agents` again.
  agent_ = std::make_unique<DaemonAgent>(pieces.agents);
  built("agent");

  // A first start finds no configuration folder; defaults.json and its lock are made in it.
  if (auto made = places_.makeConfigFolder(); !made.ok())
    log_.error("the configuration folder could not be made, so no setting is kept: %{public}s", made.error().text);
  defaults_ = std::make_unique<desktop::Defaults>(places_.defaultsFile());
  desktop_notices_ = std::make_unique<desktop::DesktopNotices>();
  centre_ = pieces.notices(*desktop_notices_);
  notifiers_ = std::make_unique<mounting::Notifiers>(*centre_, *defaults_);
  mounting::DrivesServices services = pieces.drives(*defaults_, *notifiers_);
  // `eject_` is still null here and is made only after the drive list; the lambda reads it at the
  // time of the unmount, so the approver built later is the one asked.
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

  // Each builder sees only what stands before it. While the trash builder runs, for example,
  // `finder()` is already set, but `search()` and `safeguards()` still answer null.
  for (auto [build, model, name] : {std::tuple{&pieces.transfers, &transfers_, "transfers"},
                                    std::tuple{&pieces.cache, &cache_, "cache"},
                                    std::tuple{&pieces.finder, &finder_, "finder"},
                                    std::tuple{&pieces.trash, &trash_, "trash"},
                                    std::tuple{&pieces.search, &search_, "search"},
                                    std::tuple{&pieces.diagnostics, &diagnostics_, "diagnostics"},
                                    std::tuple{&pieces.devices, &devices_, "devices"},
                                    std::tuple{&pieces.account, &account_, "account"}}) {
    if (!*build) continue;
    *model = (*build)(*this);
    built(name);
  }
  // A kept model may hold the safeguards (the palette mounts a hit's drive through them), so they
  // come first.
  safeguards_ = std::make_unique<Safeguards>();
  built("safeguards");
  for (auto& [name, keep] : pieces.kept) {
    if (!keep) continue;
    kept_.emplace_back(name, keep(*this));
    built(name.c_str());
  }

  eject_ = std::make_unique<mounting::EjectDissenter>(std::move(pieces.eject));
  built("eject");
  network_ = std::make_unique<desktop::NetworkPathWatcher>();
  built("network");

  if (pieces.sleep) sleep_ = pieces.sleep();
  // The starts are only stored here; running them waits for `finishLaunching`, when every model
  // exists and the agents have been registered.
  transfers_start_ = std::move(pieces.transfersStart);
  cache_start_ = std::move(pieces.cacheStart);
  account_start_ = std::move(pieces.accountStart);
  trash_start_ = std::move(pieces.trashStart);
  finder_refresh_ = std::move(pieces.finderRefresh);
  finder_active_ = std::move(pieces.finderBecameActive);
  responses_ = std::move(pieces.responses);
  DriveListTask::Steps steps;
  // With no hand-down set, the step still returns a future, one that is already ready, so waiting
  // on it ends at once. `shared_` may be null when it is passed on.
  steps.handDown = [handDown = std::move(pieces.handDown), this] {
    if (handDown) return handDown(shared_);
    std::promise<void> none;
    none.set_value();
    return none.get_future();
  };
  steps.shown = [this] { return drives_->shown(); };
  steps.refresh = [this] { drives_->refresh(); };
  drive_list_ = std::make_unique<DriveListTask>(std::move(steps),
                                                pieces.clock ? pieces.clock : mounting::MountClock::live());
  // A daemon the program started again holds no drive key: they go down to it at once, before a
  // listing finds its drives closed.
  QObject::connect(agent_.get(), &DaemonAgent::restarted, drive_list_.get(), &DriveListTask::daemonRestarted);
}

// The members go in reverse order: the approver (which unregisters) before the drive list whose
// mounts call it, the models before the notices and defaults they were handed.
AppState::~AppState() = default;

// The first entry wins if a name was kept twice. The pointer carries no type, so the caller must
// cast it to exactly the type its builder made; `kept_` keeps ownership.
void* AppState::kept(const std::string& name) const {
  for (const auto& [n, model] : kept_)
    if (n == name) return model.get();
  return nullptr;
}

void AppState::built(const char* what) const { log_.debug("built %{public}s", what); }

// A start without its model, or a model without its start, is passed over, so the launch can list
// them all unconditionally.
void AppState::startModel(const AppStatePieces::Start& start, QObject* model) {
  if (start && model) start(*model);
}

void AppState::finishLaunching() {
  // A second run would connect every signal twice and begin a second chain of agent looks.
  if (launched_) return;
  launched_ = true;
  // A click on a notice goes by its user-information; the window's targets are read at the click,
  // since the window sets them only when it first shows.
  connect(desktop_notices_.get(), &desktop::DesktopNotices::activated, this, [this](const QVariantMap& info) {
    // A fresh copy for each click: the window's two functions are filled into the copy, and
    // `responses_` itself keeps only what the entry put there.
    NoticeResponses now = responses_;
    now.openMainWindow = openMainWindow;
    now.activate = activate;
    routeNoticeResponse(info, now);
  });
  // Registration comes first because it blocks until the pass is over; the watch then counts its
  // 10 seconds from a finished pass, and the drive list starts after the agents were asked to run.
  agent_->registerAgents();
  agent_->watch();
  removeSuiteDomains(*domains_);
  drive_list_->start();
  startModel(transfers_start_, transfers_.get());
  startModel(cache_start_, cache_.get());
  startModel(account_start_, account_.get());
  startModel(trash_start_, trash_.get());
  eject_->registerApproval();
  if (sleep_) connect(sleep_.get(), &desktop::SleepWatcher::woke, this, [this] { revalidateMounts("wake from sleep"); });
  connect(network_.get(), &desktop::NetworkPathWatcher::changed, this,
          [this](bool satisfied, const QStringList& interfaces) {
            // Gives a reason such as "network path now satisfied over [eth0,wlan0]". A lost path
            // re-validates the mounts too, not just a regained one.
            revalidateMounts(std::string("network path now ") + (satisfied ? "satisfied" : "unsatisfied") + " over [" +
                             interfaces.join(',').toStdString() + "]");
          });
  startModel(finder_refresh_, finder_.get());
  if (finder_active_ && finder_ && qGuiApp) {
    // The finder model is the connection's context, so the connection ends with that model and the
    // lambda cannot run on a deleted one.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, finder_.get(), [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive) finder_active_(*finder_);
    });
  }
}

bool AppState::reopen() {
  bool visible = false;
  if (qGuiApp)
    for (QWindow* w : QGuiApplication::topLevelWindows()) visible = visible || w->isVisible();
  // Three cases: a visible window is only activated; with none visible and `openMainWindow` set,
  // the window is opened and then activated; with neither, both lines do nothing, even if
  // `activate` is set.
  if (!visible && openMainWindow) openMainWindow();
  if ((visible || openMainWindow) && activate) activate();
  return true;
}

void AppState::revalidateMounts(const std::string& reason) {
  for (mounting::DriveMount* mount : drives_->mounts()) mount->smb().revalidate(reason);
}

void AppState::terminating() { eject_->unregisterApproval(); }

void AppState::setMainWindowRequested(bool requested) {
  // Writing the value it already has emits nothing, so a binding that writes back what it read
  // does not loop.
  if (requested == main_window_requested_) return;
  main_window_requested_ = requested;
  emit mainWindowRequestedChanged();
}

}  // namespace pelk::spine

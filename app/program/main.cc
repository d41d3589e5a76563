// pelkDrive: the tray application. `--evict` first; then the links of its command line go to a
// running copy, or this process becomes the copy's instance: it loads the Inter faces it ships,
// builds the application's state with its models, registers the login agents, and runs without a
// window until one is asked for or it is told to quit. Here the layers meet: the state of the
// spine and the models and views above it.

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/account/keys/hand_drive_keys_down.h"
#include "app/design/appearance.h"
#include "app/design/fonts.h"
#include "app/design/portal_appearance.h"
#include "app/spine/evict/domain_manager.h"
#include "app/spine/evict/evict_mode.h"
#include "app/spine/links/link_events.h"
#include "app/spine/links/link_router.h"
#include "app/spine/links/link_start.h"
#include "app/spine/links/this_copy.h"
#include "app/program/quit_on_signal.h"
#include "app/spine/relocation/launch_services.h"
#include "app/spine/relocation/views/run_from_the_right_copy.h"
#include "app/spine/state/app_state.h"
#include "app/spine/state/main_window_scene.h"
#include "app/spine/state/restart_offer.h"
#include "daemon/service/serve/peer/first_start_trust.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounter.h"
#include "platform/desktop/program_language.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "app/views/settings/device/model/app_appearance.h"
#include <QPointer>

#include "app/account/account_model.h"
#include "app/account/browser_auth.h"
#include "app/account/fresh_sign_in.h"
#include "app/models/default_budget.h"
#include "app/models/finder_extension_model.h"
#include "app/models/new_drive_placement.h"
#include "app/models/transfers.h"
#include "app/models/trash_model.h"
#include "app/views/main-window/main_window_view.h"
#include <QQuickItem>

#include <QDBusConnection>
#include <QPointer>
#include <QTimer>

#include "app/models/recover_model.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/updates/live/take_over_question.h"
#include "app/updates/live/update_controller_live.h"
#include "app/updates/live/update_error_notice_host.h"
#include "app/updates/live/update_offer_live.h"
#include "app/updates/update_controller.h"
#include "app/updates/update_offer_model.h"
#include "app/views/palette/finder_ask_panel.h"
#include "app/views/palette/model/palette_controller.h"
#include "app/views/palette/global_hotkey.h"
#include "app/views/palette/palette_window.h"
#include "app/services/settings/live/live_settings_program.h"
#include "app/services/settings/model/settings_navigator.h"
#include "app/models/cache_model.h"
#include "app/models/devices_model.h"
#include "app/models/diagnostics_model.h"
#include "app/views/tray/model/transfer_retry.h"
#include "app/views/tray/search_model.h"
#include "app/views/tray/tray_content.h"
#include "app/views/tray/tray_host.h"
#include "app/views/tray/tray_values_qml.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_RelocationPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)

namespace {
// A stopped transfer is asked for again on the mounting pool, never waited for.
void retryOnPool(const pelk::app::models::Transfer& transfer) {
  pelk::mounting::backgroundPool().start([transfer] { pelk::app::views::retryTransfer(transfer); });
}
}  // namespace

int main(int argc, char** argv) {
  // The mount root comes from the environment the program started with, read before any thread.
  (void)pelk::platform::mount_root();
  // `--evict` comes before anything else, a running instance included: it prints its line and the
  // process ends at once, even when the eviction hangs.
  if (pelk::spine::evictModeAsked(argc, argv)) {
    const int code = pelk::spine::runEvictMode(std::make_shared<pelk::spine::NoFileProvider>(),
                                               pelk::desktop::AppPlaces::fromEnvironment().shared().home(), std::cout);
    std::fflush(stdout);
    std::_Exit(code);
  }
  // Links for a copy that already runs go to it, and this process ends before it builds a GUI.
  pelk::spine::LinkStart links = pelk::spine::startLinks(pelk::spine::linksOfArguments(argc, argv));
  if (links.exit_code) return *links.exit_code;

  // A tray application: the tray icon lives in Qt Widgets, though no widget is ever drawn.
  QApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("pelkDrive"));
  // What the desktop calls the program: the window group's leader, which taskbars name a program
  // by, takes this name (by default the file's), and a window's title that does not end in it gets
  // it after a dash ("Search — PELK DRIVE").
  QGuiApplication::setApplicationDisplayName(QStringLiteral("PELK DRIVE"));
  pelk::desktop::useProgramLanguage();
  // Closing its last window does not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  pelk::program::quitOnTerminationSignals(&app);

  pelk::design::loadBundledFonts();
  pelk::design::PortalAppearance portal(pelk::design::Appearance::instance());
  // The mounting route is chosen once, from the kernel's file systems, and said in the log.
  pelk::desktop::Mounter::forThisMachine();

  // The application's state and its models. Those of the layers above are built here, in their
  // places of its order.
  const pelk::desktop::AppPlaces places = pelk::desktop::AppPlaces::fromEnvironment();
  const char* home = std::getenv("HOME");
  pelk::spine::AppStatePieces pieces = pelk::spine::AppStatePieces::live(places, links.copy_folder);
  // This device's drive keys go down to the daemon through the account layer's step: at launch
  // with its budget (the daemon may still be starting), and with none whenever the drive list sees
  // a drive newly waiting on this device's key.
  // Each hand-down works on a copy of the client of its own: its worker may still be waiting for
  // the daemon when the program quits and the process's shared client is destroyed.
  const auto ownClient = [](const pelk::app::DaemonClient* client) {
    return client ? std::make_shared<const pelk::app::DaemonClient>(*client) : nullptr;
  };
  pieces.handDown = [ownClient](const pelk::app::DaemonClient* client) {
    return pelk::app::handDriveKeysDown(ownClient(client), pelk::app::kStartupHandDownBudget);
  };
  pieces.drives = [liveDrives = std::move(pieces.drives), ownClient](pelk::desktop::Defaults& defaults,
                                                                     pelk::mounting::Notifiers& notifiers) {
    pelk::mounting::DrivesServices services = liveDrives(defaults, notifiers);
    // The list's client is the program's shared DaemonClient.
    services.handDown = [client = ownClient(dynamic_cast<const pelk::app::DaemonClient*>(services.client))] {
      (void)pelk::app::handDriveKeysDown(client, 0);
    };
    // Drives that appear after a default disk was chosen move there: each answer of the list's poll
    // offers every listed drive to the one placement, which the list keeps as long as it lives.
    auto placement = std::make_shared<pelk::app::models::NewDrivePlacement>(defaults);
    services.placeNewDrive = [placement](const std::string& id, const std::string& name,
                                         const std::optional<std::string>& socket) {
      placement->placeNewDriveOnDefaultDisk(id, name, socket);
    };
    return services;
  };
  using pelk::app::models::FinderExtensionModel;
  // The automatic cache budget the daemon starts on, brought up to date before each registration.
  pieces.writeConfig = [config = places.shared().config()](const pelk::spine::DaemonAgent::Report& report) {
    pelk::app::models::writeDefaultBudget(config, report);
  };
  pieces.transfers = [&places](pelk::spine::AppState& state) {
    auto transfers = std::make_unique<pelk::app::models::Transfers>(state.sharedClient(), places.landings());
    // Each read of the landings board tells the landing notices, once per landing and state.
    transfers->setOnRows([&state](const std::vector<pelk::app::LandingLine>& lines) {
      state.notifiers().landings().announce(lines);
    });
    return transfers;
  };
  pieces.finder = [&links, home](pelk::spine::AppState&) {
    return std::make_unique<FinderExtensionModel>(
        FinderExtensionModel::runsFromApplications(links.copy_folder, home ? home : "/"),
        FinderExtensionModel::liveProbe(links.copy_folder), FinderExtensionModel::liveOpenSettings());
  };
  pieces.trash = [](pelk::spine::AppState& state) {
    return std::make_unique<pelk::app::models::TrashModel>(pelk::app::models::TrashModel::unowned(state.sharedClient()));
  };
  // Their starts in the launch: the transfers' poll, the Trash's, and whether the file manager's
  // extension is on, asked at launch and on every return to the application.
  pieces.transfersStart = [](QObject& model) { qobject_cast<pelk::app::models::Transfers*>(&model)->watch(); };
  pieces.trashStart = [](QObject& model) { qobject_cast<pelk::app::models::TrashModel*>(&model)->start(); };
  pieces.finderRefresh = [](QObject& model) { qobject_cast<FinderExtensionModel*>(&model)->refresh(); };
  pieces.finderBecameActive = [](QObject& model) {
    qobject_cast<FinderExtensionModel*>(&model)->applicationBecameActive();
  };
  pieces.account = [&places](pelk::spine::AppState&) {
    return std::make_unique<pelk::app::account::AccountModel>(pelk::app::account::AccountPieces::live(
        places, QCoreApplication::applicationFilePath().toStdString()));
  };
  // The account's passes: the stored session loaded, then renewal and hand-over until the end.
  pieces.accountStart = [](QObject& model) { qobject_cast<pelk::app::account::AccountModel*>(&model)->runPasses(); };
  // The cache model, its figures read every 5 seconds from the launch on; the settings navigator,
  // the palette's controller and the update checker with its offer, kept by the state.
  pieces.cache = [&places, &links, agents = pieces.agents](pelk::spine::AppState& state) {
    return std::make_unique<pelk::app::views::CacheModel>(pelk::app::views::CacheServices::live(
        places, state.sharedClient(), links.copy_folder, agents, state.defaults(), state.notifiers()));
  };
  pieces.cacheStart = [](QObject& model) {
    auto* cache = qobject_cast<pelk::app::views::CacheModel*>(&model);
    cache->refresh();
    auto* every = new QTimer(cache);
    every->setInterval(5000);
    QObject::connect(every, &QTimer::timeout, cache, [cache] { cache->refresh(); });
    every->start();
  };
  // The search model, the diagnostics with a snapshot of the live models, and this account's devices.
  pieces.search = [](pelk::spine::AppState& state) {
    return std::make_unique<pelk::app::views::SearchModel>(state.sharedClient());
  };
  pieces.diagnostics = [&links](pelk::spine::AppState& state) {
    auto snapshot = [&state] {
      pelk::app::models::Diagnostics::Snapshot s;
      s.daemonStatus = state.agent()->status();
      if (auto* cache = qobject_cast<pelk::app::views::CacheModel*>(state.cache())) {
        s.cache = cache->summary();
        s.cacheRoot = cache->root();
      }
      if (auto* transfers = qobject_cast<pelk::app::models::Transfers*>(state.transfers()))
        s.transfers = transfers->summaryLine();
      for (pelk::mounting::DriveMount* m : state.drives()->mounts())
        s.drives.push_back(m->name() + ": " + m->smb().property("statusLine").toString().toStdString());
      return s;
    };
    return std::make_unique<pelk::app::views::DiagnosticsModel>(pelk::app::views::DiagnosticsServices::live(
        links.copy_folder, std::move(snapshot), pelk::desktop::FileManager::live()));
  };
  pieces.devices = [agents = pieces.agents](pelk::spine::AppState&) {
    pelk::app::views::DevicesServices services;
    services.agents = agents;
    return std::make_unique<pelk::app::views::DevicesModel>(std::move(services));
  };
  pieces.kept = {
      {"navigator", [](pelk::spine::AppState&) { return std::make_shared<pelk::app::views::SettingsNavigator>(); }},
      {"palette",
       [&places](pelk::spine::AppState& state) {
         // The palette searches every drive of the list through the drive's own socket, and mounts
         // a result's drive without a question.
         pelk::app::views::PaletteServices palette;
         palette.mounts = [drives = QPointer<pelk::mounting::Drives>(state.drives())] {
           return drives ? drives->mounts() : std::vector<pelk::mounting::DriveMount*>{};
         };
         palette.safeguards = state.safeguards();
         if (state.sharedClient()) {
           palette.container = places.shared().group();
           palette.recentsFile = places.recentPlaces();
         }
         palette.clientOn = pelk::mounting::daemonClients();
         palette.files = std::make_shared<const pelk::desktop::FileManager>(pelk::desktop::FileManager::live());
         palette.keys = pelk::app::views::desktopGlobalHotkey();
         palette.defaults = &state.defaults();
         return std::make_shared<pelk::app::views::PaletteController>(std::move(palette));
       }},
      // The offer first: the controller hands it what the feed offers, and its recheck asks the controller.
      {"offer",
       [](pelk::spine::AppState& state) {
         return pelk::app::updates::liveOfferModel(state, [&state] {
           if (auto* c = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates"))) c->checkForUpdates();
         });
       }},
      {"updates",
       [](pelk::spine::AppState& state) {
         return pelk::app::updates::liveUpdateController(
             state, static_cast<pelk::app::updates::UpdateOfferModel*>(state.kept("offer")), [] { QCoreApplication::quit(); });
       }},
  };
  // The window's live settings service reads the login unit under the same service manager.
  const pelk::spine::AgentManager settingsAgents = pieces.agents;
  pelk::spine::AppState state(std::move(pieces));
  // The look the person chose, before anything of the application is drawn.
  pelk::app::views::AppAppearance::stored(state.defaults()).apply();

  // The sign-in link goes to the account model (which also brings the account window forward).
  auto* account = qobject_cast<pelk::app::account::AccountModel*>(state.account());
  // Sensitive team changes get their fresh sign-in through the account's browser sign-in.
  pelk::app::account::FreshSignIn::shared().setAccount(account);
  // The links of this copy: the sign-in callback goes to the account, which brings its view
  // forward, and the main window comes forward once the window exists.
  pelk::spine::LinkRoutes linkRoutes;
  linkRoutes.signIn = [account](const QString& link) {
    const std::string url = link.toStdString();
    if (!pelk::app::account::isSignInCallback(url)) return false;
    account->handleCallback(url);
    account->setShowAccount(account->showAccount() + 1);
    return true;
  };
  // A click on the notice of a computer that wants to join asks for the account view.
  state.noticeResponses().pendingMac = [account] { account->setShowAccount(account->showAccount() + 1); };
  // The account's hooks into the rest: the drive list refreshed after drives were added or
  // adopted; the notices of a computer that wants to join (unless turned off in Settings), of one
  // that stopped waiting, and of a result the person is not looking at.
  account->hooks().refreshDrives = [weakDrives = QPointer<pelk::mounting::Drives>(state.drives())] {
    if (weakDrives) weakDrives->refresh();
  };
  account->hooks().notifyPending = [&state](const pelk::app::account::Approvals::Pending& device, bool ownMac,
                                            const std::string& orgName) {
    if (!state.defaults().boolValue("notify.deviceWantsToJoin").value_or(true)) {
      pelk::desktop::appLogger("account").log("pending Mac %{public}s not announced (turned off in Settings)",
                                              device.name);
      return;
    }
    state.notifiers().devices().pendingDeviceNotice({device.id, device.name, device.email}, orgName, ownMac);
  };
  account->hooks().forgetPending = [&state](const std::string& deviceID) {
    state.notifiers().devices().forgetPendingDevice(deviceID);
  };
  account->hooks().notifyResult = [&state](const std::string& title, const std::string& body) {
    // The result shows in its row on the account view while the application is in front.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) return;
    state.notifiers().devices().accountResultNotice(title, body);
  };
  // Drives added here show once the daemon starts again: the restart question, costed with what
  // stays owed, and the daemon's agent restarted through the agent model.
  {
    QPointer<QObject> weakTransfers(state.transfers());
    auto transfersOf = [weakTransfers] { return qobject_cast<pelk::app::models::Transfers*>(weakTransfers.data()); };
    account->hooks().restartAgent = pelk::spine::restartOfferThrough(
        state.safeguards(), state.agent(),
        [transfersOf] {
          auto* t = transfersOf();
          return t ? t->owedBytes() : uint64_t{0};
        },
        [transfersOf] {
          auto* t = transfersOf();
          return t ? t->summaryLine() : std::string();
        });
    // The transfer lines say that the sign-in ended as soon as the account or the drive list
    // knows it; one action for both.
    auto sessionEndedChange = [transfersOf, weakAccount = QPointer<pelk::app::account::AccountModel>(account),
                               weakDrives = QPointer<pelk::mounting::Drives>(state.drives())] {
      auto* t = transfersOf();
      if (!t || !weakAccount) return;
      t->setSessionEnded(weakAccount->signedInSessionEnded(weakDrives && weakDrives->sessionEnded()));
    };
    account->hooks().onSessionEndedChange = sessionEndedChange;
    state.drives()->onSessionEndedChange = sessionEndedChange;
  }
  pelk::desktop::appLogger("host").debug(
      "wired the account: refreshDrives, notifyPending, forgetPending, notifyResult%{public}s",
      std::string(account->hooks().restartAgent ? ", restartAgent, onSessionEndedChange" : ""));
  // The devices model and the account read each other, each holding the other weakly.
  if (auto* devices = qobject_cast<pelk::app::views::DevicesModel*>(state.devices())) {
    QPointer<pelk::app::account::AccountModel> weakAccount(account);
    QPointer<QObject> weakTransfers(state.transfers());
    devices->isWaiting = [weakAccount] { return weakAccount && weakAccount->state().waiting(); };
    // The devices panel says, beside a list that could not be loaded, what the same outage keeps
    // of this device's saves.
    if (pelk::mounting::Drives* drives = state.drives()) {
      QObject::connect(drives, &pelk::mounting::Drives::waitingChanged, devices,
                       [drives, weakDevices = QPointer<pelk::app::views::DevicesModel>(devices)] {
                         if (!weakDevices) return;
                         const pelk::app::WaitingSaves& waiting = drives->waiting();
                         weakDevices->setKeptSaves(waiting.outage() ? waiting.line() : std::nullopt);
                       });
    }
    devices->owedBytes = [weakTransfers] {
      auto* t = qobject_cast<pelk::app::models::Transfers*>(weakTransfers.data());
      return t ? t->owedBytes() : uint64_t{0};
    };
    devices->onLeft = [weakAccount](const std::string& sentence) {
      if (weakAccount) weakAccount->signedOutFromYourMacs(sentence);
    };
    devices->onGatewayAnswer = [weakAccount](const std::string& token, long status, const std::string& body) {
      if (weakAccount) weakAccount->noteGatewayAnswer(token, status, body);
    };
    account->hooks().refreshDevices = [weakDevices = QPointer<pelk::app::views::DevicesModel>(devices)] {
      if (weakDevices) weakDevices->refresh();
    };
  }
  // The file manager's ask for a file's versions goes to the navigator, which the main window
  // follows; its question to make items online only goes to the panel, made with the engine.
  pelk::spine::MainWindowScene* windowScene = nullptr;
  linkRoutes.bringForward = [&windowScene] {
    if (windowScene) windowScene->openMainFromTray();
  };
  std::unique_ptr<pelk::app::views::FinderAskPanel> finderAsk;
  linkRoutes.onlineOnly = [&finderAsk](const pelk::spine::OnlineOnlyAsk& ask) {
    if (finderAsk) finderAsk->ask({ask.token, pelk::app::views::FinderAsk::onlineOnlyQuestion(ask.names, ask.bytes)});
  };
  linkRoutes.versions = [navigator = static_cast<pelk::app::views::SettingsNavigator*>(state.kept("navigator"))](
                            const pelk::spine::VersionsLink& ask) {
    if (navigator) navigator->askVersions({ask.socket, ask.path});
  };
  // The installed copy routes its links here at once; a copy outside the Applications folders keeps
  // them until the move offer has judged those folders and calls router.setHandOffTarget.
  const bool outside = pelk::spine::runsOutsideApplications(links.copy_folder, home ? home : "/");
  pelk::spine::LinkRouter router(outside, pelk::spine::routeInsideBy(std::move(linkRoutes)));
  pelk::spine::LinkEvents linkEvents;
  QObject::connect(&linkEvents, &pelk::spine::LinkEvents::linkArrived, &app,
                   [&router](const QString& link) { router.routeLink(link); });
  // A second start of this copy without links reopens it.
  QObject::connect(&linkEvents, &pelk::spine::LinkEvents::reopened, &state, [&state] { state.reopen(); });
  for (const auto& link : links.own_links) linkEvents.deliver(link);
  if (links.listener)
    links.listener->start([&linkEvents](std::string link) { linkEvents.deliver(std::move(link)); },
                          [&linkEvents] { linkEvents.deliverReopen(); });

  // A copy outside the Applications folders offers to move itself (or to open the installed copy)
  // here, before any window, tray icon or registration: the offer judges the Applications folders,
  // hands the links that waited to the installed copy or drops them, and the process ends.
  if (outside && pelk::spine::runFromTheRightCopy(router, links.copy_folder, home ? home : "/")) {
    links.listener.reset();
    return 0;
  }
  // The installed copy is the desktop's PELK DRIVE from its first start on: its menu entry and the
  // handler of pelkdrive:// links, through which the browser hands back the sign-in.
  if (!outside)
    pelk::spine::AppMove::registerUnlessRegistered(pelk::spine::AppMove::LaunchServices::live(), links.copy_folder);
  // A copy of the person's own has no administrator to run the trust step: where neither trust file
  // is there, its first start lists its programs in the person's, before its agents start the
  // daemon that reads it, so the daemon lets this application add and seal drives.
  if (!outside) {
    const auto trusted = pelk::peer::write_first_start_trust(
        links.copy_folder, home ? home : "/",
        pelk::peer::trust_places(pelk::platform::folder_of(places.configFolder()), ::geteuid()));
    const pelk::desktop::AppLogger log = pelk::desktop::appLogger("host");
    if (!trusted.ok()) {
      log.error("this copy is not trusted by its daemon: %{public}s", trusted.error());
    } else if (*trusted == pelk::peer::FirstStartTrust::Written) {
      log.log("listed this copy's programs in %{public}s, the trust file its daemon holds its peers to",
              pelk::platform::join(places.configFolder(), "trust"));
    }
  }

  // The main window's view over the application's models, with its browser on the person's
  // defaults and the network path, idle until the window opens a drive in it. The window shows it
  // as its content, handed over as the tray is handed its own.
  pelk::app::views::MainWindowModels windowModels;
  windowModels.drives = state.drives();
  windowModels.agent = state.agent();
  windowModels.defaults = &state.defaults();
  if (state.sharedClient()) windowModels.container = places.shared().group();
  windowModels.account = account;
  windowModels.freshSignIn = &pelk::app::account::FreshSignIn::shared();
  windowModels.transfers = qobject_cast<pelk::app::models::Transfers*>(state.transfers());
  windowModels.trash = qobject_cast<pelk::app::models::TrashModel*>(state.trash());
  windowModels.finder = qobject_cast<FinderExtensionModel*>(state.finder());
  if (auto* finder = windowModels.finder)
    windowModels.refreshFinder = [finder] { finder->refresh(); };
  windowModels.navigator = static_cast<pelk::app::views::SettingsNavigator*>(state.kept("navigator"));
  windowModels.search = [palette = static_cast<pelk::app::views::PaletteController*>(state.kept("palette"))] {
    if (palette) palette->show();
  };
  windowModels.safeguards = state.safeguards();
  windowModels.cache = qobject_cast<pelk::app::views::CacheModel*>(state.cache());
  windowModels.devices = qobject_cast<pelk::app::views::DevicesModel*>(state.devices());
  windowModels.files = std::make_shared<const pelk::desktop::FileManager>(pelk::desktop::FileManager::live());
  windowModels.driveServices = [&places, &state] {
    return pelk::app::views::TrayDriveServices::live(places, &state.defaults());
  };
  windowModels.retryTransfer = retryOnPool;
  if (auto* devices = qobject_cast<pelk::app::views::DevicesModel*>(state.devices()))
    windowModels.refreshDevices = [devices] { devices->refresh(); };
  // The settings places: the update check and its offer, the palette's shortcut row, the support
  // section's diagnostics, and the live settings service over the application's models, the
  // network path, the login unit and the notification server.
  windowModels.updates = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates"));
  windowModels.offer = static_cast<pelk::app::updates::UpdateOfferModel*>(state.kept("offer"));
  // The take-over question, put at most once a run: the bytes still owed as its body, and the
  // person's answer handed to the update controller, which switches the drives to this copy.
  windowModels.takeOver = [&state, trigger = std::make_shared<pelk::app::updates::Takeover::Trigger>()] {
    auto* updates = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates"));
    if (!updates || !state.safeguards()) return;
    uint64_t owed = 0;
    if (auto* transfers = qobject_cast<pelk::app::models::Transfers*>(state.transfers())) owed = transfers->owedBytes();
    const auto* cache = qobject_cast<pelk::app::views::CacheModel*>(state.cache());
    const bool moved = cache && cache->engine() == pelk::app::DaemonIdentity::Engine::moved;
    pelk::app::updates::askTakeOver(*state.safeguards(), *updates, *trigger, owed, moved);
  };
  windowModels.palette = static_cast<pelk::app::views::PaletteController*>(state.kept("palette"));
  windowModels.diagnostics = qobject_cast<pelk::app::views::DiagnosticsModel*>(state.diagnostics());
  {
    pelk::app::views::SettingsProgramModels settings;
    settings.drives = state.drives();
    settings.cache = windowModels.cache;
    settings.devices = windowModels.devices;
    settings.finder = windowModels.finder;
    settings.transfers = windowModels.transfers;
    settings.account = windowModels.account;
    settings.fresh = windowModels.freshSignIn;
    settings.safeguards = state.safeguards();
    settings.defaults = &state.defaults();
    settings.updates = windowModels.updates;
    settings.files = windowModels.files;
    settings.fleet = state.sharedClient();
    settings.agents = settingsAgents;
    settings.container = windowModels.container;
    windowModels.settingsPieces = [&state, settings] {
      pelk::app::views::LiveSettingsPieces pieces = pelk::app::views::LiveSettingsPieces::live(
          settings.cache, settings.drives, settings.devices, settings.finder, state.network(), settings.agents,
          QDBusConnection::sessionBus(), settings.container);
      pelk::app::views::joinProgram(pieces, settings);
      return pieces;
    };
  }
  windowModels.transferRows = [transfers = windowModels.transfers] {
    QVariantList rows;
    if (transfers)
      for (const auto& t : transfers->rows()) rows.push_back(QVariant::fromValue(pelk::app::views::TrayTransferValue(t)));
    return rows;
  };
  pelk::app::views::MainWindowPieces windowPieces;
  windowPieces.browser = pelk::app::views::BrowserPieces::live(state.defaults(), state.network());
  pelk::app::views::MainWindowView windowView(std::move(windowModels), std::move(windowPieces));

  QQmlApplicationEngine engine;
  // The update offer, whose what's-new sheet the window shows.
  QObject* offerModel = static_cast<pelk::app::updates::UpdateOfferModel*>(state.kept("offer"));
  pelk::spine::MainWindowScene mainWindow(
      engine, state, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/Shell/MainWindowRoot.qml")),
      {{QStringLiteral("view"), QVariant::fromValue(&windowView)},
       {QStringLiteral("offer"), QVariant::fromValue(offerModel)}});
  windowScene = &mainWindow;
  // The tray: the icon and, beside it, the tray window over the application's models; its footer
  // and every button that needs the main window open it, and a desktop with no tray gets the main
  // window instead. The drive colours' pictures are drawn by the engine's provider.
  pelk::mounting::DriveColours::installOn(&engine);
  // The file manager's questions stand in windows of the program's engine; a yes goes back to
  // the extension on the session bus. Ctrl+, asks for the settings at the section last shown.
  finderAsk = std::make_unique<pelk::app::views::FinderAskPanel>(
      &engine, pelk::app::views::onlineOnlyConfirmedOn(QDBusConnection::sessionBus()));
  // Updater errors stand in a notice window of the program's engine.
  std::unique_ptr<QObject> updateNotice;
  if (auto* updates = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates")))
    updateNotice = pelk::app::updates::attachErrorNotice(engine, *updates);
  auto* navigator = static_cast<pelk::app::views::SettingsNavigator*>(state.kept("navigator"));
  mainWindow.setSettingsAsk([navigator] {
    if (navigator) navigator->ask({pelk::app::views::WindowAsk::Settings{navigator->section()}});
  });
  // The palette's window lives in the program's engine.
  if (auto* palette = static_cast<pelk::app::views::PaletteController*>(state.kept("palette"))) {
    palette->makePanelsWith(pelk::app::views::paletteWindows(&engine));
    // The launch's palette step: the shortcut held from here on, or the sentence of why not.
    palette->registerHotkey();
  }
  pelk::app::views::TrayHost* trayHost = nullptr;
  pelk::app::views::TrayContentModels trayModels;
  trayModels.agent = state.agent();
  trayModels.drives = state.drives();
  trayModels.safeguards = state.safeguards();
  trayModels.transfers = qobject_cast<pelk::app::models::Transfers*>(state.transfers());
  trayModels.trash = qobject_cast<pelk::app::models::TrashModel*>(state.trash());
  trayModels.finder = qobject_cast<FinderExtensionModel*>(state.finder());
  trayModels.account = account;
  trayModels.cache = qobject_cast<pelk::app::views::CacheModel*>(state.cache());
  trayModels.navigator = static_cast<pelk::app::views::SettingsNavigator*>(state.kept("navigator"));
  trayModels.palette = static_cast<pelk::app::views::PaletteController*>(state.kept("palette"));
  trayModels.updates = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates"));
  trayModels.offer = static_cast<pelk::app::updates::UpdateOfferModel*>(state.kept("offer"));
  trayModels.devices = qobject_cast<pelk::app::views::DevicesModel*>(state.devices());
  trayModels.search = state.search();
  trayModels.diagnostics = state.diagnostics();
  pelk::app::views::TrayContentServices trayServices;
  trayServices.openWindow = [&trayHost, &mainWindow] {
    if (trayHost) trayHost->hide();
    mainWindow.openMainFromTray();
  };
  trayServices.quit = [] { QCoreApplication::quit(); };
  trayServices.driveServices = [&places, &state] {
    return pelk::app::views::TrayDriveServices::live(places, &state.defaults());
  };
  trayServices.files = std::make_shared<const pelk::desktop::FileManager>(pelk::desktop::FileManager::live());
  trayServices.recoverModel = [] { return std::make_unique<pelk::app::models::RecoverModel>(); };
  trayServices.retry = retryOnPool;
  if (state.sharedClient()) trayServices.recentsFile = places.recentPlaces();
  pelk::app::views::TrayContent trayContent(trayModels, std::move(trayServices));
  pelk::app::views::TrayHost tray(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Tray/MenuContent.qml")),
                                  {{QStringLiteral("content"), QVariant::fromValue(&trayContent)}});
  trayHost = &tray;
  if (QString why; !tray.loaded(&why)) {
    pelk::desktop::appLogger("host").error("the tray window did not load: %{public}s", why.toStdString());
  } else {
    QObject::connect(tray.content(), SIGNAL(openWindow()), &tray, SLOT(hide()));
    QObject::connect(tray.content(), SIGNAL(openWindow()), &mainWindow, SLOT(openMainFromTray()));
  }
  // The window's content appears each time it comes on screen, and the drives know it.
  QObject::connect(&tray, &pelk::app::views::TrayHost::shownChanged, &trayContent, [&tray, &trayContent] {
    if (tray.shown()) trayContent.appear();
    else trayContent.disappear();
  });
  QObject::connect(&tray, &pelk::app::views::TrayHost::noTray, &mainWindow,
                   &pelk::spine::MainWindowScene::openMainFromTray);
  // The icon shows the paused badge while the cache model says saves are paused.
  tray.followSavesPaused(state.cache());
  // The update dot while an update is on offer and not put off.
  tray.followUpdateOffer(trayModels.offer);
  tray.start();
  // The automatic take-over, at most once per process: when the agents that answer belong to a copy
  // that moved and the transfers have answered, so that what a restart interrupts is known.
  if (auto* cache = qobject_cast<pelk::app::views::CacheModel*>(state.cache())) {
    cache->onEngine = [&state, outside, triggered = false](pelk::app::DaemonIdentity::Engine engine) mutable {
      auto* transfers = qobject_cast<pelk::app::models::Transfers*>(state.transfers());
      if (engine != pelk::app::DaemonIdentity::Engine::moved || !transfers || !transfers->answered()) return;
      if (triggered) return;
      triggered = true;
      const pelk::desktop::AppLogger log = pelk::desktop::appLogger("host");
      if (outside) return log.log("not taking the agents over: this copy is not in Applications");
      // Nothing owed: the take-over asks nothing. Owed bytes wait for the person's own take-over,
      // which says what a restart would interrupt.
      if (transfers->owedBytes() > 0)
        return log.log("not taking the agents over by itself: bytes are still owed to the drives");
      log.log("reconnectIdle: tier 0, no prompt");
      state.agent()->takeOver(pelk::spine::Safeguard::Action::reconnectIdle,
                              pelk::spine::mintRestartAnswer(pelk::spine::Safeguard::Action::reconnectIdle));
    };
  }

  // After the move offer, the font check; then the launch sequence: the agents registered, the
  // drive list and the models' tasks started, the unmount approver registered, wakes and the
  // network path watched; at quit the approver goes.
  pelk::design::checkInterAtLaunch();
  state.finishLaunching();
  // The updates start last: the launch-time swap checks, then a feed check when one is due.
  if (auto* updates = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates"))) updates->start();
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &state, [&state] {
    if (auto* updates = static_cast<pelk::app::updates::UpdateController*>(state.kept("updates"))) updates->atTerminate();
    state.terminating();
  });
  const int code = app.exec();
  // The questions' windows go before the engine that made them.
  finderAsk.reset();
  account->stopPasses();
  // The listener's thread posts to linkEvents, so it ends first.
  links.listener.reset();
  return code;
}

// pelkDrive: the menu-bar application. It loads the Inter faces it ships, checks that they
// resolve, and runs without a window until it is told to quit.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/design/appearance.h"
#include "app/design/fonts.h"
#include "app/design/portal_appearance.h"
#include "app/spine/evict/domain_manager.h"
#include "app/spine/evict/evict_mode.h"
#include "app/spine/links/link_events.h"
#include "app/spine/links/link_router.h"
#include "app/spine/links/link_start.h"
#include "app/spine/links/this_copy.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounter.h"
#include "app/spine/quit_on_signal.h"
#ifdef PELK_WITH_ACCOUNT
#include <QCoreApplication>
#include <memory>

#include "app/account/account_model.h"
#include "app/account/browser_auth.h"
#include "app/account/fresh_sign_in.h"
#include "platform/desktop/app_places.h"
#endif
#ifdef PELK_WITH_MODELS
#include "app/models/default_budget.h"
#include "app/models/finder_extension_model.h"
#include "app/models/transfers.h"
#include "app/models/trash_model.h"
#include "app/spine/daemon/shared_client.h"
#include "platform/desktop/app_places.h"
#endif
#ifdef PELK_WITH_MAIN_WINDOW
#include "app/views/main-window/main_browser.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/network_path_watcher.h"
#endif

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
#ifdef PELK_WITH_ACCOUNT
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
#endif
#ifdef PELK_WITH_MAIN_WINDOW
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
#endif

int main(int argc, char** argv) {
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

  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("pelkDrive"));
  // A menu-bar application: closing its last window does not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  pelk::spine::quitOnTerminationSignals(&app);

  pelk::design::loadBundledFonts();
  pelk::design::checkInterAtLaunch();
  pelk::design::PortalAppearance portal(pelk::design::Appearance::instance());
  // The mounting route is chosen once, from the kernel's file systems, and said in the log.
  pelk::desktop::Mounter::forThisMachine();

#ifdef PELK_WITH_ACCOUNT
  // Until the application's state owns it: the account model on the live pieces, its passes
  // running, and the sign-in link routed to it (which also brings the account window forward).
  auto account = std::make_unique<pelk::app::account::AccountModel>(pelk::app::account::AccountPieces::live(
      pelk::desktop::AppPlaces::fromEnvironment(), QCoreApplication::applicationFilePath().toStdString()));
  // Sensitive team changes get their fresh sign-in through the account's browser sign-in.
  pelk::app::account::FreshSignIn::shared().setAccount(account.get());
  auto routeInside = [model = account.get()](const QString& link) {
    const std::string url = link.toStdString();
    if (!pelk::app::account::isSignInCallback(url)) return;
    model->handleCallback(url);
    model->setShowAccount(model->showAccount() + 1);
  };
#else
  // The routes inside this copy (sign-in, the Finder questions) join as their models do; until
  // then a link for this copy is taken and goes no further.
  auto routeInside = [](const QString&) {};
#endif
  const char* home = std::getenv("HOME");
  pelk::spine::LinkRouter router(pelk::spine::runsOutsideApplications(links.copy_folder, home ? home : "/"),
                                 routeInside);
  pelk::spine::LinkEvents linkEvents;
  QObject::connect(&linkEvents, &pelk::spine::LinkEvents::linkArrived, &app,
                   [&router](const QString& link) { router.routeLink(link); });
  for (const auto& link : links.own_links) linkEvents.deliver(link);
  if (links.listener) links.listener->start([&linkEvents](std::string link) { linkEvents.deliver(std::move(link)); });

#ifdef PELK_WITH_MODELS
  // Until the application's state owns its models: the automatic cache budget the daemon starts
  // on (written only with a group container), the transfers model's poll, the Trash's and the
  // file manager extension's status.
  const pelk::desktop::AppPlaces places = pelk::desktop::AppPlaces::fromEnvironment();
  const pelk::app::DaemonClient* daemon = pelk::app::sharedDaemonClient(places.shared());
  if (daemon) {
    const pelk::desktop::AppLogger host = pelk::desktop::appLogger("host");
    pelk::app::models::writeDefaultBudget(places.shared().config(),
                                          [&host](const std::string& line) { host.error("%{public}s", line); });
  }
  pelk::app::models::Transfers transfers(daemon, places.landings());
  transfers.watch();
  // The drives' Trash, polled from the start.
  pelk::app::models::TrashModel trash(pelk::app::models::TrashModel::unowned(daemon));
  trash.start();
  // Whether the file manager's extension is on: asked once now and on every return to the
  // application.
  using pelk::app::models::FinderExtensionModel;
  FinderExtensionModel finderExtension(FinderExtensionModel::runsFromApplications(links.copy_folder, home ? home : "/"),
                                       FinderExtensionModel::liveProbe(), FinderExtensionModel::liveOpenSettings());
  finderExtension.refresh();
  QObject::connect(&app, &QGuiApplication::applicationStateChanged, &finderExtension, [&](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) finderExtension.applicationBecameActive();
  });
#endif

#ifdef PELK_WITH_MAIN_WINDOW
  // Until the application's state owns it: the main window's browser on the person's defaults and
  // the network path, idle until the window opens a drive in it.
  pelk::desktop::Defaults defaults(pelk::desktop::AppPlaces::fromEnvironment().defaultsFile());
  pelk::desktop::NetworkPathWatcher network;
  pelk::app::views::MainBrowser browser(pelk::app::views::BrowserPieces::live(defaults, &network));
#endif

  QQmlApplicationEngine engine;
#ifdef PELK_WITH_ACCOUNT
  account->runPasses();
#endif
  const int code = app.exec();
#ifdef PELK_WITH_ACCOUNT
  account->stopPasses();
#endif
  // The listener's thread posts to linkEvents, so it ends first.
  links.listener.reset();
  return code;
}

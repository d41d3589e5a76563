// ServedWindow: the main window's root as the program makes it, drawn headless: the real root view
// (MainWindowView) over the real drive list of the one drive the built daemon serves, a signed-in
// account model that sends nothing, the beat on the caller's ManualBeatClock, and
// MainWindowRoot.qml in a window of 1280 by 800. The caller fills the drive through `drive` after
// start(), then opens and closes the window as often as it likes; closing lets the window and its
// items go, as the program does, while the view and the drive list stay.
//
// The program links the QML modules' plugins and imports them (Q_IMPORT_QML_PLUGIN) itself.
// Thread-safety: GUI thread only, after the program's QGuiApplication exists.
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <string>

#include "app/account/testing/model_rig.h"
#include "app/account/testing/session_for.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/testing/manual_beat_clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::app::views::testing {

class ServedWindow : public mounting::testing::ScriptedSurroundings {
 public:
  explicit ServedWindow(const std::string& daemonPath) : served(daemonPath, {.real_disk = true}) {}

  ~ServedWindow() {
    close();
    view.reset();
    drives.reset();
    mounting::backgroundPool().waitForDone();
  }

  // The daemon serving its drive named "Work", the drive list polled over it, a person signed in
  // (never asked the first run's questions) and the root view made, off screen; "" when all came
  // up, else what did not.
  std::string start() {
    if (!platform::replace_file(served.drive_root() + "/label", "Work").ok()) return "no label";
    if (auto started = served.start(); !started.ok()) return "the daemon did not start: " + started.error();
    setShares({{served.drive_id(), "Work"}});
    fleet = std::make_unique<DaemonClient>(served.fleet_socket(), 30);
    drive = std::make_unique<DaemonClient>(served.drive_socket(), 30);
    defaults = std::make_unique<desktop::Defaults>(home.path() + "/defaults.json");
    if (!defaults->set("firstRun.storageAsked", true).ok()) return "the defaults were not written";
    notifiers = std::make_unique<mounting::Notifiers>(
        centre, *defaults, mounting::Notifiers::Clocks{[this] { return clock->nowNanos(); }, [] { return int64_t{1'700'000'000'000}; }});
    drives = std::make_unique<mounting::Drives>(
        mounting::testing::overServedDaemon(*this, *defaults, *notifiers, *fleet, served.home()));
    if (!mounting::testing::pollAndSettle(*drives, *clock) || drives->mounts().size() != 1) return "no drive listed";
    rig.link.holdAt("gw.test");
    account = rig.make("https://gw.test");
    account->setState(account::AccountState{account::AccountState::Session{account::testing::sessionFor("https://gw.test", "tok")}});
    MainWindowModels m;
    m.drives = drives.get();
    m.defaults = defaults.get();
    m.container = platform::Places::for_home(served.home()).group();
    m.account = account.get();
    MainWindowPieces p;
    p.browser.clientFor = [](const std::string& socket) -> BrowserPieces::Client {
      return std::make_shared<DaemonClient>(socket, kBrowserRequestSeconds);
    };
    p.browser.defaults = defaults.get();
    auto made = std::make_unique<ManualBeatClock>();
    beat = made.get();
    p.beat = std::move(made);
    view = std::make_unique<MainWindowView>(std::move(m), std::move(p));
    return "";
  }

  // The window made and shown over the view; "" when its root loaded.
  std::string open() {
    window = std::make_unique<QQuickWindow>();
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    // The drive colours' pictures, drawn by the engine's provider as in the program.
    mounting::DriveColours::installOn(engine.get());
    QQmlComponent component(engine.get(),
                            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/Shell/MainWindowRoot.qml")));
    root.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(view.get())}})));
    if (!root) return component.errorString().toStdString();
    root->setParentItem(window->contentItem());
    root->setSize(QSizeF(1280, 800));
    window->resize(1280, 800);
    window->show();
    return "";
  }

  // The window and everything of it gone; the view and the drive list stay.
  void close() {
    if (!window) return;
    // One more frame first: the scene graph lets go of the nodes of items that went since the last.
    bool drawn = false;
    auto c = QObject::connect(window.get(), &QQuickWindow::afterRendering, [&drawn] { drawn = true; });
    window->update();
    account::testing::spinUntil([&] { return drawn; }, 5000);
    QObject::disconnect(c);
    window->hide();
    // The window first, as the program lets it go: its scene graph takes the items' layers with it.
    window.reset();
    root.reset();
    // What the items handed to deleteLater goes with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Until no listing runs and the page is loaded.
  bool listed() const {
    return view->browser().running() == 0 && std::holds_alternative<MWPhase::Loaded>(view->browser().page().phase.state);
  }

  smb::adapter::testing::ServedDaemon served;
  std::unique_ptr<DaemonClient> fleet;
  // A client of the drive's own socket, for filling it.
  std::unique_ptr<DaemonClient> drive;
  std::unique_ptr<desktop::Defaults> defaults;
  mounting::testing::RecordingCentre centre;
  std::unique_ptr<mounting::Notifiers> notifiers;
  std::unique_ptr<mounting::Drives> drives;
  account::testing::ModelRig rig;
  std::unique_ptr<account::AccountModel> account;
  ManualBeatClock* beat = nullptr;
  std::unique_ptr<MainWindowView> view;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QQuickItem> root;
};

}  // namespace pelk::app::views::testing

// The application's own program on an X server and a session bus of the test's own, beside a
// StatusNotifierWatcher stand-in: its tray icon registers as an item showing the mark inked for a
// light panel with the program's name as its tooltip, the main window does not stand in for it,
// the tray window loads, a click on the icon shows the whole tray (whose appearance asks the update
// checker, "Tray opened"), and the program quits cleanly when told to.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include "app/design/render/xvfb.h"
#include "app/spine/links/testing/installed_program.h"
#include "platform/desktop/testing/status_notifier_watcher.h"
#include "platform/desktop/testing/secret_service_bus.h"

using pelk::desktop::testing::StatusNotifierWatcher;

namespace {

// A bound on each wait for the program, the X server or the bus; a passing run never waits it out.
constexpr int kWaitMs = 60000;

}  // namespace

class TrayProgramTest : public QObject {
  Q_OBJECT

  std::optional<pelk::design::Xvfb> x_;
  std::unique_ptr<pelk::desktop::testing::SecretServiceBus> bus_;
  std::unique_ptr<StatusNotifierWatcher> watcher_;
  QTemporaryDir home_;
  QProcess program_;
  QString item_;
  QByteArray err_;

  QByteArray said() {
    err_ += program_.readAllStandardError();
    return err_;
  }

 private slots:
  void initTestCase() {
    std::string why;
    auto x = pelk::design::Xvfb::start(1280, 800, &why);
    QVERIFY2(x, why.c_str());
    x_.emplace(std::move(*x));
    bus_ = std::make_unique<pelk::desktop::testing::SecretServiceBus>(false);
    QVERIFY2(!bus_->address().empty(), bus_->why().c_str());
    watcher_ = std::make_unique<StatusNotifierWatcher>(QString::fromStdString(bus_->address()));
    QVERIFY(watcher_->serving());

    QVERIFY(home_.isValid());
    const QString runtime = home_.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x_->display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus_->address()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), home_.filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("PELK_APP_DEBUG"), QStringLiteral("1"));
    if (const std::string preload = pelk::design::Xvfb::preloadForChild(); !preload.empty())
      env.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(preload));
    program_.setProcessEnvironment(env);
    // Installed in the test's home: a copy anywhere else would only offer to move itself.
    const std::string installed =
        pelk::spine::testing::installedProgram(home_.filePath(QStringLiteral("home")).toStdString(), PELK_DRIVE_PROGRAM);
    QVERIFY(!installed.empty());
    program_.start(QString::fromStdString(installed), QStringList{});
    QVERIFY(program_.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!watcher_->items().isEmpty() || program_.state() != QProcess::Running, kWaitMs);
    QVERIFY2(!watcher_->items().isEmpty(), said().constData());
    item_ = watcher_->items().front();
  }

  void cleanupTestCase() {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(kWaitMs);
    }
    watcher_.reset();
    bus_.reset();
  }

  void theIconIsTheMarkNamedForTheProgram() {
    QCOMPARE(watcher_->itemProperty(item_, QStringLiteral("Status"), kWaitMs).toString(), QStringLiteral("Active"));
    QCOMPARE(watcher_->toolTip(item_, kWaitMs), QStringLiteral("PELK DRIVE"));
    const QList<StatusNotifierWatcher::Pixmap> pixmaps = watcher_->iconPixmaps(item_, kWaitMs);
    QVERIFY(!pixmaps.isEmpty());
    for (const StatusNotifierWatcher::Pixmap& p : pixmaps) {
      QVERIFY(p.whole());
      const auto black = p.opaque(0, 0, 0);
      QCOMPARE(black.other, 0);
      QVERIFY2(black.ofColour > p.width * p.height / 8, qPrintable(QString::number(p.width)));
    }
  }

  // A click on the icon shows the tray window with its whole content, which appears as it shows.
  void aClickShowsTheTray() {
    QVERIFY(!said().contains("update check (Tray opened)"));
    watcher_->activate(item_, 1200, 10);
    QTRY_VERIFY_WITH_TIMEOUT(said().contains("update check (Tray opened)"), kWaitMs);
  }

  // Told to quit, it ends with 0; what it said on the way shows the tray was there and its window
  // loaded.
  void itQuitsCleanlyHavingHadATray() {
    QVERIFY(::kill(pid_t(program_.processId()), SIGTERM) == 0);
    QVERIFY(program_.waitForFinished(kWaitMs));
    const QByteArray err = said();
    QCOMPARE(program_.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program_.exitCode() == 0, err.constData());
    QVERIFY2(!err.contains("no tray on this desktop"), err.constData());
    QVERIFY2(!err.contains("the tray window did not load"), err.constData());
    QVERIFY2(!err.contains("qml") && !err.contains("QML"), err.constData());
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TrayProgramTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "program_test.moc"

// The real program, installed in a home's Applications folder, starts, loads its fonts and runs
// until told to quit, both headless and on an X server; started from the build tree it only offers
// to move itself into place, registering nothing.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <functional>

#include "app/design/render/xvfb.h"
#include "app/spine/links/testing/installed_program.h"

namespace {

// Whether the process has its SIGTERM handler installed (its start-up reached the event loop's
// set-up): bit 15 of SigCgt in its status.
bool catchesTerm(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) {
      bool ok = false;
      const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
      return ok && (mask & (1ull << (SIGTERM - 1)));
    }
  }
  return false;
}

// A home of the test's own, with the program installed in its Applications folder, and a private
// runtime folder, so a second start meets this test's program and no other.
struct TestHome {
  QTemporaryDir dir;
  QString home = dir.filePath(QStringLiteral("home"));
  QString runtime = dir.filePath(QStringLiteral("run"));
  QString program;

  // Without `install`, the home's Applications folder stays empty and `program` is the built one.
  explicit TestHome(bool install = true) {
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    program = install ? QString::fromStdString(
                            pelk::spine::testing::installedProgram(home.toStdString(), PELK_DRIVE_PROGRAM))
                      : QStringLiteral(PELK_DRIVE_PROGRAM);
  }
  bool ready() const { return dir.isValid() && !program.isEmpty(); }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    return env;
  }
};

// Waits, within a bound, for the process to reach its event loop (or to end).
void waitUntilItCatchesTerm(QProcess& p) {
  for (int i = 0; i < 6000 && !catchesTerm(p.processId()) && p.state() == QProcess::Running; ++i) QThread::msleep(10);
}

}  // namespace

class StartTest : public QObject {
  Q_OBJECT

  // Starts pelkDrive, asks it to quit once it is up, and gives what it wrote on stderr. With
  // `again`, a second start without links comes first: it reaches the running one and ends with 0.
  // `whileRunning` is called once it is up (after the second start), before it is asked to quit.
  QByteArray runAndQuit(const QString& program, const QProcessEnvironment& env, bool again = false,
                        const std::function<void()>& whileRunning = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, QStringList{});
    if (!p.waitForStarted(30000)) return "did not start";
    waitUntilItCatchesTerm(p);
    if (again) {
      QProcess second;
      second.setProcessEnvironment(env);
      second.start(program, QStringList{});
      if (!second.waitForFinished(60000)) {
        second.kill();
        second.waitForFinished();
        return "the second start did not end";
      }
      if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        return "the second start exited badly: " + second.readAllStandardError();
      if (p.state() != QProcess::Running) return "did not keep running after the second start";
    }
    if (whileRunning) whileRunning();
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(60000)) {
      p.kill();
      return "did not quit";
    }
    const QByteArray err = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return "exited badly: " + err;
    return err;
  }

  // A clean start, and a clean end: SIGTERM unregistered the eject approval and exited with 0.
  static void verifyCleanStart(const QByteArray& err) {
    QVERIFY2(!err.startsWith("did not") && !err.startsWith("exited badly") && !err.startsWith("the second"),
             err.constData());
    QVERIFY2(err.contains("eject approval unregistered"), err.constData());
    QVERIFY2(!err.contains("Inter did not load"), err.constData());
    QVERIFY2(!err.contains("qml"), err.constData());
    QVERIFY2(!err.contains("QML"), err.constData());
    QVERIFY2(!err.startsWith("did not") && !err.startsWith("exited badly"), err.constData());
  }

 private slots:
  void startsHeadless() {
    TestHome t;
    QVERIFY(t.ready());
    verifyCleanStart(runAndQuit(t.program, t.environment()));
  }

  // From the build tree, outside the Applications folders: the move offer's line and its alert,
  // and nothing registered; told to quit while the alert waits, it answers Quit and ends with 0.
  void offersTheMoveFromTheBuildTreeAndRegistersNothing() {
    TestHome t(false);
    QVERIFY(t.ready());
    QProcessEnvironment env = t.environment();
    env.insert(QStringLiteral("PELK_APP_DEBUG"), QStringLiteral("1"));
    const QString log = t.dir.filePath(QStringLiteral("err.log"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(log);
    p.start(t.program, QStringList{});
    QVERIFY(p.waitForStarted(30000));
    auto logged = [&log] {
      QFile f(log);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray alert = "showing the alert \"PELK DRIVE needs to be in your Applications folder\"";
    for (int i = 0; i < 6000 && !logged().contains(alert) && p.state() == QProcess::Running; ++i) QThread::msleep(10);
    QVERIFY2(logged().contains(alert), logged().right(900).constData());
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QByteArray err = logged();
    // The copy is the folder above the program's own.
    const QString copy = QFileInfo(QStringLiteral(PELK_DRIVE_PROGRAM)).dir().absolutePath().section('/', 0, -2);
    QVERIFY2(err.contains("running from " + copy.toUtf8() +
                          ", outside Applications; offering the move before registering anything"),
             err.constData());
    QVERIFY2(!err.contains("eject approval"), err.constData());
  }

  // `--evict` is served before the links: with an instance of this copy running it still evicts,
  // prints its line and exits 0 (it does not hand the instance an empty list of links).
  void evictsAndExitsEvenWhileAnInstanceRuns() {
    TestHome t;
    QVERIFY(t.ready());
    const QProcessEnvironment env = t.environment();
    auto evict = [&](const QStringList& args) {
      QProcess p;
      p.setProcessEnvironment(env);
      p.start(t.program, args);
      if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QByteArray("did not end");
      }
      const QByteArray code = QByteArray::number(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1);
      return code + " " + p.readAllStandardOutput();
    };
    const QByteArray line = "0 evicted 0 item(s), freed 0 bytes; 0 kept offline\n";
    QCOMPARE(evict({QStringLiteral("--evict")}), line);

    QProcess instance;
    instance.setProcessEnvironment(env);
    instance.start(t.program, QStringList{});
    QVERIFY(instance.waitForStarted(30000));
    waitUntilItCatchesTerm(instance);
    QVERIFY(catchesTerm(instance.processId()));
    QCOMPARE(evict({QStringLiteral("--evict")}), line);
    QCOMPARE(evict({QStringLiteral("--verbose"), QStringLiteral("--evict")}), line);
    QCOMPARE(instance.state(), QProcess::Running);
    ::kill(pid_t(instance.processId()), SIGTERM);
    QVERIFY(instance.waitForFinished(60000));
    QCOMPARE(instance.exitCode(), 0);
  }

  void startsOnAnXServer() {
    std::string why;
    auto server = pelk::design::Xvfb::start(1280, 1024, &why);
    QVERIFY2(server, why.c_str());
    TestHome t;
    QVERIFY(t.ready());
    QProcessEnvironment env = t.environment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server->display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    if (const std::string preload = pelk::design::Xvfb::preloadForChild(); !preload.empty())
      env.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(preload));
    // A bare X server has no tray, so the main window stands in for it and draws on GL; a second
    // start reaches it and leaves it running.
    // Every window the program puts on the server, the group leader a taskbar names the program by
    // among them, says PELK DRIVE: none is called by the program's file name.
    QString windows;
    const auto readWindows = [&] {
      QProcess tree;
      QProcessEnvironment x = QProcessEnvironment::systemEnvironment();
      x.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server->display()));
      tree.setProcessEnvironment(x);
      for (int i = 0; i < 600; ++i) {
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        tree.waitForFinished(30000);
        windows = QString::fromUtf8(tree.readAllStandardOutput());
        if (windows.contains(QStringLiteral("\"PELK DRIVE\": (\"pelkDrive\""))) return;
        QThread::msleep(100);
      }
    };
    const QByteArray err = runAndQuit(t.program, env, true, readWindows);
    verifyCleanStart(err);
    QVERIFY2(err.contains("no tray on this desktop; the main window stands in for it"), err.constData());
    QVERIFY2(windows.contains(QStringLiteral("\"PELK DRIVE\": (\"pelkDrive\"")), qPrintable(windows));
    QVERIFY2(!windows.contains(QStringLiteral("\"pelkDrive\":")), qPrintable(windows));
  }
};

QTEST_GUILESS_MAIN(StartTest)
#include "start_test.moc"

// The real program starts, loads its fonts and runs until told to quit, both headless and on an X
// server.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

#include "app/design/render/xvfb.h"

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

}  // namespace

class StartTest : public QObject {
  Q_OBJECT

  // Starts pelkDrive, asks it to quit once it is up, and gives what it wrote on stderr. With
  // `again`, a second start without links comes first: it reaches the running one and ends with 0.
  QByteArray runAndQuit(const QProcessEnvironment& env, bool again = false) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELK_DRIVE_PROGRAM), QStringList{});
    if (!p.waitForStarted(30000)) return "did not start";
    // Bounded wait for a condition, not for time to pass.
    for (int i = 0; i < 6000 && !catchesTerm(p.processId()) && p.state() == QProcess::Running; ++i) {
      QThread::msleep(10);
    }
    if (again) {
      QProcess second;
      second.setProcessEnvironment(env);
      second.start(QStringLiteral(PELK_DRIVE_PROGRAM), QStringList{});
      if (!second.waitForFinished(60000)) {
        second.kill();
        second.waitForFinished();
        return "the second start did not end";
      }
      if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        return "the second start exited badly: " + second.readAllStandardError();
      if (p.state() != QProcess::Running) return "did not keep running after the second start";
    }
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
  void startsHeadless() { verifyCleanStart(runAndQuit(QProcessEnvironment::systemEnvironment())); }

  // `--evict` is served before the links: with an instance of this copy running it still evicts,
  // prints its line and exits 0 (it does not hand the instance an empty list of links).
  void evictsAndExitsEvenWhileAnInstanceRuns() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    auto evict = [&](const QStringList& args) {
      QProcess p;
      p.setProcessEnvironment(env);
      p.start(QStringLiteral(PELK_DRIVE_PROGRAM), args);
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
    instance.start(QStringLiteral(PELK_DRIVE_PROGRAM), QStringList{});
    QVERIFY(instance.waitForStarted(30000));
    for (int i = 0; i < 6000 && !catchesTerm(instance.processId()) && instance.state() == QProcess::Running; ++i)
      QThread::msleep(10);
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
    // A runtime folder of its own, so the second start meets this test's program and no other.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server->display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    if (const std::string preload = pelk::design::Xvfb::preloadForChild(); !preload.empty())
      env.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(preload));
    // A bare X server has no tray, so the main window stands in for it and draws on GL; a second
    // start reaches it and leaves it running.
    const QByteArray err = runAndQuit(env, true);
    verifyCleanStart(err);
    QVERIFY2(err.contains("no tray on this desktop; the main window stands in for it"), err.constData());
  }
};

QTEST_GUILESS_MAIN(StartTest)
#include "start_test.moc"

// The application's own program from its start to its tray icon registered, on an X server and a
// session bus of the bench's with a StatusNotifierWatcher stand-in, in a fresh home each time: the
// time a person waits for the icon after logging in. The goal is a second at most. A goal, not a
// gate.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "app/design/render/xvfb.h"
#include "app/spine/links/testing/installed_program.h"
#include "platform/desktop/testing/status_notifier_watcher.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace {

using pelk::desktop::testing::StatusNotifierWatcher;

constexpr int kWaitMs = 60000;

std::optional<pelk::design::Xvfb> g_x;
std::unique_ptr<pelk::desktop::testing::SecretServiceBus> g_bus;
std::unique_ptr<StatusNotifierWatcher> g_watcher;

void BM_StartToTrayIconRegistered(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(g_x->display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(g_bus->address()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    QProcess program;
    program.setProcessEnvironment(env);
    const qsizetype before = g_watcher->items().size();
    state.ResumeTiming();

    // Installed in the fresh home: a copy anywhere else would only offer to move itself.
    program.start(QString::fromStdString(pelk::spine::testing::installedProgram(
                      home.filePath(QStringLiteral("home")).toStdString(), PELK_DRIVE_PROGRAM)),
                  QStringList{});
    QDeadlineTimer bound(kWaitMs);
    // The watcher notes the item on its own thread; this one only looks.
    while (g_watcher->items().size() == before && !bound.hasExpired() && program.state() != QProcess::NotRunning)
      QThread::usleep(200);

    state.PauseTiming();
    if (g_watcher->items().size() == before) state.SkipWithError("the icon did not register");
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(kWaitMs)) program.kill();
    program.waitForFinished(kWaitMs);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToTrayIconRegistered)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  auto x = pelk::design::Xvfb::start(1280, 800, &why);
  if (!x) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  g_x.emplace(std::move(*x));
  g_bus = std::make_unique<pelk::desktop::testing::SecretServiceBus>(false);
  if (g_bus->address().empty()) {
    std::fprintf(stderr, "%s\n", g_bus->why().c_str());
    return 1;
  }
  QCoreApplication app(argc, argv);
  g_watcher = std::make_unique<StatusNotifierWatcher>(QString::fromStdString(g_bus->address()));
  if (!g_watcher->serving()) {
    std::fprintf(stderr, "the watcher stand-in did not take its name\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_watcher.reset();
  g_bus.reset();
  return 0;
}

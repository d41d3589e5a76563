// A drive's storage card, with its bar and legend, on Xvfb's GL, handed a new snapshot of the drive
// before each of 100 frames (its cache, waiting bytes and free space change each time): the time the
// GUI thread spends from handing the snapshot over to the frame's swap (Qt's basic render loop, which
// synchronises and draws there), and, beside it, the same frames drawn without a new snapshot.
// Prints their p50, p99 and largest in milliseconds; the goal is 2 ms each. Goals, not gates.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <vector>

#include "app/design/testing/live_view.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DriveSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DriveSettings_TestingPlugin)

namespace {

constexpr int kSnapshots = 100;

// With `fresh` false the frames are drawn without a new snapshot: the window's own cost, beside.
void drawFrames(benchmark::State& state, bool fresh) {
  for (auto _ : state) {
    QString why;
    const auto view = pelk::design::testing::showQml(
        "import Pelk.DriveSettings\nimport Pelk.DriveSettings.Testing\n"
        "Item { property int n: 0; property int tick: 0; readonly property real billion: 1000000000\n"
        "  Rectangle { width: 1; height: 1; opacity: tick % 2 ? 0.5 : 0.6 }\n"
        "  DriveStorageCard { width: 680\n"
        "    drive: DriveSamples.drive({ name: \"Footage\", appDefault: \"Home\", used: (40 + n % 20) * billion,\n"
        "        free: (300 - n) * billion, keptOffline: 12 * billion, waitingBytes: n * 0.1 * billion,\n"
        "        waitingFiles: n, diskTotal: 1000 * billion, sharedLimitGB: 60, ownLimitGB: 80, maxLimitGB: 300,\n"
        "        keptFolders: 2 }) } }",
        720, 520, &why);
    if (!view) {
      state.SkipWithError(qPrintable(why));
      return;
    }
    QQuickItem* root = view->rootObject();
    QElapsedTimer clock;
    clock.start();
    qint64 handed = -1;
    int n = 0;
    std::vector<double> ms;
    const auto next = [&] {
      handed = clock.nsecsElapsed();
      root->setProperty("tick", ++n);  // a frame to draw either way
      if (fresh) root->setProperty("n", n);
      view->requestUpdate();
    };
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] {
      if (handed >= 0) ms.push_back(double(clock.nsecsElapsed() - handed) / 1e6);
      if (n >= kSnapshots + 5) return QCoreApplication::quit();
      QMetaObject::invokeMethod(view.get(), next, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    if (ms.size() <= 5) {
      state.SkipWithError("the window drew too few frames");
      return;
    }
    ms.erase(ms.begin(), ms.begin() + 5);  // the first frames build the scene
    std::sort(ms.begin(), ms.end());
    state.counters["snapshots"] = double(ms.size());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
  }
}
void BM_TheStorageCardWithNewSnapshots(benchmark::State& state) { drawFrames(state, true); }
void BM_TheStorageCardRedrawnAsItWas(benchmark::State& state) { drawFrames(state, false); }
BENCHMARK(BM_TheStorageCardWithNewSnapshots)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TheStorageCardRedrawnAsItWas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

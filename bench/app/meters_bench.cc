// A window of 20 live meters on Xvfb's GL, the sheen of each redrawn on every frame: the time the
// GUI thread spends on a frame (Qt's basic render loop, which animates, synchronises and draws
// there), from the animations' tick to the swap, over 300 frames. Prints its p50, p99 and largest
// frame in milliseconds and how many frames took over 16 ms; the goal is none. Goals, not gates.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <vector>

#include "app/design/testing/live_view.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

namespace {

constexpr int kFrames = 300;

void BM_TwentyLiveMeters(benchmark::State& state) {
  for (auto _ : state) {
    QString why;
    const auto view = pelk::design::testing::showQml(
        "Column { width: 360; spacing: 12; padding: 12\n"
        "  Repeater { model: 20\n"
        "    MeterBar { required property int index; barWidth: 320; fraction: 0.3 + index * 0.03; live: true\n"
        "               tint: Environment.palette.transferUploading } } }",
        360, 400, &why);
    if (!view) {
      state.SkipWithError(qPrintable(why));
      return;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 tick = -1;
    std::vector<double> ms;
    QObject::connect(view.get(), &QQuickWindow::afterAnimating, view.get(), [&] { tick = clock.nsecsElapsed(); });
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] {
      if (tick >= 0) ms.push_back(double(clock.nsecsElapsed() - tick) / 1e6);
      tick = -1;
      if (ms.size() >= kFrames + 20) QCoreApplication::quit();
    });
    QCoreApplication::exec();
    if (ms.size() <= 20) {
      state.SkipWithError("the window drew too few frames");
      return;
    }
    ms.erase(ms.begin(), ms.begin() + 20);  // the first frames build the scene
    std::sort(ms.begin(), ms.end());
    state.counters["frames"] = double(ms.size());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["over_16ms"] = double(std::count_if(ms.begin(), ms.end(), [](double m) { return m > 16; }));
  }
}
BENCHMARK(BM_TwentyLiveMeters)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

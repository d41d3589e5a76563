// The tray on its Drives tab with 1, 2 and 16 drives, in the offscreen platform: the whole tray
// (MenuContent over the stand-in content its pictures use) made and drawn once, as the tray's
// window first opens, and the window hidden and shown again and drawn, as each later opening.
// Prints the time of each; the goal for an opening is 100 ms at most with 16 drives. A goal, not
// a gate.
#include <benchmark/benchmark.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/clock.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SafeguardsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_RelocationPlugin)

#ifndef PELK_TRAY_VIEWS
#error "PELK_TRAY_VIEWS names the tray's stand-in views"
#endif

namespace {

using namespace pelk;

// Every fourth drive is not mounted, every seventh mounting, the rest mounted.
std::string window(int drives) {
  return "import QtQuick\nimport Pelk.Design\nimport Pelk.Tray\nimport \"file://" PELK_TRAY_VIEWS "\"\n"
         "Rectangle {\n"
         "  width: 440; height: tray.implicitHeight; color: Environment.palette.bg\n"
         "  MenuContent { id: tray; content: content }\n"
         "  PreviewContent {\n"
         "    id: content\n"
         "    tab: \"drives\"\n"
         "    drives: Array.from({ length: " +
         std::to_string(drives) +
         " }, (_, k) => ({ name: \"Drive \" + k, colour: [\"cobalt\", \"forest\", \"ember\", \"ochre\"][k % 4],\n"
         "      state: k % 4 === 3 ? \"notMounted\" : k % 7 === 6 ? \"mounting\" : \"mounted\",\n"
         "      line: k % 4 === 3 ? \"Not mounted\" : \"Mounted\" }))\n"
         "  }\n"
         "}\n";
}

void BM_TrayOnDrives(benchmark::State& state) {
  const int drives = static_cast<int>(state.range(0));
  const std::string text = window(drives);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQuickWindow shown;
  shown.resize(440, 1200);
  shown.show();
  double made_ms = 0, again_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    QQmlComponent component(&engine);
    component.setData(QByteArray::fromStdString(text), QUrl(QStringLiteral("qrc:/tray_drives_bench.qml")));
    platform::Stopwatch made;
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    if (!root) return state.SkipWithError(qPrintable(component.errorString()));
    root->setParentItem(shown.contentItem());
    benchmark::DoNotOptimize(shown.grabWindow());
    made_ms += made.millis();
    shown.hide();
    platform::Stopwatch again;
    shown.show();
    benchmark::DoNotOptimize(shown.grabWindow());
    again_ms += again.millis();
    ++runs;
    root.reset();
  }
  state.counters["made_ms"] = made_ms / runs;
  state.counters["again_ms"] = again_ms / runs;
  std::printf("tray on its Drives tab, %d drive(s): made and drawn %.1f ms, hidden and shown again %.1f ms%s\n", drives,
              made_ms / runs, again_ms / runs, drives == 16 ? " (goal <= 100 ms)" : "");
}
BENCHMARK(BM_TrayOnDrives)->Arg(1)->Arg(2)->Arg(16)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

// The main window shell at 1440 x 900 over a folder of 2,000 clips and stills shown as a mosaic in
// a scroll view, as a live resize changes the window's width: each pass moves the width by 40
// (1440 and 1400 in turn), and the shell derives its insets, lays out the rail, the content and
// the mosaic's rows in view again, and draws the frame offscreen. Goal: a pass within a frame at
// 60 Hz (16 ms). A goal, not a gate.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>
#include <string>

#include "app/views/main-window/mw_values_qml.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_Shell_TestingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MosaicPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)

namespace {

using pelk::app::views::MWItem;
using pelk::app::views::MWItemValue;

constexpr int kItems = 2'000;

QVariantList shootItems() {
  QVariantList items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    MWItem item;
    item.id = static_cast<uint64_t>(i + 1);
    item.name = "A0" + std::to_string(i % 9) + "_C" + std::to_string(i) + (i % 3 ? ".mov" : ".jpg");
    item.size = 48'000'000;
    item.modified = 1'715'000'000'000 + static_cast<int64_t>(i) * 60'000;
    item.badge = i % 4 ? pelk::app::views::Badge::keptOffline : pelk::app::views::Badge::onlineOnly;
    items.push_back(QVariant::fromValue(MWItemValue(std::move(item))));
  }
  return items;
}

constexpr char kShell[] = R"(
import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.Mosaic
Shell {
  id: s
  width: 1440
  height: 900
  property var items: []
  Environment.reduceMotion: true
  wall: RecordingWall {}
  shell: MainWindowShell {
    state: MainWindowState {}
    page: ({ drive: { id: "d1", name: "Footage", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
             items: s.items, picked: "" })
    drives: [{ id: "d1", name: "Footage", colour: "cobalt", mounted: true }, { id: "d2", name: "Archive", mounted: false }]
    accountName: "Ana Ruiz"
  }
  folder: Component {
    Flickable {
      id: flick
      readonly property real usable: s.width - (s.trailingInset - 16)
      width: usable
      contentWidth: width
      contentHeight: mosaic.height + 168
      Marquee {
        id: mosaic
        y: 80
        x: s.contentLeading
        width: flick.usable - s.contentLeading
        expectedWidth: width
        items: s.shell.page.items
      }
    }
  }
}
)";

void BM_ShellResizePass(benchmark::State& state) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(&engine);
  component.setData(kShell, QUrl(QStringLiteral("qrc:/shell_layout_bench.qml")));
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  if (!root) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  root->setProperty("items", shootItems());
  QQuickWindow window;
  root->setParentItem(window.contentItem());
  window.resize(1440, 900);
  window.show();
  window.grabWindow();
  bool narrow = false;
  for (auto _ : state) {
    narrow = !narrow;
    const int width = narrow ? 1400 : 1440;
    window.resize(width, 900);
    root->setWidth(width);
    benchmark::DoNotOptimize(window.grabWindow());
  }
}
BENCHMARK(BM_ShellResizePass)->Unit(benchmark::kMillisecond);

}  // namespace

// The tray's activity tab laid out and drawn over 300 transfer rows in the offscreen platform, as
// each poll of the transfers model redraws it: 40 rows needing attention, 160 uploads and 100
// downloads, both groups open, the frame around them. Every update hands the tab a new list with
// each row a little further on (as the feed republishes the model's rows) and draws the window
// once, which polishes every item that changed. Prints the time per update; the goal is 16 ms at
// most. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/models/transfer.h"
#include "app/views/tray/tray_values_qml.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)

namespace {

using pelk::app::models::Transfer;

constexpr int kRows = 300;
constexpr int kAttention = 40;
constexpr int kUploads = 160;
constexpr uint64_t kSize = 48'000'000;

constexpr char kWindow[] =
    "import QtQuick\nimport Pelk.Design\nimport Pelk.Tray\n"
    "Rectangle {\n"
    "  id: root\n"
    "  property var rows: []\n"
    "  width: 440; height: frame.implicitHeight; color: Environment.palette.bg\n"
    "  TrayFrame {\n"
    "    id: frame\n"
    "    header: TrayHeader { account: TrayValues.account({ name: \"Ada Lovelace\", email: \"ada@example.org\" }) }\n"
    "    content: Component { TrayActivity { rows: root.rows; open: ({ up: true, down: true }) } }\n"
    "  }\n"
    "}\n";

// The rows of one poll; `step` moves every transfer on a little.
QVariantList rowsAt(int step) {
  QVariantList rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    Transfer t;
    t.drive = i % 3 ? "Studio" : "Archive";
    t.fileID = static_cast<uint64_t>(i + 1);
    t.size = kSize;
    t.path = "/Shoot/Day " + std::to_string(i % 9) + "/A00" + std::to_string(i) + "_C" + std::to_string(i * 7) + ".mov";
    const uint64_t moved = std::min<uint64_t>(kSize - 1, uint64_t(i) * 97'000 + uint64_t(step) * 250'000);
    if (i < kAttention) {
      t.local = moved;
      t.flags = 0x20;
      t.stop = static_cast<uint8_t>(1 + i % 3);
    } else if (i < kAttention + kUploads) {
      t.local = kSize;
      t.owed = kSize - moved;
      t.bytesPerSecond = 2'000'000;
    } else {
      t.local = moved;
      t.flags = 0x44;
      t.bytesPerSecond = 5'000'000;
    }
    rows.push_back(QVariant::fromValue(pelk::app::views::TrayTransferValue(t)));
  }
  return rows;
}

void BM_ActivityTabUpdate(benchmark::State& state) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(&engine);
  component.setData(kWindow, QUrl(QStringLiteral("qrc:/tray_activity_bench.qml")));
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  if (!root) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  QQuickWindow window;
  root->setParentItem(window.contentItem());
  window.resize(440, 900);
  window.show();
  // The first lists build the rows' items; the updates after them reuse them.
  int step = 0;
  for (; step < 3; ++step) {
    root->setProperty("rows", rowsAt(step));
    window.grabWindow();
  }
  for (auto _ : state) {
    state.PauseTiming();
    const QVariantList rows = rowsAt(step++);
    state.ResumeTiming();
    root->setProperty("rows", rows);
    benchmark::DoNotOptimize(window.grabWindow());
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_ActivityTabUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

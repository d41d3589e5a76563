// A folder of 10,000 items in the column view: the display order alone (folders first, names by
// the locale's collator with numbers by value), the column's values alone, and its first frame
// offscreen: the page
// handed to the model (which orders it and makes the column's values), the island laid out with
// the rows in view and drawn once. Prints the time of each; the goal for the first frame is 50 ms
// at most. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/views/columns/column_browser_model.h"
#include "app/views/columns/model/column_order.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ColumnsPlugin)

namespace {

using pelk::app::views::MWItem;
using pelk::app::views::MWPage;

constexpr int kItems = 10'000;

// Camera clips and stills in listing order, one folder in fifty.
std::vector<MWItem> folderItems() {
  std::vector<MWItem> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    MWItem item;
    item.id = static_cast<uint64_t>(i + 1);
    item.isFolder = i % 50 == 0;
    const int n = (i * 7919) % kItems;
    item.name = item.isFolder ? "Day " + std::to_string(n) : "A0" + std::to_string(n % 9) + "_C" + std::to_string(n) +
                                                                  (i % 3 ? ".mov" : ".jpg");
    item.size = 48'000'000;
    items.push_back(std::move(item));
  }
  return items;
}

void BM_DisplayOrder(benchmark::State& state) {
  const std::vector<MWItem> items = folderItems();
  for (auto _ : state) benchmark::DoNotOptimize(pelk::app::views::displayOrder(items));
  state.counters["items"] = kItems;
}
BENCHMARK(BM_DisplayOrder)->Unit(benchmark::kMillisecond);

// Each round another listed folder of the same items, so nothing is kept from the last.
MWPage folderPage(uint64_t folder, const std::vector<MWItem>& items) {
  MWPage page;
  page.drive = pelk::app::views::MWDrive{"01HZX", "Work"};
  page.phase.state = pelk::app::views::MWPhase::Loaded{};
  page.trail = {{folder, "Shoot"}};
  page.items = items;
  return page;
}

// The page handed to the model alone: the order and the column's values, nothing drawn.
void BM_ColumnValues(benchmark::State& state) {
  pelk::app::views::ColumnBrowserModel model;
  const std::vector<MWItem> items = folderItems();
  uint64_t folder = 1;
  for (auto _ : state) {
    state.PauseTiming();
    MWPage page = folderPage(folder++, items);
    model.setPage(MWPage{});
    state.ResumeTiming();
    model.setPage(std::move(page));
    benchmark::DoNotOptimize(model.columns());
  }
  state.counters["items"] = kItems;
}
BENCHMARK(BM_ColumnValues)->Unit(benchmark::kMillisecond);

constexpr char kWindow[] =
    "import QtQuick\nimport Pelk.Design\nimport Pelk.Columns\n"
    "Rectangle {\n"
    "  property alias model: model\n"
    "  width: 320; height: 900; color: Environment.palette.bg\n"
    "  ColumnBrowserModel { id: model }\n"
    "  ColumnIsland { height: 900; column: model.columns[model.columns.length - 1]; host: model }\n"
    "}\n";

void BM_ColumnFirstFrame(benchmark::State& state) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(&engine);
  component.setData(kWindow, QUrl(QStringLiteral("qrc:/columns_bench.qml")));
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  if (!root) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  auto* model = root->property("model").value<pelk::app::views::ColumnBrowserModel*>();
  QQuickWindow window;
  root->setParentItem(window.contentItem());
  window.resize(320, 900);
  window.show();
  const std::vector<MWItem> items = folderItems();
  uint64_t folder = 1;
  for (auto _ : state) {
    state.PauseTiming();
    MWPage page = folderPage(folder++, items);
    model->setPage(MWPage{});
    window.grabWindow();
    state.ResumeTiming();
    model->setPage(std::move(page));
    benchmark::DoNotOptimize(window.grabWindow());
  }
  state.counters["items"] = kItems;
}
BENCHMARK(BM_ColumnFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

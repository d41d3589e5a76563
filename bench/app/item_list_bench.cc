// A folder of 10,000 items shown as a list: the page's items handed to ItemList as its values
// (one mwItem each, as the shell hands them) and its first frame offscreen, the header and the
// rows a window's height shows made, laid out and drawn once. Camera clips and stills with a
// folder in fifty, so the picture column is wide and the rows in view ask their posters (of the
// previews a view outside the window reads, which have none: the placeholders are drawn). Goal: 50 ms at most for the first frame.
// A goal, not a gate.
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
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)

namespace {

using pelk::app::views::MWItem;
using pelk::app::views::MWItemValue;

constexpr int kItems = 10'000;

QVariantList folderItems() {
  QVariantList items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    MWItem item;
    item.id = static_cast<uint64_t>(i + 1);
    item.isFolder = i % 50 == 0;
    item.name = item.isFolder ? "Day " + std::to_string(i) : "A0" + std::to_string(i % 9) + "_C" + std::to_string(i) +
                                                                 (i % 3 ? ".mov" : ".jpg");
    item.size = 48'000'000;
    item.modified = 1'715'000'000'000 + static_cast<int64_t>(i) * 60'000;
    item.badge = i % 4 ? pelk::app::views::Badge::keptOffline : pelk::app::views::Badge::onlineOnly;
    items.push_back(QVariant::fromValue(MWItemValue(std::move(item))));
  }
  return items;
}

constexpr char kWindow[] =
    "import QtQuick\nimport Pelk.Design\nimport Pelk.MainWindow\n"
    "Rectangle {\n"
    "  property alias list: list\n"
    "  width: 1100; height: 900; color: Environment.palette.bg\n"
    "  ItemList { id: list; width: 1100; shownTop: 0; shownHeight: 900 }\n"
    "}\n";

void BM_ItemListFirstFrame(benchmark::State& state) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(&engine);
  component.setData(kWindow, QUrl(QStringLiteral("qrc:/item_list_bench.qml")));
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  if (!root) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  auto* list = root->property("list").value<QQuickItem*>();
  QQuickWindow window;
  root->setParentItem(window.contentItem());
  window.resize(1100, 900);
  window.show();
  const QVariantList items = folderItems();
  for (auto _ : state) {
    state.PauseTiming();
    list->setProperty("items", QVariantList{});
    window.grabWindow();
    state.ResumeTiming();
    list->setProperty("items", items);
    benchmark::DoNotOptimize(window.grabWindow());
  }
  state.counters["items"] = kItems;
}
BENCHMARK(BM_ItemListFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

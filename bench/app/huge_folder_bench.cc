// A folder of 70,000 files made through the built pelkos-daemon, as the window meets it: the
// browser's first listing (from open to the page published) and a relist at rest on the 5-second
// beat, each with the longest stall of the GUI thread while it runs (a 1 ms timer's widest gap);
// then the page handed to ItemList as the shell hands it (newest first, shared as mwItems) and its first
// frame drawn offscreen, each step timed on the GUI thread; and the process's resident memory
// before and after. Goals: no GUI-thread stall over 100 ms, first rows within 300 ms, growth
// under 150 MB. Goals, not gates.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/views/main-window/main_browser.h"
#include "app/spine/daemon/item_records.h"
#include "app/views/main-window/model/folder_listing.h"
#include "app/views/main-window/model/folder_state.h"
#include "app/views/main-window/bar_values_qml.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/views/main-window/page_fields.h"
#include "platform/clock.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)

namespace {

using namespace pelk;
using namespace pelk::app::views;
using app::account::testing::spinUntil;

constexpr int kItems = 70'000;

double residentMB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
  return 0;
}

// Makes the files on several connections at once; false when one was refused.
bool fill(const std::string& socket) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> makers;
  constexpr int kMakers = 8;
  for (int m = 0; m < kMakers; ++m)
    makers.emplace_back([&, m] {
      const app::DaemonClient drive(socket, 30);
      for (int i = m; i < kItems && ok; i += kMakers) {
        app::Bytes body;
        for (int b = 0; b < 8; ++b) body.push_back(0);
        body.push_back(0);
        app::appendWireString("A0" + std::to_string(i % 9) + "_C" + std::to_string(i) + (i % 3 ? ".mov" : ".jpg"), body);
        if (!drive.request(app::DaemonOp::create, body).ok()) ok = false;
      }
    });
  for (auto& t : makers) t.join();
  return ok;
}

// The GUI thread's widest gap between 1 ms ticks while `until` is false, and the time it took.
struct Run {
  double ms = 0, stallMs = 0;
};
template <class Start, class Until>
Run watched(Start start, Until until) {
  QElapsedTimer gap;
  double widest = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    widest = std::max(widest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
    gap.restart();
  });
  platform::Stopwatch watch;
  gap.start();
  tick.start();
  start();
  spinUntil(until);
  widest = std::max(widest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
  return {static_cast<double>(watch.nanos()) / 1e6, widest};
}

constexpr char kWindow[] =
    "import QtQuick\nimport Pelk.Design\nimport Pelk.MainWindow\n"
    "Rectangle {\n"
    "  property alias list: list\n"
    "  width: 1100; height: 900; color: Environment.palette.bg\n"
    "  ItemList { id: list; width: 1100; shownTop: 0; shownHeight: 900 }\n"
    "}\n";

void BM_FolderOf70000Items(benchmark::State& state) {
  const double startMB = residentMB();
  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH, {.real_disk = true});
  if (!served.start().ok()) return state.SkipWithError("the daemon did not start");
  platform::Stopwatch making;
  if (!fill(served.drive_socket())) return state.SkipWithError("the files were not made");
  std::printf("made %d files through the daemon in %.1f s\n", kItems, static_cast<double>(making.nanos()) / 1e9);
  pelk::testing::TempDir home("huge-folder-bench");
  desktop::Defaults defaults(home.path() + "/defaults.json");
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(&engine);
  component.setData(kWindow, QUrl(QStringLiteral("qrc:/huge_folder_bench.qml")));
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  if (!root) return state.SkipWithError(qPrintable(component.errorString()));
  auto* list = root->property("list").value<QQuickItem*>();
  QQuickWindow window;
  root->setParentItem(window.contentItem());
  window.resize(1100, 900);
  window.show();
  window.grabWindow();
  const double beforeMB = residentMB();
  {
    // Where a listing's time goes, off the GUI thread: the daemon's reply, its decoding and the
    // window's whole listing of the folder (items and summaries), the best of three each.
    const app::DaemonClient drive(served.drive_socket(), 30);
    double askMs = 1e9, decodeMs = 1e9, folderMs = 1e9;
    size_t bytes = 0;
    for (int i = 0; i < 3; ++i) {
      platform::Stopwatch asking;
      auto reply = drive.request(app::DaemonOp::list, app::listRequest(0));
      askMs = std::min(askMs, static_cast<double>(asking.nanos()) / 1e6);
      if (!reply.ok()) return state.SkipWithError("no listing");
      bytes = reply->size();
      platform::Stopwatch decoding;
      benchmark::DoNotOptimize(app::decodeListing(*reply, app::kRootContainer));
      decodeMs = std::min(decodeMs, static_cast<double>(decoding.nanos()) / 1e6);
      platform::Stopwatch listing;
      benchmark::DoNotOptimize(listFolder(0, drive));
      folderMs = std::min(folderMs, static_cast<double>(listing.nanos()) / 1e6);
    }
    std::printf("off the GUI thread: the daemon's listing reply %.0f ms (%.1f MB), its decoding %.0f ms, the "
                "window's listing of the folder %.0f ms\n",
                askMs, static_cast<double>(bytes) / 1e6, decodeMs, folderMs);
  }
  for (auto _ : state) {
    MainBrowser browser(BrowserPieces::live(defaults, nullptr));
    const Run first = watched(
        [&] { browser.open(MWDrive{served.drive_id(), "Bench"}, served.drive_socket(), std::nullopt); },
        [&] { return browser.running() == 0 && !browser.page().items.empty(); });
    if (browser.page().items.size() != size_t(kItems)) return state.SkipWithError("the listing is short");
    const double listedMB = residentMB();
    platform::Stopwatch ordering;
    benchmark::DoNotOptimize(sortedItems(browser.page()));
    const double orderMs = static_cast<double>(ordering.nanos()) / 1e6;
    platform::Stopwatch handing;
    const QVariant items =
        QVariant::fromValue(MWItemsValue(std::make_shared<const std::vector<MWItem>>(sortedItems(browser.page()))));
    const double sortedMs = static_cast<double>(handing.nanos()) / 1e6;
    const double handedMB = residentMB();
    platform::Stopwatch setting;
    list->setProperty("items", items);
    const double setMs = static_cast<double>(setting.nanos()) / 1e6;
    const double setMB = residentMB();
    platform::Stopwatch drawing;
    benchmark::DoNotOptimize(window.grabWindow());
    const double drawMs = static_cast<double>(drawing.nanos()) / 1e6;
    const double drawnMB = residentMB();
    // The page as the shell hands it to QML: its fields made once a publish, one read of them in
    // QML (each binding on the shell's page reads them), and one of the view bar's values asked of
    // that read (it hands the page back to C++).
    platform::Stopwatch fielding;
    const QVariantMap fields = pageFields(browser.page());
    const double fieldsMs = static_cast<double>(fielding.nanos()) / 1e6;
    platform::Stopwatch reading;
    const QJSValue read = engine.toScriptValue(QVariant(fields));
    const double readMs = static_cast<double>(reading.nanos()) / 1e6;
    BarValues bar;
    platform::Stopwatch asking;
    benchmark::DoNotOptimize(bar.litView(read.toVariant()));
    const double barMs = static_cast<double>(asking.nanos()) / 1e6;
    std::printf("the shell's page: fields made %.0f ms, one read in QML %.0f ms, one view-bar value from it %.0f ms "
                "(the window reads it in 6 bindings and asks 3 bar values each publish)\n",
                fieldsMs, readMs, barMs);
    const Run rest = watched([&] { browser.beat(); }, [&] { return browser.running() == 0; });
    const double afterMB = residentMB();
    const double guiMs = sortedMs + setMs + drawMs;
    std::printf("first listing (open to page published): %.0f ms, GUI-thread stall %.0f ms\n", first.ms, first.stallMs);
    std::printf("the display order alone (copied and sorted newest first): %.0f ms\n", orderMs);
    std::printf("handing to the list: its items newest first, shared %.0f ms, set as the list's items %.0f ms, first frame %.0f ms "
                "(one GUI-thread block of %.0f ms; goal <= 100 ms)\n",
                sortedMs, setMs, drawMs, guiMs);
    std::printf("first rows after %.0f ms (goal <= 300 ms)\n", first.ms + guiMs);
    std::printf("relist at rest (beat): %.0f ms, GUI-thread stall %.0f ms, published %s\n", rest.ms, rest.stallMs,
                browser.page().items.size() == size_t(kItems) ? "the same page" : "a different page");
    std::printf("resident memory: %.0f MB at start, %.0f MB with the window, %.0f MB with the folder shown "
                "(growth %.0f MB; goal < 150 MB)\n",
                startMB, beforeMB, afterMB, afterMB - beforeMB);
    std::printf("where the growth goes: the page listed +%.0f MB, its items sorted and wrapped for QML +%.0f MB, set "
                "as the list's items +%.0f MB, drawn +%.0f MB, the shell's fields and a relist +%.0f MB\n",
                listedMB - beforeMB, handedMB - listedMB, setMB - handedMB, drawnMB - setMB, afterMB - drawnMB);
    state.counters["first_rows_ms"] = first.ms + guiMs;
    state.counters["gui_block_ms"] = std::max({first.stallMs, guiMs, rest.stallMs});
    list->setProperty("items", QVariant::fromValue(MWItemsValue()));
  }
}
BENCHMARK(BM_FolderOf70000Items)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Big folders through the real window, on a private X server's GL (Mesa's software GL, as on a
// desktop without a GPU): the application's one main window scene over the real root view, the real
// drive list and a drive the built pelkos-daemon serves, whose root holds a folder of 5,000 files
// and one of 70,000. For each folder, printed beside their goals:
// - the first row drawn after opening it: from the open to the first frame the window swapped with
//   the folder's items in its view;
// - the longest GUI-thread stall while it opens, while it scrolls to its end in the view it opened
//   in, and then while switching to list, columns and mosaic and scrolling each to its end.
// A stall is measured inside the process, by an event-loop timer due every 5 ms: its widest
// lateness while the step runs. Each scroll prints its steps' mean time (from the move to its frame
// swapped), the part of it the move itself took on the GUI thread (the bindings it runs, the rows
// and tiles made at once) and the resident size it kept a step (its growth over the scroll over
// the steps); the
// process's resident size after each folder is printed too. PELK_BIG_FOLDERS=5000 (or 70000)
// makes and opens that folder only.
// Figures, not gates. With PELK_WEIGHT_PICTURE=file.png the 70,000-item folder is saved in each
// view as file-list.png, file-columns.png and file-mosaic.png. Stopped by a signal (SIGTERM, SIGINT,
// SIGHUP), it ends its waits and returns, so the daemon it started is ended and its folders removed.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/render/xvfb.h"
#include "app/spine/daemon/item_records.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/state/main_window_scene.h"
#include "app/spine/state/testing/test_pieces.h"
#include "app/views/main-window/testing/served_window.h"
#include "app/views/main-window/testing/window_plugins.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_AppPlugin)

namespace {

using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;
using views::testing::ServedWindow;
using account::testing::spinUntil;

constexpr double kFirstRowsGoalMs[] = {200, 300};  // the 5,000- and the 70,000-item folder
constexpr double kStallGoalMs = 100;
constexpr double kStepGoalMs = 16;
constexpr int kScrollSteps = 40;

// Set by a stopping signal: every wait ends and the bench returns, its destructors ending the daemon.
volatile std::sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }

void stopOnSignals() {
  struct sigaction on {};
  on.sa_handler = stop;
  sigemptyset(&on.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &on, nullptr);
}

double residentMib() {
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

// The event loop's lateness, as a timer due every 5 ms finds it: the widest since the last take.
class StallProbe {
 public:
  StallProbe() {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(kEveryMs);
    QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
    gap_.start();
    tick_.start();
  }
  // The widest lateness since the last take, in milliseconds, and a new span begun.
  double take() {
    note();
    const double widest = widest_;
    widest_ = 0;
    return widest;
  }

 private:
  static constexpr int kEveryMs = 5;
  void note() {
    widest_ = std::max(widest_, static_cast<double>(gap_.nsecsElapsed()) / 1e6 - kEveryMs);
    gap_.restart();
  }
  QTimer tick_;
  QElapsedTimer gap_;
  double widest_ = 0;
};

// Makes `count` empty files in `folder` on several connections at once; false when one was refused.
bool fill(const std::string& socket, uint64_t folder, int count) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> makers;
  constexpr int kMakers = 8;
  for (int m = 0; m < kMakers; ++m)
    makers.emplace_back([&, m] {
      const DaemonClient drive(socket, 30);
      for (int i = m; i < count && ok && !stopping; i += kMakers) {
        Bytes body;
        for (int b = 0; b < 8; ++b) body.push_back(static_cast<uint8_t>(folder >> (56 - 8 * b)));
        body.push_back(0);
        appendWireString("A0" + std::to_string(i % 9) + "_C" + std::to_string(i) + (i % 3 ? ".mov" : ".jpg"), body);
        if (auto made = drive.request(DaemonOp::create, body); !made.ok()) {
          std::fprintf(stderr, "making item %d: %s\n", i, made.error().description().c_str());
          ok = false;
        }
      }
    });
  for (auto& t : makers) t.join();
  return ok && !stopping;
}

std::optional<uint64_t> makeFolder(const DaemonRequesting& drive, const std::string& name) {
  Bytes body(8, 0);
  body.push_back(1);
  appendWireString(name, body);
  auto made = drive.request(DaemonOp::create, body);
  if (!made.ok() || made->size() < 8) return std::nullopt;
  return readWireU64(*made, 0);
}

// The first item under `from` (itself included) of this object name that is shown.
QQuickItem* shown(QQuickItem* from, const char* name) {
  if (!from) return nullptr;
  if (from->objectName() == QLatin1String(name) && from->isVisible()) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = shown(child, name)) return found;
  return nullptr;
}

class Bench {
 public:
  Bench(spine::MainWindowScene& scene, ServedWindow& rig) : scene_(scene), rig_(rig) {
    QObject::connect(scene_.window(), &QQuickWindow::frameSwapped, [this] { ++frames_; });
  }

  // Waits for `frames` more frames, or for the window to rest when it draws none.
  // The items a step let go are deleted on the way, as the program's event loop deletes them: a
  // loop of processEvents alone never runs the deletions asked for outside an event (a scroll set
  // from here), which had kept every row and tile a scroll dropped, alive and bound.
  void drawn(int frames = 1) {
    const int until = frames_ + frames;
    spinUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return stopping || frames_ >= until;
    }, 5000);
  }

  // Opens the folder as a double-click does and reports when its first rows were drawn.
  void open(uint64_t id, const std::string& name, size_t count, double goalMs) {
    StallProbe probe;
    const int before = frames_;
    int firstFrame = -1;
    double firstMs = -1;
    QElapsedTimer since;
    const auto swapped = QObject::connect(scene_.window(), &QQuickWindow::frameSwapped, [&] {
      if (firstMs < 0 && rig_.listed() && rig_.view->browser().page().items.size() == count && presentation()) {
        firstMs = static_cast<double>(since.nsecsElapsed()) / 1e6;
        firstFrame = frames_;
      }
    });
    since.start();
    rig_.view->browser().setTrail({MWCrumb{id, name}});
    rig_.view->browser().relist(false);
    spinUntil([&] { return stopping || firstMs >= 0; }, 120000);
    QObject::disconnect(swapped);
    drawn(2);
    const double stall = probe.take();
    std::printf("  opened in %s: first row drawn after %.0f ms (goal <= %.0f), frame %d after the open; longest "
                "GUI-thread stall %.0f ms (goal <= %.0f, each step <= %.0f)\n",
                std::string(rawValue(layout(rig_.view->browser().page()))).c_str(), firstMs, goalMs, firstFrame - before, stall,
                kStallGoalMs, kStepGoalMs);
    std::fflush(stdout);
  }

  // Switches to `view` and waits for its presentation drawn.
  void pick(MWView view) {
    StallProbe probe;
    QElapsedTimer since;
    since.start();
    rig_.view->browser().pickView(view);
    spinUntil([&] { return stopping || presentation() != nullptr; }, 60000);
    drawn(2);
    std::printf("  to %-8s: drawn after %.0f ms, longest GUI-thread stall %.0f ms (goal <= %.0f)\n",
                std::string(rawValue(view)).c_str(), static_cast<double>(since.nsecsElapsed()) / 1e6, probe.take(),
                kStallGoalMs);
    std::fflush(stdout);
  }

  // Scrolls the shown view to its end in steps, a frame drawn after each.
  void scrollToEnd() {
    StallProbe probe;
    QElapsedTimer since;
    since.start();
    const double residentBefore = residentMib();
    QElapsedTimer moving;
    double movingMs = 0;
    int steps = 0;
    bool reached = false;
    if (QQuickItem* rows = columnRows()) {
      const int count = rows->property("count").toInt();
      for (int s = 1; s <= kScrollSteps && !stopping; ++s) {
        moving.start();
        QMetaObject::invokeMethod(rows, "positionViewAtIndex", Q_ARG(int, (count - 1) * s / kScrollSteps), Q_ARG(int, 0));
        movingMs += static_cast<double>(moving.nsecsElapsed()) / 1e6;
        drawn();
        ++steps;
      }
      QMetaObject::invokeMethod(rows, "positionViewAtEnd");
      drawn(2);
      reached = rows->property("atYEnd").toBool();
    } else if (QQuickItem* flick = shown(scene_.window()->contentItem(), "folderScroll")) {
      // The content can grow as a mosaic lays out rows it had only estimated: step until the end stays.
      for (int round = 0; round < 4 && !reached && !stopping; ++round) {
        const double from = flick->property("contentY").toDouble();
        const double end = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        for (int s = 1; s <= kScrollSteps && !stopping; ++s) {
          moving.start();
          flick->setProperty("contentY", from + (end - from) * s / kScrollSteps);
          movingMs += static_cast<double>(moving.nsecsElapsed()) / 1e6;
          drawn();
          ++steps;
        }
        drawn(2);
        reached = flick->property("contentY").toDouble() >=
                  std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()) - 1;
      }
    }
    const double ms = static_cast<double>(since.nsecsElapsed()) / 1e6;
    const int each = std::max(steps, 1);
    std::printf("  scrolled to the end%s in %.0f ms: longest GUI-thread stall %.0f ms (goal <= %.0f); %d steps, %.1f ms "
                "(%.1f ms of it moving) and %.2f MiB kept a step\n",
                reached ? "" : " (NOT reached)", ms, probe.take(), kStallGoalMs, steps, ms / each,
                movingMs / each, (residentMib() - residentBefore) / each);
    std::fflush(stdout);
  }

  bool save(const std::string& file) { return scene_.window()->grabWindow().save(QString::fromStdString(file)); }

 private:
  // The view the folder is drawn in, once its rows are made.
  QQuickItem* presentation() const {
    QQuickItem* root = scene_.window()->contentItem();
    switch (layout(rig_.view->browser().page())) {
      case MWLayout::list: {
        QQuickItem* rows = shown(shown(root, "itemList"), "rows");
        return rows && rows->property("count").toInt() > 0 ? rows : nullptr;
      }
      case MWLayout::columns: return columnRows() && columnRows()->property("count").toInt() > 0 ? columnRows() : nullptr;
      case MWLayout::mosaic: return shown(root, "marquee");
      case MWLayout::mixed: return shown(root, "mixed");
      default: return shown(root, "folderState");
    }
  }
  // The working column's rows: the last column's list.
  QQuickItem* columnRows() const {
    QQuickItem* browser = shown(scene_.window()->contentItem(), "columnBrowser");
    if (!browser) return nullptr;
    QQuickItem* last = nullptr;
    for (int i = 0;; ++i) {
      QQuickItem* island = shown(browser, ("island" + std::to_string(i)).c_str());
      if (!island) break;
      last = island;
    }
    return last ? shown(last, "rows") : nullptr;
  }

  spine::MainWindowScene& scene_;
  ServedWindow& rig_;
  int frames_ = 0;
};

int run() {
  stopOnSignals();
  std::string why;
  const std::optional<design::Xvfb> server = design::Xvfb::startForQt(1600, 1000, 1, &why);
  if (!server) {
    std::fprintf(stderr, "no X server: %s\n", why.c_str());
    return 1;
  }
  int argc = 1;
  char name[] = "bench_app_big_folder_window";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  std::printf("drawn on Xvfb's GL at %s\n", server->display().c_str());

  ServedWindow rig(PELKOS_DAEMON_PATH);
  if (const std::string failed = rig.start(); !failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    return 1;
  }
  struct Folder {
    std::string name;
    int count;
    double goalMs;
    uint64_t id = 0;
  };
  std::vector<Folder> folders = {{"Five thousand", 5000, kFirstRowsGoalMs[0]}, {"Seventy thousand", 70000, kFirstRowsGoalMs[1]}};
  if (const char* only = std::getenv("PELK_BIG_FOLDERS")) {
    std::erase_if(folders, [&](const Folder& f) { return std::to_string(f.count) != only; });
    if (folders.empty()) {
      std::fprintf(stderr, "PELK_BIG_FOLDERS is 5000 or 70000, not %s\n", only);
      return 2;
    }
  }
  QElapsedTimer making;
  making.start();
  for (Folder& f : folders) {
    const std::optional<uint64_t> id = makeFolder(*rig.drive, f.name);
    if (!id || !fill(rig.served.drive_socket(), *id, f.count)) {
      std::fprintf(stderr, stopping ? "stopped by a signal\n" : "the folder %s was not filled\n", f.name.c_str());
      return 1;
    }
    f.id = *id;
  }
  std::printf("made the folders through the daemon in %.1f s\n", static_cast<double>(making.elapsed()) / 1e3);

  pelk::testing::TempDir home("big-folder-window");
  spine::AppState state(spine::testing::testPieces(home.path()));
  QQmlApplicationEngine engine;
  mounting::DriveColours::installOn(&engine);
  spine::MainWindowScene scene(engine, state,
                               QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/Shell/MainWindowRoot.qml")),
                               {{QStringLiteral("view"), QVariant::fromValue(rig.view.get())}});
  scene.openMainFromDelegate();
  if (!scene.window() || !spinUntil([&] { return stopping || rig.listed(); }, 60000) || stopping) {
    std::fprintf(stderr, "the window did not open on the drive: %s\n", scene.failure().toStdString().c_str());
    return 1;
  }
  Bench bench(scene, rig);
  bench.drawn(2);
  std::printf("the window open on the drive's root: RSS %.0f MiB\n", residentMib());

  const char* picture = std::getenv("PELK_WEIGHT_PICTURE");
  const auto saved = [&](MWView view) {
    if (!picture) return true;
    std::string file = picture;
    const size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    file = stem + "-" + std::string(rawValue(view)) + ".png";
    if (!bench.save(file)) return false;
    std::printf("  saved: %s\n", file.c_str());
    return true;
  };
  for (const Folder& f : folders) {
    std::printf("the folder of %d items:\n", f.count);
    std::fflush(stdout);
    bench.open(f.id, f.name, size_t(f.count), f.goalMs);
    bench.scrollToEnd();
    for (const MWView view : {MWView::list, MWView::columns, MWView::mosaic}) {
      if (stopping) break;
      bench.pick(view);
      bench.scrollToEnd();
      if (f.count == folders.back().count && !saved(view)) {
        std::fprintf(stderr, "the %s view was not saved\n", std::string(rawValue(view)).c_str());
        return 1;
      }
    }
    std::printf("  RSS %.0f MiB after its views\n", residentMib());
    rig.view->browser().openCrumb(-1);
    spinUntil([&] { return stopping || (rig.listed() && rig.view->browser().page().trail.empty()); }, 60000);
    bench.drawn(2);
    if (stopping) {
      std::fprintf(stderr, "stopped by a signal\n");
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main() { return run(); }

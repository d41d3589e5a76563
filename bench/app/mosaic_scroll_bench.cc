// The mosaic of a folder of 50 pictures scrolled frame by frame: the window's own shell and folder
// content (Shell, FolderContent, the marquee's tiles and posters) over a page of 50 stills of ten
// aspects kept on this device, whose posters and shapes stand-in previews draw, in a window of
// 1920 by 1080 points (PELK_SCROLL_SIZE=<width>x<height> for another). Each frame moves the folder's scroll 24 points (down to the end, then back
// up) and waits until that frame is shown. Printed per frame, as the median, the 90th percentile
// and the mean over the measured frames:
// - move: setting the scroll position (the bindings it runs, tiles made or dropped);
// - wait: from the move to the window's update request (the platform's pacing, not work);
// - polish: the request to the scene graph's sync (animations advanced, items laid out);
// - sync: the scene graph's copy of the items;
// - render: drawing the frame (the software renderer painting into its backing store, or GL
//   commands issued);
// - swap: showing it (a software frame flushed to the window, the GL buffers swapped);
// and the frames a second the work (all but the wait) allows.
// Where it draws (PELK_SCROLL_ON): "offscreen" (the default: Qt's software renderer into memory),
// "xvfb-software" (the software renderer on a private X server, each frame flushed to it as an X
// image, as the program draws where GL is not used) or "xvfb-gl" (Mesa's software GL on that
// server, as on a desktop without a GPU). PELK_SCROLL_SCALE=2 draws at two device pixels a point;
// PELK_SCROLL_PICTURE=<file.png> keeps the last frame, to see what was drawn.
// The render loop is the single-threaded one (QSG_RENDER_LOOP=basic unless set), so the stages
// follow each other on one thread and add up to the frame; under another loop only the frames
// shown a second are printed. Figures, not gates.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/render/xvfb.h"
#include "app/views/main-window/testing/window_plugins.h"

Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_TestingPlugin)

namespace {

// The window's size in points: 1920 by 1080, or PELK_SCROLL_SIZE=<width>x<height>.
QSize windowSize() {
  const char* given = ::getenv("PELK_SCROLL_SIZE");
  int w = 0, h = 0;
  if (given && std::sscanf(given, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return {w, h};
  return {1920, 1080};
}
constexpr double kStep = 24;
constexpr int kWarmFrames = 60;
constexpr int kFrames = 300;

// The shell over the folder of stills: ten aspects, five stills of each, newest first by name.
constexpr const char* kScene = R"(
import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Testing

Item {
    id: scene
    readonly property var aspects: [[3, 2], [2, 3], [4, 3], [3, 4], [16, 9], [9, 16], [1, 1], [2.39, 1], [21, 9], [5, 4]]
    readonly property var stills: {
        const out = []
        for (let i = 0; i < 50; ++i) {
            const a = aspects[i % aspects.length]
            out.push({ id: i + 1, name: "Frame " + String(i + 1).padStart(2, "0") + ".jpg", badge: "pinned",
                       size: 2400000, modified: new Date(1700000000000 + i * 60000), w: a[0], h: a[1] })
        }
        return out
    }
    StandInPreviews {
        id: previews
        source: "/run/pelk/d1"
        pictures: { const m = {}; for (const s of scene.stills) m[s.name] = Qt.size(s.w * 300, s.h * 300); return m }
        shapes: { const m = {}; for (const s of scene.stills) m[s.name] = { aspect: s.w / s.h }; return m }
    }
    Shell {
        id: window
        anchors.fill: parent
        previews: previews
        folder: Component { FolderContent { shell: window; defaultsPath: "/nonexistent/defaults.json" } }
        shell: MainWindowShell {
            state: MainWindowState {}
            workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
            accountName: "Ana Ruiz"
        }
        Component.onCompleted: window.shell.page = {
            drive: { id: "d1", name: "Studio", colour: "cobalt", mounted: true }, trail: [], phase: "loaded", picked: "",
            items: scene.stills.map(s => MainWindowValues.item({ id: s.id, name: s.name, badge: s.badge, size: s.size,
                                                                 modified: s.modified }))
        }
    }
}
)";

using Clock = std::chrono::steady_clock;
int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The moments of the frame under way, written by whichever thread the stage runs on.
struct Stamps {
  std::atomic<int64_t> request{0}, syncBegin{0}, syncEnd{0}, renderBegin{0}, renderEnd{0}, swapped{0};
  std::atomic<int> frames{0};
};

class RequestWatch : public QObject {
 public:
  explicit RequestWatch(Stamps& stamps) : stamps_(stamps) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) stamps_.request = nowNs();
    return QObject::eventFilter(watched, event);
  }

 private:
  Stamps& stamps_;
};

QQuickItem* named(QQuickItem* item, const char* name) {
  if (item->objectName() == QLatin1String(name)) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = named(child, name)) return found;
  }
  return nullptr;
}

int countNamed(QQuickItem* item, const char* name) {
  int n = item->objectName() == QLatin1String(name) ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += countNamed(child, name);
  return n;
}

struct Frame {
  double move, wait, polish, sync, render, swap;
  double work() const { return move + polish + sync + render + swap; }
};

double ms(int64_t from, int64_t to) { return to > from ? double(to - from) / 1e6 : 0; }

struct Spread {
  double median, p90, mean;
};
Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 9 / 10)], sum / double(v.size())};
}

void BM_MosaicOf50PicturesScrolled(benchmark::State& state) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(&engine);
  component.setData(kScene, QUrl(QStringLiteral("file:///bench/MosaicScroll.qml")));
  std::unique_ptr<QObject> made(component.create());
  auto* root = qobject_cast<QQuickItem*>(made.get());
  if (!root) return state.SkipWithError(component.errorString().toUtf8().constData());
  QQuickWindow window;
  Stamps stamps;
  RequestWatch watch(stamps);
  window.installEventFilter(&watch);
  QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { stamps.syncBegin = nowNs(); }, Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] { stamps.syncEnd = nowNs(); }, Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::beforeRendering, &window, [&] { stamps.renderBegin = nowNs(); }, Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] { stamps.renderEnd = nowNs(); }, Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
    stamps.swapped = nowNs();
    ++stamps.frames;
  }, Qt::DirectConnection);
  root->setParentItem(window.contentItem());
  const QSize size = windowSize();
  root->setSize(size);
  window.resize(size);
  window.show();
  using pelk::app::account::testing::spinUntil;
  if (!spinUntil([&] { return stamps.frames > 0; }, 20000)) return state.SkipWithError("the window drew nothing");
  QQuickItem* flick = nullptr;
  // Only the rows near the view are made.
  if (!spinUntil([&] { return (flick = named(root, "folderScroll")) && countNamed(root, "mosaicCell") > 0; }, 20000)) {
    const std::string why = "the mosaic of 50 pictures was not laid out: " + std::to_string(countNamed(root, "mosaicCell")) +
                            " tiles, " + (flick ? "a" : "no") + " folder scroll";
    return state.SkipWithError(why.c_str());
  }
  const double end = flick->property("contentHeight").toDouble() - flick->height();
  if (end <= kStep) return state.SkipWithError("the mosaic does not scroll");

  double y = 0, direction = 1;
  // One frame: the scroll moved a step, until that frame is shown; false when none came.
  const auto step = [&](Frame* out) {
    y += direction * kStep;
    if (y >= end || y <= 0) {
      y = std::clamp(y, 0.0, end);
      direction = -direction;
    }
    const int before = stamps.frames;
    stamps.request = stamps.syncBegin = stamps.syncEnd = stamps.renderBegin = stamps.renderEnd = 0;
    const int64_t t0 = nowNs();
    flick->setProperty("contentY", y);
    const int64_t t1 = nowNs();
    if (!spinUntil([&] { return stamps.frames > before; }, 5000)) return false;
    if (out) {
      const int64_t request = stamps.request ? stamps.request.load() : t1;
      *out = {ms(t0, t1), ms(t1, request), ms(request, stamps.syncBegin), ms(stamps.syncBegin, stamps.syncEnd),
              ms(stamps.syncEnd, stamps.renderEnd), ms(stamps.renderEnd, stamps.swapped)};
    }
    return true;
  };

  for (auto _ : state) {
    // The posters read and every tile drawn once before the frames are counted.
    for (int i = 0; i < kWarmFrames; ++i) {
      if (!step(nullptr)) return state.SkipWithError("a frame did not come");
    }
    std::vector<Frame> frames;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < kFrames; ++i) {
      Frame f{};
      if (!step(&f)) return state.SkipWithError("a frame did not come");
      frames.push_back(f);
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const auto part = [&](double Frame::*field) {
      std::vector<double> v;
      for (const Frame& f : frames) v.push_back(f.*field);
      return spread(v);
    };
    std::vector<double> works;
    for (const Frame& f : frames) works.push_back(f.work());
    const Spread work = spread(works);
    const QSize pixels = window.size() * window.devicePixelRatio();
    const int tiles = countNamed(root, "mosaicCell");
    std::printf("%d frames of the mosaic of 50 pictures (%.0f points tall, %d tiles made at the end) scrolled %.0f "
                "points a frame, %dx%d device pixels, render loop %s, %s backend\n",
                kFrames, end + flick->height(), tiles, kStep, pixels.width(), pixels.height(), qgetenv("QSG_RENDER_LOOP").constData(),
                window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "GL");
    if (qgetenv("QSG_RENDER_LOOP") != "basic") {
      // The stages run on the render thread, beside the next move: only the rate is a figure.
      std::printf("%.0f frames were shown a second\n", kFrames / seconds);
      state.counters["fps_shown"] = kFrames / seconds;
      continue;
    }
    std::printf("%-8s %8s %8s %8s  (ms a frame)\n", "stage", "median", "p90", "mean");
    const std::pair<const char*, double Frame::*> stages[] = {{"move", &Frame::move},     {"wait", &Frame::wait},
                                                              {"polish", &Frame::polish}, {"sync", &Frame::sync},
                                                              {"render", &Frame::render}, {"swap", &Frame::swap}};
    for (const auto& [name, field] : stages) {
      const Spread s = part(field);
      std::printf("%-8s %8.2f %8.2f %8.2f\n", name, s.median, s.p90, s.mean);
    }
    std::printf("%-8s %8.2f %8.2f %8.2f\n", "work", work.median, work.p90, work.mean);
    std::printf("the work allows %.0f frames a second (median %.0f); %.0f were shown a second, waits included\n",
                1000 / work.mean, 1000 / work.median, kFrames / seconds);
    if (const char* picture = ::getenv("PELK_SCROLL_PICTURE")) window.grabWindow().save(QString::fromLocal8Bit(picture));
    state.counters["work_ms"] = work.mean;
    state.counters["render_ms"] = part(&Frame::render).mean;
    state.counters["swap_ms"] = part(&Frame::swap).mean;
    state.counters["fps_allowed"] = 1000 / work.mean;
  }
}
BENCHMARK(BM_MosaicOf50PicturesScrolled)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  const char* on = ::getenv("PELK_SCROLL_ON");
  const std::string where = on ? on : "offscreen";
  const char* scaled = ::getenv("PELK_SCROLL_SCALE");
  const int scale = scaled && std::string(scaled) == "2" ? 2 : 1;
  if (!::getenv("QSG_RENDER_LOOP")) ::setenv("QSG_RENDER_LOOP", "basic", 1);
  const bool onX = where == "xvfb-gl" || where == "xvfb-software";
  std::string why;
  const std::optional<pelk::design::Xvfb> server =
      onX ? pelk::design::Xvfb::startForQt(windowSize().width() * scale + 64, windowSize().height() * scale + 64, scale, &why) : std::nullopt;
  if (onX) {
    if (!server) {
      std::fprintf(stderr, "no X server: %s\n", why.c_str());
      return 1;
    }
    if (where == "xvfb-software") ::setenv("QT_QUICK_BACKEND", "software", 1);
    std::printf("drawn on Xvfb at %s, %s\n", server->display().c_str(), where == "xvfb-gl" ? "Mesa's GL" : "Qt's software renderer");
  } else if (where == "offscreen") {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    if (scale == 2) ::setenv("QT_SCALE_FACTOR", "2", 1);
    std::printf("drawn offscreen in Qt's software renderer\n");
  } else {
    std::fprintf(stderr, "PELK_SCROLL_ON is offscreen, xvfb-software or xvfb-gl, not %s\n", where.c_str());
    return 2;
  }
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

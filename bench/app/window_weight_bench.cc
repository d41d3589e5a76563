// The program's weight with its main window closed and open, on a private X server's GL (Mesa's
// software GL, as on a desktop without a GPU): the window made and let go as the program does it,
// by the application's one main window scene in the process's one QML engine, over the real root
// view, the real drive list and a drive the built pelkos-daemon serves, its top folder holding
// 5,000 files. Printed beside their goals:
// - resident size (RSS) at start with no window yet;
// - RSS with the window open on the listed 5,000-item folder;
// - RSS 10 s after the window closes;
// - RSS after 50 more open/close cycles, each waiting for the folder's rows and a drawn frame
//   (no growth: the figure after them against the one after the first close);
// and at each, where the resident memory is: anonymous (the heap among it, in use and kept free)
// and mapped from files (the libraries the window's GL loaded among them).
// The daemon is a process of its own and is not counted. Figures, not gates. With
// PELK_WEIGHT_PICTURE=file.png the window reopened after the cycles is saved there.
#include <malloc.h>
#include <stdlib.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/render/xvfb.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/state/main_window_scene.h"
#include "app/spine/state/testing/test_pieces.h"
#include "app/views/main-window/testing/served_window.h"
#include "app/views/main-window/testing/window_plugins.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_AppPlugin)

namespace {

using namespace pelk;
using namespace pelk::app;

constexpr int kItems = 5000;
constexpr int kCycles = 50;
constexpr int kAfterCloseMs = 10000;
constexpr double kOpenGoalMib = 250;
constexpr double kClosedGoalMib = 120;

struct Resident {
  double total = 0;
  double anon = 0;
  double file = 0;
  // The largest mappings from files, by resident size.
  std::vector<std::pair<double, std::string>> files;
};

Resident resident() {
  Resident r;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::string name;
  std::map<std::string, double> byFile;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      fields >> range >> perms >> offset >> dev >> inode;
      name.clear();
      std::getline(fields >> std::ws, name);
      continue;
    }
    if (line.rfind("Rss:", 0) != 0) continue;
    const double mib = std::stod(line.substr(4)) / 1024.0;
    r.total += mib;
    if (name.empty() || name[0] == '[') r.anon += mib;
    else {
      r.file += mib;
      byFile[name.substr(name.rfind('/') + 1)] += mib;
    }
  }
  for (const auto& [file, mib] : byFile) r.files.emplace_back(mib, file);
  std::sort(r.files.rbegin(), r.files.rend());
  if (r.files.size() > 4) r.files.resize(4);
  return r;
}

void print(const char* what, const Resident& r, std::optional<double> goal) {
  const struct mallinfo2 heap = ::mallinfo2();
  std::printf("%-44s RSS %6.1f MiB", what, r.total);
  if (goal) std::printf(" (goal < %.0f)", *goal);
  std::printf(": anonymous %.1f (heap in use %.1f, kept free %.1f), from files %.1f [", r.anon,
              static_cast<double>(heap.uordblks) / (1024.0 * 1024.0), static_cast<double>(heap.fordblks) / (1024.0 * 1024.0),
              r.file);
  for (size_t i = 0; i < r.files.size(); ++i) std::printf("%s%s %.0f", i ? ", " : "", r.files[i].second.c_str(), r.files[i].first);
  std::printf("]\n");
  std::fflush(stdout);
}

// The event loop as the program runs it, sleeping until something comes, for `ms`.
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool fill(views::testing::ServedWindow& rig) {
  for (int i = 0; i < kItems; ++i) {
    const std::string path = rig.served.stage_dir() + "/s" + std::to_string(i);
    if (!platform::replace_file(path, "take " + std::to_string(i)).ok()) return false;
    Bytes body;
    wire::put_u64(body, 0);
    wire::put_text(body, "take-" + std::to_string(i) + ".txt");
    wire::put_text(body, path);
    if (!rig.drive->request(DaemonOp::commit, body).ok()) return false;
  }
  return true;
}

int run() {
  std::string why;
  const std::optional<design::Xvfb> server = design::Xvfb::startForQt(1600, 1000, 1, &why);
  if (!server) {
    std::fprintf(stderr, "no X server: %s\n", why.c_str());
    return 1;
  }
  int argc = 1;
  char name[] = "bench_app_window_weight";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  std::printf("drawn on Xvfb's GL at %s; the window over a folder of %d items\n", server->display().c_str(), kItems);

  views::testing::ServedWindow rig(PELKOS_DAEMON_PATH);
  if (const std::string failed = rig.start(); !failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    return 1;
  }
  if (!fill(rig)) {
    std::fprintf(stderr, "the folder was not filled\n");
    return 1;
  }
  // The program's own pieces: one engine for the process, the application's state, the scene.
  pelk::testing::TempDir home("window-weight");
  spine::AppState state(spine::testing::testPieces(home.path()));
  QQmlApplicationEngine engine;
  mounting::DriveColours::installOn(&engine);
  spine::MainWindowScene scene(engine, state,
                               QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/Shell/MainWindowRoot.qml")),
                               {{QStringLiteral("view"), QVariant::fromValue(rig.view.get())}});
  runFor(500);
  print("at start, no window yet", resident(), kClosedGoalMib);

  const auto listed = [&] {
    return account::testing::spinUntil(
        [&] { return rig.listed() && rig.view->browser().page().items.size() == size_t(kItems); }, 60000);
  };
  // Opened as the tray opens it, until its rows are listed and it has drawn and then rested.
  const auto open = [&]() -> bool {
    scene.openMainFromDelegate();
    QQuickWindow* window = scene.window();
    if (!window) return false;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    if (!listed()) return false;
    if (!account::testing::spinUntil([&] { return frames > 0; }, 60000)) return false;
    int seen = -1;
    QElapsedTimer bound;
    bound.start();
    while (seen != frames && !bound.hasExpired(30000)) {
      seen = frames;
      runFor(300);
    }
    return true;
  };
  // Closed as the desktop closes it, until what it made is given back.
  const auto close = [&] {
    const int given = scene.timesGivenBack();
    if (QQuickWindow* window = scene.window()) window->close();
    account::testing::spinUntil([&] { return !scene.window() && scene.timesGivenBack() > given; }, 10000);
  };

  if (!open()) {
    std::fprintf(stderr, "the window did not open on the listed folder: %s\n", scene.failure().toStdString().c_str());
    return 1;
  }
  print("open on the 5,000-item folder", resident(), kOpenGoalMib);
  close();
  runFor(kAfterCloseMs);
  const Resident firstClose = resident();
  print("10 s after the window closed", firstClose, kClosedGoalMib);

  for (int i = 0; i < kCycles; ++i) {
    if (!open()) {
      std::fprintf(stderr, "cycle %d: the window did not open\n", i + 1);
      return 1;
    }
    close();
  }
  runFor(kAfterCloseMs);
  const Resident cycled = resident();
  print("10 s after 50 more open/close cycles", cycled, kClosedGoalMib);
  std::printf("growth over the cycles: %+.1f MiB (goal: none)\n", cycled.total - firstClose.total);
  // PELK_WEIGHT_PICTURE=file.png: the window opened once more, as it draws after all that.
  if (const char* picture = ::getenv("PELK_WEIGHT_PICTURE")) {
    if (!open() || !scene.window()->grabWindow().save(QString::fromUtf8(picture))) {
      std::fprintf(stderr, "the reopened window was not saved to %s\n", picture);
      return 1;
    }
    std::printf("the reopened window: %s\n", picture);
  }
  return 0;
}

}  // namespace

int main() { return run(); }

// The main browser's costs: one listing of a folder with 48 subfolders of 5 files each (every one
// summarised by a listing of its own; their files still owe their uploads, so no readiness is
// asked) against the built pelkos-daemon, from the relist to the page published on the GUI thread;
// and the posters of a 4000 × 3000 JPEG (Qt's reader, decoding at the poster's size) and of a
// 10-second 1080p clip (one frame through a gst-launch-1.0 child). Goals: listing p50 <= 50 ms,
// JPEG poster p50 <= 50 ms, clip poster p50 <= 1 s. Goals, not gates.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/thumbnailer.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/clock.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;
using namespace pelk::app::views;
using app::account::testing::guiApp;
using app::account::testing::spinUntil;

constexpr int kFolders = 48;
constexpr int kFilesEach = 5;

// Takes the value at rank floor(q × count), capped at the last one. With 100 samples, at(0.5)
// reads index 50 and at(0.9) index 90; with 10, at(0.5) reads index 5. Nothing is interpolated.
// The samples must be sorted ascending first, and there must be at least one.
struct Figures {
  std::vector<double> ms;
  double at(double q) const { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; }
};

// Sends one request and reads the new item's id from the first 8 bytes of the reply. A refused
// request and a reply shorter than 8 bytes both come back as 0, which callers take as failure.
uint64_t made(const app::DaemonClient& drive, app::DaemonOp op, const app::Bytes& body) {
  auto r = drive.request(op, body);
  return r.ok() && r->size() >= 8 ? app::readWireU64(*r, 0) : 0;
}

// Makes 48 folders under parent 0 and commits 5 files into each, 240 in all, stopping at the first
// failure. Each folder's id must be known before its files, since it leads their commit bodies as
// the parent.
bool fill(smb::adapter::testing::ServedDaemon& served, const app::DaemonClient& drive) {
  int staged = 0;
  for (int f = 0; f < kFolders; ++f) {
    app::Bytes folder;
    wire::put_u64(folder, 0);
    wire::put_u8(folder, 1);
    wire::put_text(folder, "Reel " + std::to_string(f));
    const uint64_t id = made(drive, app::DaemonOp::create, folder);
    if (id == 0) return false;
    for (int i = 0; i < kFilesEach; ++i) {
      // The counter runs on across folders, so staged paths go from s1 to s240 without clashing,
      // while the names take-0.mov to take-4.mov repeat in each folder.
      const std::string path = served.stage_dir() + "/s" + std::to_string(++staged);
      // The staged file has to be written before the commit that names its path.
      if (!platform::replace_file(path, "take " + std::to_string(staged)).ok()) return false;
      app::Bytes body;
      wire::put_u64(body, id);
      wire::put_text(body, "take-" + std::to_string(i) + ".mov");
      wire::put_text(body, path);
      if (made(drive, app::DaemonOp::commit, body) == 0) return false;
    }
  }
  return true;
}

void BM_ListingOf48Subfolders(benchmark::State& state) {
  guiApp();
  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH, {.real_disk = true});
  if (!served.start().ok()) return state.SkipWithError("the daemon did not start");
  const app::DaemonClient drive(served.drive_socket(), 30);
  if (!fill(served, drive)) return state.SkipWithError("the folders were not made");
  pelk::testing::TempDir home("browser-bench");
  desktop::Defaults defaults(home.path() + "/defaults.json");
  MainBrowser browser(BrowserPieces::live(defaults, nullptr));
  browser.open(MWDrive{served.drive_id(), "Bench"}, served.drive_socket(), std::nullopt);
  // The listing begun by open settles here, outside the samples, so that they time relists alone.
  if (!spinUntil([&] { return browser.running() == 0; })) return state.SkipWithError("no listing");
  Figures figures;
  for (auto _ : state) {
    // The 100 samples are taken inside the single benchmark iteration, so the library's own time
    // spans all of them; the time of one listing is in p50_ms.
    for (int i = 0; i < 100; ++i) {
      platform::Stopwatch watch;
      browser.relist(true);
      spinUntil([&] { return browser.running() == 0; });
      figures.ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  // A page that settled without one summary per subfolder would give figures for less work, so
  // none are reported then.
  if (browser.page().summaries.size() != kFolders) return state.SkipWithError("the summaries are missing");
  std::sort(figures.ms.begin(), figures.ms.end());
  state.counters["p50_ms"] = figures.at(0.5);
  std::printf("listing of a folder with %d subfolders of %d files (1 + %d summaries): p50 %.1f ms (goal <= 50 ms), "
              "p90 %.1f ms over %zu listings\n",
              kFolders, kFilesEach, kFolders, figures.at(0.5), figures.at(0.9), figures.ms.size());
}
BENCHMARK(BM_ListingOf48Subfolders)->Iterations(1)->Unit(benchmark::kMillisecond);

// Times `runs` posters of the file and prints the figures; the thumbnailer's sentence on failure.
void timePosters(benchmark::State& state, const std::string& path,
                 Result<QImage, std::string> (*make)(const std::string&), int runs, const char* what, double goalMs) {
  Figures figures;
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      platform::Stopwatch watch;
      auto poster = make(path);
      if (!poster.ok()) return state.SkipWithError(poster.error().c_str());
      // The clock is read while the poster is still alive, so freeing the image is not counted.
      // The first poster counts like the rest, with no warm-up.
      figures.ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  // Both at() and back(), printed as the maximum, rely on this order.
  std::sort(figures.ms.begin(), figures.ms.end());
  state.counters["p50_ms"] = figures.at(0.5);
  std::printf("poster of %s: p50 %.1f ms (goal <= %.0f ms), max %.1f ms over %zu\n", what, figures.at(0.5), goalMs,
              figures.ms.back(), figures.ms.size());
}

void BM_PosterOfA4000x3000Jpeg(benchmark::State& state) {
  guiApp();
  pelk::testing::TempDir dir("poster-bench");
  const std::string path = dir.path() + "/photo.jpg";
  QImage photo(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
    // Format_RGB32 keeps 32 bits a pixel, which makes the QRgb row pointer valid. The pattern
    // varies at every pixel: x = 300, y = 5 gives red 44, green 5 and blue 41 (300 ^ 5 is 297).
    for (int x = 0; x < photo.width(); ++x) row[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
  }
  if (!QImageWriter(QString::fromStdString(path), "jpeg").write(photo)) return state.SkipWithError("no photo");
  timePosters(state, path, &stillThumbnail, 20, "a 4000 x 3000 JPEG", 50);
}
BENCHMARK(BM_PosterOfA4000x3000Jpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PosterOfA10SecondClip(benchmark::State& state) {
  guiApp();
  pelk::testing::TempDir dir("clip-bench");
  const std::string path = dir.path() + "/clip.mov";
  // 250 frames at 25 a second make the 10 seconds. The clip is encoded before any timing starts,
  // and a non-zero exit skips the benchmark with the child's text.
  const auto clip = desktop::runProcess(
      "/usr/bin/gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=250", "!",
                                  "video/x-raw,width=1920,height=1080,framerate=25/1", "!", "avenc_mpeg4", "!",
                                  "qtmux", "!", "filesink", "location=" + path});
  if (clip.status != 0) return state.SkipWithError(clip.text.c_str());
  timePosters(state, path, &clipThumbnail, 10, "a 10 s 1080p clip", 1000);
}
BENCHMARK(BM_PosterOfA10SecondClip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

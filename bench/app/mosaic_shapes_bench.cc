// Shaping a shown folder of 200 local 4000 × 3000 JPEGs and 20 local 1080p clips: from showing the
// page to the last publication of the shaped folder, through the shape cache's live probes (the
// stills' headers, a gst-discoverer-1.0 child per clip, four at a time), first with an empty cache
// and then again from the cache. Goals: cold under 2 s, warm under 5 ms. Goals, not gates.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/models/items/mw_kind.h"
#include "app/views/mosaic/mw_shape_cache.h"
#include "app/views/mosaic/shaped_folder.h"
#include "platform/clock.h"
#include "platform/desktop/process_run.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;
using namespace pelk::app::views;
using app::account::testing::guiApp;
using app::account::testing::spinUntil;

constexpr int kStills = 200;
constexpr int kClips = 20;

// Times one gathering of the page, to its last publication.
double gatherMs(const MWPage& page, const MWPreviews& previews, size_t& shaped) {
  ShapedFolder folder;
  bool done = false;
  QObject::connect(&folder, &ShapedFolder::shapesChanged, &folder, [&] { done = folder.shapes().size() == shaped; });
  platform::Stopwatch watch;
  folder.show(page, previews);
  if (!spinUntil([&] { return done; })) return -1;
  return static_cast<double>(watch.nanos()) / 1e6;
}

void BM_ShapingAFolderOf200StillsAnd20Clips(benchmark::State& state) {
  guiApp();
  pelk::testing::TempDir dir("shapes-bench");
  const std::string photo = dir.join("photo.jpg");
  QImage image(4000, 3000, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  if (!QImageWriter(QString::fromStdString(photo), "jpeg").write(image)) return state.SkipWithError("no photo");
  const std::string clip = dir.join("clip.mov");
  const auto made = desktop::runProcess(
      "/usr/bin/gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=75", "!",
                                  "video/x-raw,width=1920,height=1080,framerate=25/1", "!", "avenc_mpeg4", "!",
                                  "qtmux", "!", "filesink", "location=" + clip});
  if (made.status != 0) return state.SkipWithError(made.text.c_str());

  MWPage page;
  page.drive = MWDrive{"D1", "Studio"};
  for (int i = 0; i < kStills + kClips; ++i) {
    MWItem item;
    item.id = static_cast<uint64_t>(i + 1);
    item.name = i < kStills ? "IMG_" + std::to_string(i) + ".jpg" : "Take " + std::to_string(i) + ".mov";
    item.badge = Badge::keptOffline;
    std::filesystem::copy_file(i < kStills ? photo : clip, dir.join(item.name));
    page.items.push_back(item);
  }
  MWShapeCache cache;
  MWPreviews previews = MWPreviews::none();
  previews.source = dir.path();
  previews.shape = [&](const MWItem& item) {
    return cache.shape(dir.join(item.name), "D1/" + std::to_string(item.id), kindOf(item));
  };
  size_t shaped = kStills + kClips;
  double cold = 0;
  double warm = 0;
  for (auto _ : state) {
    cold = gatherMs(page, previews, shaped);
    warm = gatherMs(page, previews, shaped);
  }
  if (cold < 0 || warm < 0) return state.SkipWithError("the folder was not shaped");
  state.counters["cold_ms"] = cold;
  state.counters["warm_ms"] = warm;
  std::printf("shaping 200 stills and 20 clips: cold %.1f ms (goal < 2000 ms), warm %.2f ms (goal < 5 ms)\n", cold,
              warm);
}
BENCHMARK(BM_ShapingAFolderOf200StillsAnd20Clips)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

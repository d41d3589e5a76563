// The files behind the browser's items and their pictures, on a local folder standing as the
// mounted drive and a service of the test's that lists it: the paths of the root, the shown folder
// and a column's item; posters of a clip and a photo made for real (gst-launch-1.0 and Qt's
// readers) under keys that follow the file; no poster, and no file opened, for what is not on this
// device or is a folder; the line of a clip that gives none; the player; the cache's cost limit.
#include <gtest/gtest.h>

#include <QImageWriter>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/model/item_files.h"
#include "app/views/main-window/model/view_choice.h"
#include "app/views/main-window/testing/folder_tree.h"
#include "app/views/main-window/thumbnailer.h"
#include "platform/desktop/network_path_watcher.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

// The media stack below the player keeps what it made to the end of the program, not ours:
// GStreamer's PulseAudio device list its client's context, GLib what its constructor allocates.
// (Their libraries are built without frame pointers, so the stacks end in them.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\nleak:libglib-2.0.so\n"; }

namespace pelk::app::views {
namespace {

namespace fs = std::filesystem;
using account::testing::guiApp;
using account::testing::spinUntil;

constexpr uint8_t kKept = 0x0C;
constexpr uint8_t kHere = 0x08;
constexpr uint8_t kFolder = 0x01;

// A clip of `seconds` of the test pattern, made by gst-launch-1.0 itself.
void makeClip(const std::string& path, int seconds, int width = 320, int height = 180) {
  const auto made = desktop::runProcess(
      "/usr/bin/gst-launch-1.0",
      {"-q", "videotestsrc", "num-buffers=" + std::to_string(seconds * 25), "!",
       "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) + ",framerate=25/1", "!",
       "avenc_mpeg4", "!", "qtmux", "!", "filesink", "location=" + path});
  ASSERT_EQ(made.status, 0) << made.text;
}

void makePhoto(const std::string& path, int width, int height, QImageIOHandler::Transformations turn = {}) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setTransformation(turn);
  ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

uint64_t sizeOf(const std::string& path) { return static_cast<uint64_t>(fs::file_size(path)); }

class LogLines {
 public:
  LogLines() : previous_(desktop::setLogSink([this](std::string_view l) {
      std::lock_guard g(mu_);
      lines_.emplace_back(l);
    })) {}
  ~LogLines() { desktop::setLogSink(std::move(previous_)); }
  std::vector<std::string> lines() const {
    std::lock_guard g(mu_);
    return lines_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  desktop::LogSink previous_;
};

class Previews : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    fs::create_directories(film());
    ASSERT_NO_FATAL_FAILURE(makeClip(film() + "/clip.mov", 2));
    fs::copy_file(film() + "/clip.mov", film() + "/cloud.mov");
    ASSERT_NO_FATAL_FAILURE(makePhoto(film() + "/photo.jpg", 1600, 1200));
    // A clip cut after its first bytes, as a download that never finished leaves one.
  ASSERT_TRUE(platform::replace_file(film() + "/bad.mov", platform::read_file(film() + "/clip.mov")->substr(0, 64)).ok());
    fs::create_directories(film() + "/Sub");
    fs::create_directories(film() + "/Pkg.fcpbundle");
    ASSERT_TRUE(platform::replace_file(mount.path() + "/top.txt", "top").ok());

    tree->folders[0] = {{5, 0, 0, 0, kFolder, "Film"}, {7, 3, 1, 0, kHere, "top.txt"}};
    tree->folders[5] = {
        {42, sizeOf(film() + "/clip.mov"), 1, 1500, kKept, "clip.mov"},
        {43, sizeOf(film() + "/photo.jpg"), 1, 1'700'000'000'000, kHere, "photo.jpg"},
        {44, sizeOf(film() + "/cloud.mov"), 1, 1500, 0, "cloud.mov"},
        {45, 5000, 1, 1500, kKept, "bad.mov"},
        {46, 0, 0, 0, kFolder, "Sub"},
        {47, 0, 0, 0, kFolder, "Pkg.fcpbundle"},
    };
    tree->folders[46] = {};
    tree->folders[47] = {};
  }
  std::string film() const { return mount.path() + "/Film"; }
  std::unique_ptr<MainBrowser> browser(std::optional<std::string> mountRoot) {
    BrowserPieces pieces;
    auto service = tree;
    pieces.clientFor = [service](const std::string&) -> BrowserPieces::Client { return service; };
    pieces.defaults = &defaults;
    pieces.posters = &posters;
    pieces.shapes = &shapes;
    auto b = std::make_unique<MainBrowser>(pieces);
    b->open(MWDrive{"D1", "Studio"}, "tree.sock", std::move(mountRoot));
    EXPECT_TRUE(spinUntil([&] { return b->running() == 0; }));
    return b;
  }
  void into(MainBrowser& b, std::vector<MWCrumb> trail) {
    b.setTrail(std::move(trail));
    b.relist(false);
    ASSERT_TRUE(spinUntil([&] { return b.running() == 0; }));
  }
  const MWItem& item(const MainBrowser& b, const std::string& name) {
    for (const MWItem& i : b.page().items) {
      if (i.name == name) return i;
    }
    for (const MWColumn& c : b.page().columns) {
      for (const MWItem& i : c.items) {
        if (i.name == name) return i;
      }
    }
    ADD_FAILURE() << name << " is not listed";
    static MWItem none;
    return none;
  }
  static QImage awaited(QFuture<QImage> poster) {
    EXPECT_TRUE(spinUntil([&] { return poster.isFinished(); }));
    return poster.isFinished() ? poster.result() : QImage();
  }
  std::set<std::string> asked() {
    std::lock_guard g(askedLock);
    return askedPaths;
  }

  pelk::testing::TempDir mount{"previews-mount"};
  pelk::testing::TempDir home{"previews-home"};
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  std::shared_ptr<testing::FolderTree> tree = std::make_shared<testing::FolderTree>();
  std::mutex askedLock;
  std::set<std::string> askedPaths;
  MWPreviewCache posters{[this](const std::string& path) {
    {
      std::lock_guard g(askedLock);
      askedPaths.insert(path);
    }
    return thumbnail(path);
  }};
  MWShapeCache shapes;
};

TEST_F(Previews, FilesOfTheRootTheShownFolderAndAColumn) {
  ASSERT_TRUE(defaults.set(columnsKey("D1"), true).ok());
  auto b = browser(mount.path());
  EXPECT_EQ(b->folderPath(), mount.path());
  EXPECT_TRUE(b->pathComponents(std::nullopt).empty());
  EXPECT_EQ(b->path(std::nullopt), mount.path());
  EXPECT_EQ(b->path(item(*b, "top.txt")), mount.path() + "/top.txt");

  into(*b, {{5, "Film"}});
  ASSERT_EQ(b->page().columns.size(), 1u);
  EXPECT_EQ(b->folderPath(), film());
  EXPECT_EQ(b->pathComponents(std::nullopt), (std::vector<std::string>{"Film"}));
  EXPECT_EQ(b->path(item(*b, "clip.mov")), film() + "/clip.mov");
  // An item of the first column comes from the drive's root, with no crumb.
  EXPECT_EQ(b->pathComponents(item(*b, "top.txt")), (std::vector<std::string>{"top.txt"}));
  EXPECT_EQ(b->path(item(*b, "top.txt")), mount.path() + "/top.txt");
  EXPECT_EQ(b->previews().source, film());

  // Without a mount root there is no file and no picture, and nothing is read.
  auto unmounted = browser(std::nullopt);
  into(*unmounted, {{5, "Film"}});
  EXPECT_EQ(unmounted->folderPath(), std::nullopt);
  EXPECT_EQ(unmounted->path(std::nullopt), std::nullopt);
  const MWPreviews none = unmounted->previews();
  EXPECT_EQ(none.source, std::nullopt);
  EXPECT_TRUE(awaited(none.poster(item(*unmounted, "clip.mov"))).isNull());
  EXPECT_EQ(unmounted->player(item(*unmounted, "clip.mov")), nullptr);
  EXPECT_TRUE(asked().empty());
}

TEST_F(Previews, PostersOfWhatIsOnThisDevice) {
  auto b = browser(mount.path());
  into(*b, {{5, "Film"}});
  const MWPreviews previews = b->previews();

  const MWItem& clip = item(*b, "clip.mov");
  const QImage clipPoster = awaited(previews.poster(clip));
  ASSERT_FALSE(clipPoster.isNull());
  EXPECT_EQ(clipPoster.size(), QSize(320, 180));  // smaller than the poster size: never scaled up
  const std::string clipKey = "D1/42/" + std::to_string(clip.size) + "/1.5";
  EXPECT_EQ(posterCacheKey("D1", clip), clipKey);
  ASSERT_TRUE(posters.cached(clipKey));

  const QImage photo = awaited(previews.poster(item(*b, "photo.jpg")));
  EXPECT_EQ(photo.size(), QSize(720, 540));  // 1600 × 1200 fitted to 960 × 540
  const std::string photoKey = "D1/43/" + std::to_string(item(*b, "photo.jpg").size) + "/1700000000.0";
  EXPECT_TRUE(posters.cached(photoKey));

  // Asked again, the cache answers without reading the file.
  const std::set<std::string> before = asked();
  EXPECT_FALSE(awaited(previews.poster(clip)).isNull());
  EXPECT_EQ(asked(), before);
  // A changed file is a new poster; the old one stays until evicted.
  MWItem changed = clip;
  changed.modified = 2000;
  EXPECT_FALSE(awaited(previews.poster(changed)).isNull());
  EXPECT_TRUE(posters.cached("D1/42/" + std::to_string(clip.size) + "/2.0"));
  EXPECT_TRUE(posters.cached(clipKey));

  // An online-only clip, a folder and a package shown as a file get none, and are never opened.
  for (const char* name : {"cloud.mov", "Sub", "Pkg.fcpbundle"}) {
    EXPECT_TRUE(awaited(previews.poster(item(*b, name))).isNull()) << name;
    EXPECT_FALSE(asked().contains(film() + "/" + name)) << name;
  }
  EXPECT_EQ(asked(), (std::set<std::string>{film() + "/clip.mov", film() + "/photo.jpg"}));

  // Shapes are read from the same files and kept under the posters' keys; what is not on this
  // device, a folder and a package get none and leave nothing behind.
  auto shapeOf = [&](const MWItem& i) {
    QFuture<std::optional<MWShape>> shape = previews.shape(i);
    shape.waitForFinished();
    return shape.result();
  };
  const std::optional<MWShape> clipShape = shapeOf(clip);
  ASSERT_TRUE(clipShape);
  EXPECT_DOUBLE_EQ(clipShape->aspect, 320.0 / 180.0);
  // This encoder stamps the frames at a far higher rate than they were made at, so the file says
  // it runs shorter than its 50 frames; what counts here is that the running time comes along.
  ASSERT_TRUE(clipShape->duration);
  EXPECT_GT(*clipShape->duration, 0);
  EXPECT_EQ(shapes.cached(clipKey), clipShape);
  EXPECT_EQ(shapeOf(item(*b, "photo.jpg")), (MWShape{1600.0 / 1200.0, std::nullopt}));
  EXPECT_TRUE(shapes.cached(photoKey));
  for (const char* name : {"cloud.mov", "Sub", "Pkg.fcpbundle"}) {
    EXPECT_EQ(shapeOf(item(*b, name)), std::nullopt) << name;
    EXPECT_FALSE(shapes.cached(posterCacheKey("D1", item(*b, name)))) << name;
  }
}

TEST_F(Previews, AClipThatGivesNoPosterSaysSoEachTime) {
  auto b = browser(mount.path());
  into(*b, {{5, "Film"}});
  LogLines log;
  const MWItem& bad = item(*b, "bad.mov");
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(awaited(b->previews().poster(bad)).isNull());
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line, "pelkDrive[main-win] default: no poster for bad.mov: This file contains no playable streams.");
  }
  EXPECT_FALSE(posters.cached(posterCacheKey("D1", bad)));
}

TEST_F(Previews, ThePlayerOfAClipOnThisDevice) {
  auto b = browser(mount.path());
  into(*b, {{5, "Film"}});
  auto player = b->player(item(*b, "clip.mov"));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->source(), QUrl::fromLocalFile(QString::fromStdString(film() + "/clip.mov")));
  EXPECT_EQ(b->player(item(*b, "cloud.mov")), nullptr);
  EXPECT_EQ(b->player(item(*b, "photo.jpg")), nullptr);  // a still
}

TEST(BrowserOnline, FollowsTheNetworkPath) {
  guiApp();
  pelk::testing::TempDir home("online-home");
  desktop::Defaults defaults(home.path() + "/defaults.json");
  desktop::NetworkPathWatcher network;
  MainBrowser browser(BrowserPieces::live(defaults, &network));
  EXPECT_EQ(browser.online(), network.path().satisfied);
  int told = 0;
  QObject::connect(&browser, &MainBrowser::onlineChanged, &browser, [&] { ++told; });
  for (bool satisfied : {false, false, true, false}) emit network.changed(satisfied, {});
  EXPECT_FALSE(browser.online());
  EXPECT_EQ(told, network.path().satisfied ? 3 : 2);
  // Without a watcher the path counts as up.
  MainBrowser alone(BrowserPieces::live(defaults, nullptr));
  EXPECT_TRUE(alone.online());
}

TEST(Thumbnails, StillsAreTurnedAndFitted) {
  guiApp();
  pelk::testing::TempDir dir("stills");
  const std::string turned = dir.path() + "/turned.jpg";
  ASSERT_NO_FATAL_FAILURE(makePhoto(turned, 400, 200, QImageIOHandler::TransformationRotate90));
  auto still = stillThumbnail(turned);
  ASSERT_TRUE(still.ok()) << still.error();
  EXPECT_EQ(still->size(), QSize(200, 400));
  const std::string big = dir.path() + "/big.jpg";
  ASSERT_NO_FATAL_FAILURE(makePhoto(big, 4000, 3000));
  auto fitted = stillThumbnail(big);
  ASSERT_TRUE(fitted.ok()) << fitted.error();
  EXPECT_EQ(fitted->size(), QSize(720, 540));
  // A camera's raw file (here: bytes Qt has no reader for) gives no picture and the reader's reason.
  ASSERT_TRUE(platform::replace_file(dir.path() + "/shot.CR2", std::string(4096, '\x01')).ok());
  auto raw = thumbnail(dir.path() + "/shot.CR2");
  ASSERT_FALSE(raw.ok());
  EXPECT_FALSE(raw.error().empty());

  struct Case {
    QSize size, fit;
  };
  for (const Case& c : std::vector<Case>{{{1920, 1080}, {960, 540}},
                                         {{3000, 4000}, {405, 540}},
                                         {{960, 540}, {960, 540}},
                                         {{100, 50}, {100, 50}},
                                         {{100000, 1}, {960, 1}}}) {
    EXPECT_EQ(fitWithin(c.size, {kPosterWidth, kPosterHeight}), c.fit) << c.size.width() << "x" << c.size.height();
  }
}

TEST(PosterCache, ItsCostLimit) {
  guiApp();
  EXPECT_EQ(MWPreviewCache::cost(QImage(960, 540, QImage::Format_ARGB32)), 960 * 540 * 4);
  EXPECT_EQ(MWPreviewCache::cost(QImage()), 1);
  // Three posters of 64 MiB each do not fit in 160 MiB: the one used least recently goes.
  MWPreviewCache cache([](const std::string&) -> Result<QImage, std::string> {
    QImage big(4096, 4096, QImage::Format_ARGB32);
    big.fill(Qt::white);
    return big;
  });
  for (const char* key : {"a", "b", "c"}) {
    QFuture<QImage> made = cache.poster("/nowhere", key);
    ASSERT_TRUE(spinUntil([&] { return made.isFinished(); }));
    EXPECT_FALSE(made.result().isNull());
  }
  EXPECT_FALSE(cache.cached("a"));
  EXPECT_TRUE(cache.cached("b"));
  EXPECT_TRUE(cache.cached("c"));
}

// The window's close drops every poster; one being made as it closes reaches its askers but is not
// kept, and posters asked for after are kept again.
TEST(PosterCache, ClearedWhenTheWindowCloses) {
  guiApp();
  std::mutex gate;
  std::unique_lock held(gate);
  MWPreviewCache cache([&](const std::string& path) -> Result<QImage, std::string> {
    if (path == "/slow") std::lock_guard wait(gate);
    QImage small(64, 48, QImage::Format_ARGB32);
    small.fill(Qt::white);
    return small;
  });
  const auto made = [&](QFuture<QImage> future) {
    return spinUntil([&] { return future.isFinished(); }) && !future.result().isNull();
  };
  ASSERT_TRUE(made(cache.poster("/a", "a")));
  QFuture<QImage> slow = cache.poster("/slow", "slow");
  cache.clear();
  held.unlock();
  ASSERT_TRUE(made(slow));
  ASSERT_TRUE(made(cache.poster("/b", "b")));
  struct Case {
    const char* key;
    bool kept;
  };
  for (const Case& c : {Case{"a", false}, Case{"slow", false}, Case{"b", true}})
    EXPECT_EQ(cache.cached(c.key).has_value(), c.kept) << c.key;
}

}  // namespace
}  // namespace pelk::app::views

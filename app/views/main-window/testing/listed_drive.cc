// pelk-listed-drive OUT: the pictures of the main window's folder views drawn from a real drive.
// It runs the built pelkos-daemon over a drive (on a tmpfs, its object store a keeping store of
// its own; needs root), puts in folders, documents, stills and a clip made by gst-launch-1.0,
// keeps the clip and the stills offline and makes the rest online only, lists the drive's top
// folder with MainBrowser, decorates the page with a presence answer (Ana has the call sheet open
// on her studio machine) as the window's root view does, and makes the posters of what is on this
// device through MainBrowser.poster, a local copy of the same files standing as the mounted drive.
// It writes OUT/listed.js (the drive and the listed items, as MainWindowValues.item takes them;
// as `live`, the same items decorated once more with an upload from Ana's studio and a download
// here under way), OUT/posters/<id>.png, and OUT/clips/<id>.mov, the file each clip's player
// (MainBrowser.player) opens, which the views beside it read.
//
// For the mosaic's pictures it also fills the subfolder Selects with stills and clips of many
// shapes (a portrait still, one turned by its header, a panorama, a clip shot upright), most kept
// offline and two online only, lists it the same way, makes its posters (OUT/selects/<id>.png) and
// gathers the shapes of both folders with ShapedFolder through the browser's own shape provider,
// which probes the files with MWShapeCache. listed.js then also holds the subfolders' summaries
// with their covers, the top folder's shapes, and Selects' items, posters and shapes.
//
// Then it holds the object store, saves a cut and keeps a sound file offline, and writes the
// upload and the download under way as the daemon's transfer list reports them (OUT/moving.js, as
// TrayValues.transfer takes them).
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/models/transfer.h"
#include "app/models/testing/stored_daemon.h"
#include "app/spine/daemon/item_records.h"
#include "app/spine/daemon/presence_records.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/model/decorated_page.h"
#include "app/views/main-window/testing/js_text.h"
#include "app/views/mosaic/shaped_folder.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"
#include "testing/varied_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;
using app::account::testing::guiApp;
using app::account::testing::spinUntil;
using app::views::testing::jsText;

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-listed-drive: %s\n", why.c_str());
  return 1;
}

// A landscape of `width` × `height`: a sky, a low sun and a dark ridge, so a poster shows where
// it was cut or letterboxed.
// `turned`: the picture is stored a quarter turn back and its header says to turn it, as a camera
// held upright writes it.
bool makeStill(const std::string& path, int width, int height, QColor sky, QColor sun, bool turned = false) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient air(0, 0, 0, height);
  air.setColorAt(0, sky.darker(160));
  air.setColorAt(1, sky.lighter(130));
  p.fillRect(image.rect(), air);
  QRadialGradient glow(width * 0.68, height * 0.62, height * 0.3);
  glow.setColorAt(0, sun);
  glow.setColorAt(1, QColor(sun.red(), sun.green(), sun.blue(), 0));
  p.fillRect(image.rect(), glow);
  QPolygonF ridge;
  ridge << QPointF(0, height) << QPointF(0, height * 0.72) << QPointF(width * 0.3, height * 0.6)
        << QPointF(width * 0.55, height * 0.74) << QPointF(width * 0.8, height * 0.66) << QPointF(width, height * 0.76)
        << QPointF(width, height);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 24, 30));
  p.drawPolygon(ridge);
  p.end();
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  if (turned) {
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    return writer.write(image.transformed(QTransform().rotate(-90)));
  }
  return writer.write(image);
}

// A clip of `frames` pictures two seconds apart, so it runs 2 × frames seconds in few bytes.
bool makeClip(const std::string& path, const std::string& pattern, int width = 1280, int height = 720,
              int frames = 20) {
  const auto made = desktop::runProcess(
      "/usr/bin/gst-launch-1.0", {"-q", "videotestsrc", "pattern=" + pattern, "num-buffers=" + std::to_string(frames), "!",
                                  "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                                      ",framerate=1/2",
                                  "!", "jpegenc", "quality=60", "!", "qtmux", "!", "filesink", "location=" + path});
  return made.status == 0;
}

struct Drive {
  models::testing::StoredDaemon stored;
  std::shared_ptr<DaemonClient> client;
  int staged = 0;

  uint64_t folder(uint64_t parent, const std::string& name) {
    return models::testing::makeFolderThroughDaemon(*client, parent, name).value_or(0);
  }
  uint64_t save(uint64_t parent, const std::string& name, const std::string& content) {
    const std::string path = stored.served->stage_dir() + "/staged-" + std::to_string(++staged);
    return models::testing::saveIntoThroughDaemon(*client, parent, name, path, content).value_or(0);
  }
  bool pin(uint64_t id, bool keep) { return models::testing::pinThroughDaemon(*client, id, keep); }
  bool uploaded(const std::string& container = std::string(kRootContainer)) {
    return pelk::testing::eventually([&] {
      auto items = listContainer(container, *client);
      return items.ok() && std::none_of(items->begin(), items->end(), [](const FileProviderItem& i) { return i.owed; });
    });
  }
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// An item as MainWindowValues.item takes it.
std::string itemJs(const MWItem& item) {
  std::string js = "{ id: " + std::to_string(item.id) + ", name: " + jsText(item.name) +
                   ", isFolder: " + (item.isFolder ? "true" : "false") + ", size: " + std::to_string(item.size) +
                   ", sizeKnown: " + (item.sizeKnown ? "true" : "false") + ", badge: " + jsText(std::string(rawValue(item.badge))) +
                   ", residencyUnknown: " + (item.residencyUnknown ? "true" : "false");
  if (item.modified) js += ", modified: new Date(" + std::to_string(*item.modified) + ")";
  if (item.progress) js += ", progress: " + number(*item.progress);
  if (item.uploadingFrom) js += ", uploadingFrom: " + jsText(*item.uploadingFrom);
  if (item.openBy) js += ", openBy: " + jsText(item.openBy->person) + ", openOn: " + jsText(item.openBy->device);
  return js + " }";
}

// Item id to { aspect, duration }, as ShapedFolder publishes them to the views.
std::string shapesJs(const MWShapes& shapes) {
  std::string js = "{\n";
  for (const auto& [id, shape] : shapes) {
    js += "    \"" + std::to_string(id) + "\": { aspect: " + number(shape.aspect);
    if (shape.duration) js += ", duration: " + number(*shape.duration);
    js += " },\n";
  }
  return js + "}";
}

// The shapes the shown folder's gathering publishes with the browser's previews, once it ends
// (a folder of fewer than 48 pictures here publishes once).
std::optional<MWShapes> gathered(const MWPage& page, const MWPreviews& previews) {
  ShapedFolder folder;
  bool published = false;
  QObject::connect(&folder, &ShapedFolder::shapesChanged, &folder, [&] { published = true; });
  folder.show(page, previews);
  if (!spinUntil([&] { return published; })) return std::nullopt;
  return folder.shapes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pelk-listed-drive OUT");
  const std::string out = argv[1];
  guiApp();
  std::error_code made;
  fs::create_directories(out + "/posters", made);
  if (made) return fail("cannot make " + out + "/posters: " + made.message());

  // The files as the mounted drive holds them; the daemon is given the same bytes.
  pelk::testing::TempDir mount{"listed-mount"};
  struct File {
    std::string name;
    enum { kept, here, cloud } residency;
  };
  const std::vector<File> files = {
      {"A001_C002_0412.mov", File::kept},  {"Frame 0412.jpg", File::kept}, {"Wide still.jpg", File::kept},
      {"A002_C014_0412.mov", File::cloud}, {"Call sheet.pdf", File::here}, {"Budget.xlsx", File::cloud},
      {"Edit v3.fcpxml", File::cloud},     {"Score mix.wav", File::cloud}, {"Empty notes.txt", File::here},
  };
  const std::string at = mount.path() + "/";
  // Two clips of different bytes: one that shared the other's would keep them on this device.
  if (!makeClip(at + files[0].name, "smpte") || !makeClip(at + files[3].name, "ball")) {
    return fail("gst-launch-1.0 made no clip");
  }
  if (!makeStill(at + files[1].name, 3000, 2000, QColor(70, 110, 170), QColor(255, 200, 120)) ||
      !makeStill(at + files[2].name, 1600, 900, QColor(150, 90, 120), QColor(255, 170, 90))) {
    return fail("cannot write the stills");
  }
  const std::vector<std::pair<std::string, size_t>> filler = {
      {"Call sheet.pdf", 182'000}, {"Budget.xlsx", 48'200}, {"Edit v3.fcpxml", 1'264'000}, {"Score mix.wav", 2'400'000}};
  for (const auto& [name, bytes] : filler) {
    if (!platform::replace_file(at + name, std::string(bytes, 'x')).ok()) return fail("cannot write " + name);
  }
  if (!platform::replace_file(at + "Empty notes.txt", "").ok()) return fail("cannot write the empty file");

  // Selects: stills and clips of many shapes for the mosaic.
  struct Picture {
    std::string name;
    int width, height;
    bool kept;
    QColor sky, sun;  // a still's colours
    std::string pattern;  // a clip's test pattern
    int frames = 0;
    bool turned = false;
  };
  const std::vector<Picture> selects = {
      {"Harbour at dusk.jpg", 3000, 2000, true, QColor(60, 90, 150), QColor(255, 180, 110), "", 0},
      {"C01 Slate.mov", 1280, 720, true, {}, {}, "smpte75", 6},
      {"Portrait light.jpg", 1080, 1350, true, QColor(120, 80, 60), QColor(255, 220, 160), "", 0},
      {"Ridge panorama.jpg", 3600, 1200, true, QColor(40, 110, 120), QColor(250, 240, 200), "", 0},
      {"C02 Upright.mov", 720, 1280, true, {}, {}, "ball", 33},
      {"Held upright.jpg", 3000, 4000, true, QColor(90, 60, 140), QColor(255, 150, 150), "", 0, true},
      {"C03 Wide.mov", 1280, 536, true, {}, {}, "pinwheel", 95},
      {"Square crop.jpg", 1600, 1600, true, QColor(150, 120, 60), QColor(255, 250, 200), "", 0},
      {"C04 Offsite.mov", 1280, 720, false, {}, {}, "zone-plate", 4},
      {"Far shore.jpg", 3000, 2000, false, QColor(50, 70, 90), QColor(200, 220, 255), "", 0},
      {"C05 Night.mov", 1280, 720, true, {}, {}, "colors", 14},
      {"Blue hour.jpg", 2400, 1600, true, QColor(30, 50, 110), QColor(255, 120, 80), "", 0},
  };
  const std::string selectsAt = at + "Selects/";
  fs::create_directories(selectsAt, made);
  if (made) return fail("cannot make " + selectsAt + ": " + made.message());
  for (const Picture& pic : selects) {
    const bool ok = pic.pattern.empty()
                        ? makeStill(selectsAt + pic.name, pic.width, pic.height, pic.sky, pic.sun, pic.turned)
                        : makeClip(selectsAt + pic.name, pic.pattern, pic.width, pic.height, pic.frames);
    if (!ok) return fail("cannot make " + pic.name);
  }

  Drive drive;
  auto prepared = drive.stored.prepare(PELKOS_DAEMON_PATH);
  if (!prepared.ok()) return fail(prepared.error());
  auto started = drive.stored.served->start();
  if (!started.ok()) return fail(started.error());
  drive.client = std::make_shared<DaemonClient>(drive.stored.served->drive_socket(), 30);

  const uint64_t dailies = drive.folder(0, "Dailies");
  drive.folder(0, "Sound");
  const uint64_t selectsID = drive.folder(0, "Selects");
  if (selectsID == 0) return fail("cannot make Selects");
  std::map<std::string, uint64_t> selectIDs;
  for (const Picture& pic : selects) {
    auto bytes = platform::read_file(selectsAt + pic.name);
    if (!bytes.ok()) return fail("cannot read " + pic.name);
    selectIDs[pic.name] = drive.save(selectsID, pic.name, *bytes);
    if (selectIDs[pic.name] == 0) return fail("the daemon took no " + pic.name + ": " + drive.stored.served->log());
  }
  if (dailies == 0 || drive.save(dailies, "A003_C001.mov", "take") == 0) return fail("cannot fill the drive");
  std::map<std::string, uint64_t> ids;
  for (const File& f : files) {
    auto bytes = platform::read_file(at + f.name);
    if (!bytes.ok()) return fail("cannot read " + f.name);
    ids[f.name] = drive.save(0, f.name, *bytes);
    if (ids[f.name] == 0) return fail("the daemon took no " + f.name + ": " + drive.stored.served->log());
  }
  if (!drive.uploaded()) return fail("the uploads did not end: " + drive.stored.served->log());
  for (const File& f : files) {
    if (f.residency == File::here) continue;
    if (!drive.pin(ids[f.name], f.residency == File::kept)) return fail("cannot pin " + f.name);
  }
  if (!drive.uploaded(std::to_string(selectsID))) return fail("the uploads of Selects did not end");
  for (const Picture& pic : selects) {
    if (!drive.pin(selectIDs[pic.name], pic.kept)) return fail("cannot pin " + pic.name);
  }

  // The browser lists the drive's top folder as the window shows it.
  pelk::testing::TempDir home{"listed-home"};
  desktop::Defaults defaults(home.path() + "/defaults.json");
  BrowserPieces pieces;
  auto client = drive.client;
  pieces.clientFor = [client](const std::string&) -> BrowserPieces::Client { return client; };
  pieces.defaults = &defaults;
  MWPreviewCache posters;
  pieces.posters = &posters;
  MainBrowser browser(pieces);
  const MWDrive studio{drive.stored.served->drive_id(), "Studio"};
  browser.open(studio, drive.stored.served->drive_socket(), mount.path());
  if (!spinUntil([&] { return browser.running() == 0; })) return fail("the listing did not end");
  // Making a file online only lets its bytes go a moment later: list again until they have.
  const auto listedSettled = [&](const std::vector<std::string>& cloud) {
    const auto settled = [&] {
      for (const MWItem& item : browser.page().items) {
        if (std::find(cloud.begin(), cloud.end(), item.name) != cloud.end() && item.badge != Badge::onlineOnly) {
          return false;
        }
      }
      return std::holds_alternative<MWPhase::Loaded>(browser.page().phase.state);
    };
    return pelk::testing::eventually([&] {
      if (settled()) return true;
      browser.relist(true);
      spinUntil([&] { return browser.running() == 0; });
      return settled();
    });
  };
  std::vector<std::string> topCloud;
  for (const File& f : files) {
    if (f.residency == File::cloud) topCloud.push_back(f.name);
  }
  if (!listedSettled(topCloud)) return fail("the drive did not list its files online only");
  MWPage page = browser.page();
  // The shapes of the top folder's stills and clips, probed by the browser's shape provider.
  const auto topShapes = gathered(page, browser.previews());
  if (!topShapes) return fail("the top folder's shapes did not come");

  // Selects, opened as the window opens a subfolder.
  browser.setTrail({MWCrumb{selectsID, "Selects"}});
  browser.relist(false);
  const auto listsSelects = [&] {
    const auto& items = browser.page().items;
    return browser.running() == 0 && std::any_of(items.begin(), items.end(), [&](const MWItem& item) {
             return item.name == selects.front().name;
           });
  };
  if (!spinUntil(listsSelects)) return fail("the listing of Selects did not end");
  std::vector<std::string> selectsCloud;
  for (const Picture& pic : selects) {
    if (!pic.kept) selectsCloud.push_back(pic.name);
  }
  if (!listedSettled(selectsCloud)) return fail("Selects did not list its files online only");
  const MWPage selectsPage = browser.page();
  const auto selectsShapes = gathered(selectsPage, browser.previews());
  if (!selectsShapes) return fail("the shapes of Selects did not come");

  // The presence answer of the transfers poll: Ana has the call sheet open on her studio machine.
  PresenceAnswer answer;
  OpenElsewhere ana;
  ana.drive = studio.name;
  ana.fileID = ids["Call sheet.pdf"];
  ana.person = "Ana Ortiz";
  ana.device = "Ana’s studio";
  ana.since = 1'715'000'000;
  answer.rows.push_back(ana);
  page = decoratedPage(page, {studio}, {}, {}, answer);
  // The same folder a moment on: Ana's studio is uploading a new take of the second clip, and this
  // device is fetching the sound mix, as the transfers poll reports them.
  models::UploadFromElsewhere take;
  take.drive = studio.id;
  take.fileID = ids["A002_C014_0412.mov"];
  take.size = 4'000'000;
  take.sent = 1'680'000;
  take.device = "Ana’s studio";
  models::Transfer fetch;
  fetch.drive = studio.name;
  fetch.fileID = ids["Score mix.wav"];
  fetch.size = 2'400'000;
  fetch.local = 720'000;
  const MWPage live = decoratedPage(page, {studio}, {fetch}, {take}, answer);

  std::string js = ".pragma library\n// Made by pelk-listed-drive: the top folder of a drive the built daemon served, as "
                   "MainBrowser listed it.\nvar drive = { name: " + jsText(studio.name) + ", line: " + jsText(line(page)) + " }\n";
  // The subfolders' page lines, as their page headers read them.
  js += "var folders = {\n";
  for (const auto& [id, summary] : page.summaries) js += "    \"" + std::to_string(id) + "\": " + jsText(line(summary)) + ",\n";
  // The subfolders' summaries as MosaicTiles.summary takes them, their covers as items.
  js += "}\nvar summaries = {\n";
  for (const auto& [id, summary] : page.summaries) {
    js += "    \"" + std::to_string(id) + "\": { items: " + std::to_string(summary.items) +
          ", here: " + std::to_string(summary.here);
    if (summary.bytes) js += ", bytes: " + std::to_string(*summary.bytes);
    if (summary.badge) js += ", badge: " + jsText(std::string(rawValue(*summary.badge)));
    if (summary.progress) js += ", progress: " + number(*summary.progress);
    if (summary.kind) js += ", kind: " + jsText(std::string(rawValue(*summary.kind)));
    js += ", cover: [";
    for (const MWItem& item : summary.cover) js += itemJs(item) + ", ";
    js += "] },\n";
  }
  // Each item's fields, and the posters of those the browser could picture, under `dir`.
  std::string failure;
  const auto listItems = [&](const MWPage& shown, const std::string& dir, std::string& itemsJs, std::string& postersJs) {
    for (const MWItem& item : shown.items) {
      itemsJs += "    " + itemJs(item) + ",\n";
      const auto pathOf = [&](const MWItem& i) { return MainBrowser::itemPath(i, shown, mount.path()); };
      QFuture<QImage> poster = MainBrowser::poster(item, pathOf, studio.id, posters);
      if (!spinUntil([&] { return poster.isFinished(); })) {
        failure = "no poster came for " + item.name;
        return false;
      }
      const QImage picture = poster.result();
      if (picture.isNull()) continue;
      const std::string name = dir + "/" + std::to_string(item.id) + ".png";
      if (!picture.save(QString::fromStdString(out + "/" + name), "PNG")) {
        failure = "cannot write " + name;
        return false;
      }
      postersJs += "    \"" + std::to_string(item.id) + "\": " + jsText(name) + ",\n";
    }
    return true;
  };
  std::string itemsJs, postersJs;
  if (!listItems(page, "posters", itemsJs, postersJs)) return fail(failure);
  js += "}\nvar items = [\n" + itemsJs + "]\nvar posters = {\n" + postersJs + "}\n";
  js += "// The same items with an upload from Ana's studio and a download here under way.\nvar live = [\n";
  for (const MWItem& item : live.items) js += "    " + itemJs(item) + ",\n";
  js += "]\n";
  js += "// The top folder's shapes, as ShapedFolder gathered them from the files.\nvar shapes = " + shapesJs(*topShapes) +
        "\n";
  fs::create_directories(out + "/selects", made);
  if (made) return fail("cannot make " + out + "/selects: " + made.message());
  std::string selectsItems, selectsPosters;
  if (!listItems(selectsPage, "selects", selectsItems, selectsPosters)) return fail(failure);
  js += "// Selects, its posters and its shapes.\nvar selects = { id: " + std::to_string(selectsID) + ", items: [\n" +
        selectsItems + "], posters: {\n" + selectsPosters + "}, shapes: " + shapesJs(*selectsShapes) + " }\n";
  // The file each clip's player opens, for the player page's pictures.
  js += "var clips = {\n";
  fs::create_directories(out + "/clips", made);
  for (const MWItem& item : page.items) {
    // Only a clip on this device gets a player; the browser now shows Selects, so the top folder's
    // clip is found where the browser pictures it from.
    if (!browser.player(item)) continue;
    const std::string name = "clips/" + std::to_string(item.id) + ".mov";
    fs::copy_file(MainBrowser::itemPath(item, page, mount.path()), out + "/" + name, fs::copy_options::overwrite_existing,
                  made);
    if (made) return fail("cannot copy the clip of " + item.name + ": " + made.message());
    js += "    \"" + std::to_string(item.id) + "\": " + jsText(name) + ",\n";
  }
  js += "}\n";
  std::ofstream(out + "/listed.js") << js;

  // Transfers under way: from here no pack goes up and no block comes down but the one pack the
  // program lets through; the manifests that publish a save go on.
  {
    std::lock_guard hold(drive.stored.store.mu);
    drive.stored.store.put_gate_holds = [](const std::string& path) {
      return path.find("/manifests/") == std::string::npos && path.find("/snapshots/") == std::string::npos;
    };
  }
  drive.stored.store.gate(1, 0);
  // Past one pack of 32 MiB, so the one pack let through leaves it part way.
  const uint64_t cut = drive.save(0, "Cut v4.mov", pelk::testing::varied(40'000'000, 4));
  if (cut == 0 || !drive.pin(ids["Score mix.wav"], true)) return fail("cannot start the transfers");
  DaemonClient fleet(drive.stored.served->fleet_socket(), 30);
  std::vector<models::Transfer> rows;
  const bool moving = pelk::testing::eventually([&] {
    auto r = fleet.request(DaemonOp::transfers, models::kTransfersWithReasons);
    if (!r.ok()) return false;
    auto decoded = models::decodeTransfers(*r);
    if (!decoded) return false;
    rows = *decoded;
    bool up = false, down = false;
    for (const models::Transfer& row : rows) {
      up = up || (row.fileID == cut && row.isUpload() && row.owed < row.size);
      down = down || (row.fileID == ids["Score mix.wav"] && !row.isUpload());
    }
    return up && down;
  });
  drive.stored.store.gate(std::nullopt, std::nullopt);
  if (!moving) return fail("the transfers did not show: " + drive.stored.served->log());
  std::string moves = ".pragma library\n// Made by pelk-listed-drive: the transfers under way on the drive, as the daemon listed them.\n"
                      "var rows = [\n";
  for (const models::Transfer& row : rows) {
    moves += "    { drive: " + jsText(row.drive) + ", fileID: " + std::to_string(row.fileID) +
             ", size: " + std::to_string(row.size) + ", local: " + std::to_string(row.local) +
             ", owed: " + std::to_string(row.owed) + ", flags: " + std::to_string(row.flags) +
             ", path: " + jsText(row.path) + (row.stop ? ", stop: " + std::to_string(*row.stop) : std::string()) + " },\n";
  }
  moves += "]\n";
  std::ofstream(out + "/moving.js") << moves;
  std::printf("%zu items and %zu in Selects (%zu shapes), listed from %s\n", page.items.size(), selectsPage.items.size(),
              selectsShapes->size(), drive.stored.served->drive_socket().c_str());
  return 0;
}

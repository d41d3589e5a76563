// pelk-trashed-drive OUT: the pictures of a drive's trash page drawn from a real drive. It runs the
// built pelkos-daemon over a drive, saves a few files into folders and deletes them (two people
// named, one deletion naming nobody, a folder with its contents), asks the window's DriveTrashes for
// the drive's model and keeps the page's state three times, as DriveTrashLive publishes it: listed,
// at the moment a restore of one row has started, and once every row is back. It writes
// OUT/trashed.js (each state as MainWindowValues.trash takes it, and the moment the pages are read
// against), which the views beside it read.
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/views/main-window/drive_trash_live.h"
#include "app/views/main-window/drive_trashes.h"
#include "app/models/testing/served_save.h"
#include "app/views/main-window/testing/js_text.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

namespace fs = std::filesystem;
using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;
using app::account::testing::guiApp;
using app::account::testing::spinUntil;
using app::views::testing::jsText;

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-trashed-drive: %s\n", why.c_str());
  return 1;
}

// A page's state as MainWindowValues.trash takes it.
std::string jsTrash(const MWTrash& t) {
  std::string js = "{\n    rows: [\n";
  for (const Retained& r : t.rows) {
    js += "        { fileID: \"" + std::to_string(r.fileID) + "\", size: " + std::to_string(r.size) +
          ", deletedAt: " + std::to_string(r.deletedAt) + ", expires: " + std::to_string(r.expires) +
          ", flags: " + std::to_string(r.flags) + ", actor: " + jsText(r.actor) + ", path: " + jsText(r.path) + " },\n";
  }
  js += "    ],\n    note: " + jsText(t.note) + ", window: " + std::to_string(t.window) + ", summary: " + jsText(t.summary) +
        ",\n    restoring: [";
  for (uint64_t id : t.restoring) js += "\"" + std::to_string(id) + "\", ";
  js += "], landed: " + jsText(t.landed) + ", refused: [";
  for (const std::string& s : t.refused) js += jsText(s) + ", ";
  return js + "], more: " + (t.more ? "true" : "false") + "\n}";
}

struct Drive {
  smb::adapter::testing::ServedDaemon served{PELKOS_DAEMON_PATH};
  std::shared_ptr<DaemonClient> client;
  int staged = 0;

  uint64_t folder(uint64_t parent, const std::string& name) {
    return models::testing::makeFolderThroughDaemon(*client, parent, name).value_or(0);
  }
  uint64_t save(uint64_t parent, const std::string& name, size_t bytes) {
    const std::string path = served.stage_dir() + "/staged-" + std::to_string(++staged);
    return models::testing::saveIntoThroughDaemon(*client, parent, name, path, std::string(bytes, 'x')).value_or(0);
  }
  // Deletes the item (a folder with what it holds), naming who did unless `by` is empty.
  bool remove(uint64_t id, const std::string& by) {
    Bytes body;
    wire::put_u64(body, id);
    wire::put_u8(body, 1);
    if (!by.empty()) {
      wire::put_u8(body, 0);
      wire::put_u64(body, 0);
      wire::put_u64(body, 0);
      wire::put_text(body, by);
    }
    return id != 0 && client->request(DaemonOp::del, body).ok();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pelk-trashed-drive OUT");
  const std::string out = argv[1];
  guiApp();
  std::error_code made;
  fs::create_directories(out, made);
  if (made) return fail("cannot make " + out + ": " + made.message());

  Drive drive;
  auto started = drive.served.start();
  if (!started.ok()) return fail(started.error());
  drive.client = std::make_shared<DaemonClient>(drive.served.drive_socket(), 30);

  const uint64_t film = drive.folder(0, "Film");
  const uint64_t sound = drive.folder(0, "Sound");
  const uint64_t selects = drive.folder(film, "Old selects");
  if (film == 0 || sound == 0 || selects == 0) return fail("cannot make the folders: " + drive.served.log());
  const uint64_t take = drive.save(film, "A014_C003_0412.mov", 1'840'000);
  const uint64_t tone = drive.save(sound, "Room tone.wav", 2'400'000);
  const uint64_t sheet = drive.save(0, "Call sheet.pdf", 182'000);
  const uint64_t kept = drive.save(selects, "A009_C001.mov", 640'000);
  if (take == 0 || tone == 0 || sheet == 0 || kept == 0) return fail("cannot fill the drive: " + drive.served.log());
  if (!drive.remove(selects, "Ana Ortiz") || !drive.remove(tone, "Ana Ortiz") || !drive.remove(sheet, "") ||
      !drive.remove(take, "Ben on Edit Bay")) {
    return fail("cannot delete: " + drive.served.log());
  }

  // The window's trash models, on a client of the drive's socket.
  DriveTrashPieces pieces = DriveTrashPieces::live();
  pieces.stamp = [] { return std::string("studio-laptop, 2026-03-03 16.05.00"); };
  DriveTrashes trashes(std::move(pieces));
  models::TrashModel* model = trashes.model(drive.served.drive_id(), drive.served.drive_socket());
  DriveTrashLive live(model);
  if (!spinUntil([&] { return live.trash().value().rows.size() == 4; })) {
    return fail("the trash did not list the four: " + model->note() + drive.served.log());
  }
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  const MWTrash listed = live.trash().value();

  // A restore of the call sheet, as the page shows it while it runs, and the page once it landed.
  const Retained* pick = nullptr;
  for (const Retained& r : listed.rows) {
    if (r.path == "/Call sheet.pdf") pick = &r;
  }
  if (!pick) return fail("the call sheet is not listed");
  live.restore(TrashRowValue(*pick, false));
  const MWTrash restoring = live.trash().value();
  if (!restoring.restoring.contains(pick->fileID)) return fail("the restore did not start");
  if (!spinUntil([&] { return live.trash().value().rows.size() == 3 && !live.trash().value().landed.empty(); })) {
    return fail("the restore did not land: " + model->landed());
  }
  const MWTrash landed = live.trash().value();

  // Every row back: the empty page.
  for (const Retained& r : landed.rows) {
    const uint64_t id = r.fileID;
    live.restore(TrashRowValue(r, false));
    if (!spinUntil([&] { return !live.trash().value().restoring.contains(id); })) return fail("a restore did not end");
  }
  if (!spinUntil([&] { return live.trash().value().rows.empty(); })) return fail("the trash did not empty");
  const MWTrash empty = live.trash().value();

  std::string js = ".pragma library\n// Made by pelk-trashed-drive: a drive's trash page as DriveTrashLive published it "
                   "from a drive the built daemon served.\nvar drive = { id: " + jsText(drive.served.drive_id()) +
                   ", name: \"Studio\", mounted: true, image: \"qrc:/DriveColors/cobalt.png\" }\n";
  js += "var now = new Date(" + std::to_string(now) + ")\n";
  js += "var listed = " + jsTrash(listed) + "\n";
  js += "var restoring = " + jsTrash(restoring) + "\n";
  js += "var landed = " + jsTrash(landed) + "\n";
  js += "var empty = " + jsTrash(empty) + "\n";
  std::ofstream(out + "/trashed.js") << js;
  return 0;
}

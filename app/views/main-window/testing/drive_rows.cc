// pelk-drive-rows OUT: the rail's pictures drawn from drives a real daemon serves. It runs the
// built pelkos-daemon over two drives of a temporary home (labelled Studio and Footage), reads
// the drives back from the daemon's drive list (operation 8) on the fleet socket, saves three
// files into Studio and deletes them so its trash holds them, and reads the trash back (operation
// 26). What the daemon does not know is the desktop's: Studio is one's own and not mounted (its
// picture is the ghost art), Footage is shared by the Atlas workspace until a fixed day and
// mounted. It writes OUT/drive_rows.js: the drives as RailValues takes them, in the daemon's
// order, and Studio's trash count, which the views beside it read.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/models/testing/served_save.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/file_records.h"
#include "app/models/mw_drive.h"
#include "app/views/main-window/testing/js_text.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/bare_key.h"

namespace {

namespace fs = std::filesystem;
using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;
using app::views::testing::jsText;

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-drive-rows: %s\n", why.c_str());
  return 1;
}

// Noon UTC of a fixed day, so the summary reads the same day wherever it is drawn.
int64_t noonUTC(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  return int64_t(timegm(&t)) * 1000;
}

std::string driveJs(const MWDrive& d) {
  std::string js = "    { id: " + jsText(d.id) + ", name: " + jsText(d.name) + ", image: " + jsText(d.image.value_or("")) +
                   ", colour: " + jsText(d.colour) + ", mounted: " + (d.mounted ? "true" : "false") +
                   ", line: " + jsText(d.line) + ", working: " + (d.working ? "true" : "false");
  if (d.sharedBy) js += ", sharedBy: " + jsText(*d.sharedBy);
  if (d.guestEnds) js += ", guestEnds: " + std::to_string(*d.guestEnds);
  if (d.mountFailure) js += ", mountFailure: " + jsText(*d.mountFailure);
  return js + " },\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pelk-drive-rows OUT");
  const std::string out = argv[1];
  app::account::testing::guiApp();
  std::error_code made;
  fs::create_directories(out, made);
  if (made) return fail("cannot make " + out + ": " + made.message());

  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH);
  // The served home's drive (Studio) and a second drive beside it in the same drives folder.
  const std::string footageRoot = fs::path(served.drive_root()).parent_path() / "footage";
  fs::create_directories(footageRoot, made);
  if (made || !pelk::testing::bare_drive_key(footageRoot, 'f')) return fail("cannot make the second drive");
  if (!platform::replace_file(served.drive_root() + "/label", "Studio").ok() ||
      !platform::replace_file(footageRoot + "/label", "Footage").ok()) {
    return fail("cannot label the drives");
  }
  auto started = served.start();
  if (!started.ok()) return fail(started.error());

  DaemonClient fleet(served.fleet_socket(), 30);
  auto listed = fleet.request(DaemonOp::drives, {});
  if (!listed.ok()) return fail("the drive list was refused: " + listed.error().description());
  auto drives = decodeDriveList(*listed);
  if (!drives || drives->size() != 2) return fail("the daemon did not list two drives: " + served.log());

  // Three files of Studio's, deleted: its trash holds them.
  DaemonClient studio(served.drive_socket(), 30);
  for (int i = 1; i <= 3; ++i) {
    std::string why;
    const uint64_t id = models::testing::saveThroughDaemon(
        studio, served.stage_dir() + "/staged-" + std::to_string(i), "Take " + std::to_string(i) + ".mov", "take", why);
    if (id == 0) return fail("the daemon took no file: " + why);
    Bytes body;
    wire::put_u64(body, id);
    if (!studio.request(DaemonOp::del, body).ok()) return fail("the daemon deleted no file");
  }
  Bytes ask;
  wire::put_u64(ask, 100);
  wire::put_text(ask, "/");
  auto trash = studio.request(DaemonOp::trashList, ask);
  if (!trash.ok()) return fail("the trash list was refused: " + trash.error().description());
  auto trashed = decodeTrashList(*trash);
  if (!trashed) return fail("the trash list did not decode");

  std::string js = ".pragma library\n// Made by pelk-drive-rows: the drives a built daemon served, as RailValues takes them.\n"
                   "var drives = [\n";
  std::string studioID;
  for (const DriveInfo& info : *drives) {
    MWDrive d;
    d.id = info.id;
    d.name = info.name;
    if (info.id == served.drive_id()) {
      studioID = info.id;
      d.colour = "cobalt";
      d.mounted = false;
      d.line = "Not mounted";
    } else {
      d.colour = "ember";
      d.mounted = true;
      d.line = "Mounted";
      d.sharedBy = "Atlas";
      d.guestEnds = noonUTC(2027, 3, 3);
    }
    d.image = "qrc:/DriveColors/" + d.colour + ".png";
    js += driveJs(d);
  }
  if (studioID.empty()) return fail("the drive list did not name the served drive");
  js += "]\nvar studio = " + jsText(studioID) + "\nvar trashCount = " + std::to_string(trashed->items.size()) + "\n";
  std::ofstream(out + "/drive_rows.js") << js;
  std::printf("%zu drives, %zu in Studio's trash, from %s\n", drives->size(), trashed->items.size(),
              served.fleet_socket().c_str());
  return 0;
}

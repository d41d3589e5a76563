// pelk-versions-drive OUT: the versions the sheet's pictures are drawn from, read from a real
// drive. It runs the built pelkos-daemon over a drive of a temporary home, saves /Film/clip.mov
// three times and /Film/reel.mov nine times the way applications save (new content renamed over
// the file), and writes OUT/versions.js: the moment it read them and the daemon's version-list
// replies for both files, in hex, as ScriptedVersions takes them; then it restores clip.mov's first
// take and writes that reply and the list after it.
#include <QByteArray>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/models/testing/served_save.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

using namespace pelk;
using namespace pelk::app;

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-versions-drive: %s\n", why.c_str());
  return 1;
}

struct Drive {
  smb::adapter::testing::ServedDaemon& served;
  DaemonClient client;
  int staged = 0;

  uint64_t folder(const std::string& name, std::string& why) {
    auto made = models::testing::makeFolderThroughDaemon(client, 0, name);
    if (!made.ok()) why = "making " + name + ": " + made.error();
    return made.value_or(0);
  }
  bool save(uint64_t parent, const std::string& name, const std::string& content, std::string& why) {
    const std::string path = served.stage_dir() + "/staged-" + std::to_string(++staged);
    why = models::testing::saveOverThroughDaemon(client, parent, name, name + ".saving-" + std::to_string(staged), path,
                                                 content);
    return why.empty();
  }
  std::string listHex(const std::string& path, std::string& why) {
    auto r = client.request(DaemonOp::versions, versionsRequest(path, 5000));
    if (!r.ok()) {
      why = "listing " + path + ": " + r.error().description();
      return {};
    }
    if (!decodeVersions(*r)) {
      why = "the list of " + path + " did not decode";
      return {};
    }
    return QByteArray(reinterpret_cast<const char*>(r->data()), static_cast<qsizetype>(r->size())).toHex().toStdString();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pelk-versions-drive OUT");
  const std::string out = argv[1];
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made) return fail("cannot make " + out + ": " + made.message());
  smb::adapter::testing::ServedDaemon served{PELKOS_DAEMON_PATH};
  if (auto started = served.start(); !started.ok()) return fail(started.error());
  Drive drive{served, DaemonClient(served.drive_socket(), 30)};
  std::string why;
  const uint64_t film = drive.folder("Film", why);
  if (film == 0) return fail(why);
  for (int take = 1; take <= 3; ++take) {
    if (!drive.save(film, "clip.mov", std::string(size_t(1200000) * take, 'c'), why)) return fail(why);
  }
  for (int take = 1; take <= 9; ++take) {
    if (!drive.save(film, "reel.mov", std::string(size_t(800000) + 1000 * take, 'r'), why)) return fail(why);
  }
  const std::string clip = drive.listHex("/Film/clip.mov", why);
  if (clip.empty()) return fail(why);
  const std::string reel = drive.listHex("/Film/reel.mov", why);
  if (reel.empty()) return fail(why);
  // The oldest take of clip.mov made current again: the reply the sheet's restored note is drawn from.
  auto reply = drive.client.request(DaemonOp::versions, versionsRequest("/Film/clip.mov", 5000));
  auto versions = reply.ok() ? decodeVersions(*reply) : std::nullopt;
  if (!versions || versions->versions.size() != 3) return fail("clip.mov does not list three versions");
  auto restored = drive.client.request(DaemonOp::restoreVersion,
                                       idAndLabelRequest(versions->versions.back().id, "Studio computer, 2024-03-03 16.05.00"));
  if (!restored.ok() || !decodeRestored(*restored)) return fail("the restore of clip.mov's first take did not answer");
  const std::string restoredHex =
      QByteArray(reinterpret_cast<const char*>(restored->data()), static_cast<qsizetype>(restored->size())).toHex().toStdString();
  const std::string after = drive.listHex("/Film/clip.mov", why);
  if (after.empty()) return fail(why);
  std::ofstream js(out + "/versions.js");
  js << ".pragma library\n// Written by pelk-versions-drive from the built daemon; do not edit.\n"
     << "var now = " << platform::wall_millis() << "\n"
     << "var clip = \"" << clip << "\"\n"
     << "var reel = \"" << reel << "\"\n"
     << "var clipRestored = \"" << restoredHex << "\"\n"
     << "var clipAfter = \"" << after << "\"\n";
  return js ? 0 : fail("cannot write " + out + "/versions.js");
}

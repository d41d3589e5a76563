// pelk-device-scenario: a drive's On this device tab used as a person would, through the
// application's own program, in namespaces of its own, on a person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-device-scenario --namespace device WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-device-scenario --scenario device WORK
// An ext4 disk labelled Archive is mounted at /mnt/archive in the desktop's namespace, and another
// computer saves Plan.txt on Studio through the SMB server before the program signs in from its
// tray. The Settings of Studio's row opens the drive's place; on its On this device tab the person
// turns on Use a custom location, presses Archive's tile, sees the check and its Ready sentence,
// presses Move to Archive and confirms; once it says Done, Close. The daemon's store status then
// names Archive and Plan.txt reads back through the SMB server as it was saved. On the storage card
// the person gives Studio its own limit, drags the marker and saves: the daemon sets it and the
// program keeps it under the drive's limit key. The program's log has no error line after the
// sign-in. Every check is one line of WORK/report; the exit status is 0 when every check passed.
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/daemon_op.h"
#include "app/spine/daemon/store_wire.h"
#include "app/spine/mounting/eject/drive_activity.h"
#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/app_places.h"
#include "testing/loop_disk.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrsx", "Studio", "studio", 's'};
constexpr const char* kOrg = "org-acme";
// The disk the drive moves to, as the system names it (its label) and where it is mounted.
const QString kArchive = QStringLiteral("Archive");
constexpr const char* kArchiveMount = "/mnt/archive";

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// What another computer saved on Studio before the move: a few hundred kilobytes no two lines of
// which are alike, so a copy that dropped or doubled a block would not read back the same.
std::string planBytes() {
  std::string out;
  for (int line = 0; out.size() < 300'000; ++line) out += "line " + std::to_string(line) + " of the plan\n";
  return out;
}

std::string said(const QString& text) { return text.toStdString(); }

bool anyNamed(const AccessibleTree& tree, const std::function<bool(const QString&)>& matches) {
  return tree.find(kProgramName, matches).has_value();
}

// The switch named `name` clicked with the pointer, as a person turns it: the last shown item of
// that name, since a settings row's title, which bears the same words, comes before its switch.
bool clickSwitch(PersonDesktop& desk, const AccessibleTree& tree, const QString& name) {
  std::optional<AccessibleTree::Node> last;
  for (const AccessibleTree::Node& n : tree.shown(kProgramName))
    if (n.name == name && n.enabled) last = n;
  const auto at = last ? tree.middle(*last) : std::nullopt;
  return at && desk.run({"/usr/bin/xdotool", "mousemove", std::to_string(at->first), std::to_string(at->second), "click",
                         "1"}) == 0;
}

// The drive's store status as the daemon answers it (op 51) to a program of the suite.
std::optional<app::StoreWire::Status> storeStatus() {
  const std::string socket = mounting::driveSocketPath(desktop::AppPlaces::fromEnvironment(), kStudio.id);
  auto reply = app::DaemonClient(socket, 30).request(app::DaemonOp::storeStatus, app::StoreWire::storeStatusRequest(kStudio.id));
  return reply.ok() ? app::StoreWire::Status::decode(*reply) : std::nullopt;
}

// Studio's files moved to Archive from the On this device tab, then read back through the share.
void theMove(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray, const std::string& plan) {
  const QString studio = QString::fromStdString(kStudio.name);
  desk.need(tray.show(), "the tray window shows");
  desk.needShown(tree, tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
                 "the tray's Drives tab is pressed");
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(studio + ", "); });
  desk.needShown(tree, row && desk.pointAt(tree, *row), "the pointer moves over Studio's row");
  desk.needShown(tree, tray.pressNamed(studio + " settings"), "the row's Studio settings is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("On this device")); }),
                 "the drive's place opens and its On this device tab is pressed");
  // The disk choice opens under the switch; the tile is there once the disks were looked at.
  const auto choosing = [&] { return PersonDesktop::shows(tree, QStringLiteral("Look for disks again")); };
  desk.needShown(tree, spinFor([&] {
                   if (choosing()) return true;
                   (void)clickSwitch(desk, tree, QStringLiteral("Use a custom location"));
                   return spinFor(choosing, 5);
                 }),
                 "Use a custom location is turned on and the disk choice opens");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, kArchive); }), "the disk choice shows Archive's tile");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, kArchive); }), "Archive's tile is pressed");

  // The check may end between two looks, so its line is told, not required.
  bool checking = false;
  const QString ready = QStringLiteral(" moves to Archive. Studio keeps working while it moves.");
  const bool readied = spinFor([&] {
    checking = checking || PersonDesktop::shows(tree, QStringLiteral("Checking Archive. Nothing moves until you say so."));
    return anyNamed(tree, [&](const QString& n) { return n.startsWith(QStringLiteral("Ready. ")) && n.endsWith(ready); });
  });
  g_report << "   the check's line " << (checking ? "showed" : "passed between two looks") << "\n";
  desk.needShown(tree, readied, "the move card says Ready. … moves to Archive. Studio keeps working while it moves.");
  desk.pictureWhenStill(tree, QStringLiteral("Move to Archive"), "device-move-ready");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Move to Archive")); }),
                 "Move to Archive is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Move Studio to Archive?")); }),
                 "the program asks Move Studio to Archive?");
  desk.pictureWhenStill(tree, QStringLiteral("Move Studio to Archive?"), "device-move-confirm");
  desk.needShown(tree, spinFor([&] {
                   return PersonDesktop::pressAfter(tree, QStringLiteral("Move Studio to Archive?"),
                                                    QStringLiteral("Move to Archive"));
                 }),
                 "the question's Move to Archive is pressed");
  bool moving = false;
  const QString done = QStringLiteral("Done. Studio now keeps its files on Archive.");
  const bool finished = spinFor([&] {
    if (!moving && anyNamed(tree, [](const QString& n) { return n.startsWith(QStringLiteral("Moving to Archive. ")); })) {
      moving = true;
      desk.picture(g_places.work + "/pictures", "device-move-moving");
    }
    return PersonDesktop::shows(tree, done);
  });
  g_report << "   the moving line " << (moving ? "showed" : "passed between two looks") << "\n";
  desk.needShown(tree, finished, "the move card says " + said(done));
  desk.pictureWhenStill(tree, done, "device-move-done");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Close")); }),
                 "the move card's Close is pressed");
  desk.needShown(tree, spinFor([&] { return !PersonDesktop::shows(tree, done); }), "the move card goes");

  // The card and the disk choice name the disk by its label, as its tile did, and list it once.
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("This drive\u2019s folder on Archive")); }),
                 "the storage card says This drive\u2019s folder on Archive");
  desk.check(PersonDesktop::shows(tree, kArchive) && !PersonDesktop::shows(tree, QStringLiteral("archive")),
             "the disk choice lists Archive once, by its label");
  desk.pictureWhenStill(tree, QStringLiteral("This drive\u2019s folder on Archive"), "device-move-closed");

  // The daemon names a storage disk by its mount point, not its label.
  const auto status = storeStatus();
  desk.check(status && status->away.place == app::StoreWire::Place::attached && status->away.disk == "archive" &&
                 !status->moving,
             "the daemon's store status names the disk at /mnt/archive, attached, with no move under way: " +
                 (status ? "place " + std::to_string(int(status->away.place)) + " disk '" + status->away.disk +
                               "' moving " + std::to_string(status->moving) + " from '" + status->fromPath + "' to '" +
                               status->toPath + "'"
                         : std::string("no answer")));
  std::error_code failed;
  size_t held = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kArchiveMount, failed))
    held += entry.path().filename() == "lost+found" ? 0 : 1;
  desk.check(held > 0, "the drive's files are on the disk at /mnt/archive");
  const auto back = desk.readFromDrive(kStudio.id, "Plan.txt");
  desk.check(back == plan, "Plan.txt read through the SMB server is the bytes saved before the move (" +
                               (back ? std::to_string(back->size()) : std::string("none")) + " of " +
                               std::to_string(plan.size()) + ")");
}

// The drive's own limit on its storage card: turned on, the marker dragged, saved.
void theOwnLimit(PersonDesktop& desk, AccessibleTree& tree) {
  const QString own = QStringLiteral("Give this drive its own limit");
  desk.needShown(tree, spinFor([&] {
                   if (PersonDesktop::shows(tree, QStringLiteral("Save"))) return true;
                   (void)clickSwitch(desk, tree, own);
                   return spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Save")); }, 5);
                 }),
                 "Give this drive its own limit is turned on and the save row shows");
  const auto bar = [&] { return tree.named(kProgramName, QStringLiteral("This drive on its disk")); };
  QString was;
  AccessibleTree::Box box{};
  desk.needShown(tree, spinFor([&] {
                   const auto node = bar();
                   const auto extents = node ? tree.extents(*node) : std::nullopt;
                   if (!extents || extents->width <= 40) return false;
                   was = tree.description(*node);
                   box = *extents;
                   return true;
                 }),
                 "the storage bar shows");
  // The marker taken from the bar's end and let go a third of the way along it.
  const int y = box.y + box.height / 2;
  const int to = box.x + box.width / 3;
  desk.need(desk.run({"/usr/bin/xdotool", "mousemove", std::to_string(box.x + box.width - 2), std::to_string(y),
                      "mousedown", "1", "mousemove", std::to_string((box.x + box.width + to) / 2), std::to_string(y),
                      "mousemove", std::to_string(to), std::to_string(y), "mouseup", "1"}) == 0,
            "the marker is dragged a third of the way along the bar");
  QString now;
  const bool moved = spinFor([&] {
    const auto after = bar();
    now = after ? tree.description(*after) : QString();
    return !now.isEmpty() && now != was;
  });
  desk.check(moved, "the bar's figures follow the drag: " + said(was) + " → " + said(now));
  desk.pictureWhenStill(tree, QStringLiteral("Save"), "device-limit-dragged");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Save")); }), "Save is pressed");
  // Only a limit the daemon set is worded "Saved. … keeps up to" or "Saved at …, the most".
  QString outcome;
  const bool saved = spinFor([&] {
    const auto line = tree.find(kProgramName, [](const QString& n) {
      return n.startsWith(QStringLiteral("Saved. Studio keeps up to ")) || n.startsWith(QStringLiteral("Saved at "));
    });
    if (line) outcome = line->name;
    return line.has_value();
  });
  desk.needShown(tree, saved, "the card says the daemon set the limit: " + said(outcome));
  desk.pictureWhenStill(tree, outcome, "device-limit-saved");
  // The daemon says so in its log when it sets a drive's own limit, and only then.
  const std::string limited = "drive " + kStudio.id + ": its cache is limited to ";
  desk.check(spinFor([&] { return desk.daemonLog().find(limited) != std::string::npos; }),
             "the daemon set the drive's own limit: " + limited + "…");
  const std::string key = "\"driveLimit." + kStudio.id + "\":";
  std::string kept;
  const bool stored = spinFor([&] {
    const std::string text = spine::testing::defaultsText(g_places);
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    kept = text.substr(at, text.find_first_of(",}\n", at) - at);
    return true;
  });
  // The figure kept is the one the card says: "keeps up to 20 GB" keeps 20.
  const std::string figure = kept.substr(kept.find(':') + 1);
  const std::string trimmed = figure.substr(figure.find_first_not_of(' '));
  desk.check(stored && !trimmed.empty() && outcome.contains(QString::fromStdString(trimmed + " GB")),
             "the program keeps the limit under driveLimit.<id> as the card says it: " + kept);
}

void theDevice(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.gateway().add_member(kOrg, "id_ana", "owner");
  desk.gateway().add_drive(kOrg, kStudio.id, kStudio.name);
  const std::string plan = planBytes();
  desk.need(desk.putOnDrive(kStudio.id, "Plan.txt", plan, "another computer saves Plan.txt on Studio"),
            "Plan.txt is saved on Studio");
  desk.signIn(tray);
  const size_t from = desk.programLog().size();
  try {
    theMove(desk, tree, tray, plan);
    theOwnLimit(desk, tree);
  } catch (const spine::testing::Stopped&) {
  }
  if (g_steps.failed()) desk.first().noteLogs("");
  const auto errors = spine::testing::programErrorLines(desk.programLog().substr(from));
  desk.check(errors.empty(), "the program's log has no error line after the sign-in");
  for (const std::string& line : errors) g_report << "   " << line << "\n";
}

// The desktop's own /mnt for the disk: a tmpfs over it in the scenario's mount namespace, so the
// image and its folder stay off the machine's disk, gone with the namespace.
struct OwnMnt {
  bool ok = ::mount("tmpfs", "/mnt", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
  ~OwnMnt() {
    if (ok) ::umount2("/mnt", MNT_DETACH);
  }
};

void onTheDesktop() {
  OwnMnt mnt;
  if (!g_steps.check(mnt.ok, "a tmpfs lies over /mnt")) return;
  std::optional<pelk::testing::MountedDisk> archive;
  try {
    // Sparse, of which the image holds only what is written: big enough that above the daemon's
    // safety margin (20 GiB and 2 % of the disk) it can still give the drive a cache limit.
    archive.emplace(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, "/mnt", "archive",
                                                     uint64_t{64} << 30, false, said(kArchive)));
  } catch (const std::exception& e) {
    g_steps.check(false, std::string("an ext4 disk labelled Archive is mounted at /mnt/archive: ") + e.what());
    return;
  }
  g_steps.check(archive->path() == kArchiveMount, "an ext4 disk labelled Archive is mounted at /mnt/archive");
  spine::testing::onPersonDesktop(g_steps, g_places, theDevice, {}, spine::testing::CopysDaemon::trusting);
  // The supervisor and its agents ended with the desktop, so nothing holds the disk now.
  archive->unmount();
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-device-scenario", "device", {kStudio}, {}, onTheDesktop};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}

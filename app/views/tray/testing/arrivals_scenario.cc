// pelk-arrivals-scenario: what arrives at a running program from outside it, used as a person
// would, the whole way, in namespaces of its own, on one person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-arrivals-scenario --namespace arrivals WORK   (as root, in fresh namespaces)
// lays a home with the drive Work and runs itself on that desktop:
//   pelk-arrivals-scenario --scenario arrivals WORK
// The copy's daemon is one that reads a trust file, which lists the copy's programs as an install
// lists them, so the daemon takes from the program what it takes only from the application.
// Three flows, one after the other on the same computer, each of its lines headed with its name:
//   founding: Cai, whose account has no organisation, signs in from the tray; the sign-in panel
//     asks who it is for, they pick a studio or business, type its name and set it up; the
//     program ends signed in to the new organisation, its tray saying they are its Owner.
//   team drive: the organisation gets a drive at the gateway, sealed to this computer; with no
//     restart by hand the program adopts it, restarts its daemon to serve it, lists it in the
//     tray's Drives tab, and its Mount mounts it: a file written there reads back.
//   versions link: a file saved twice on Work, mounted from the tray; a pelkdrive:// versions link
//     for it handed to a second start of the program, as the desktop hands a link it opens,
//     brings the main window forward with that file's versions sheet.
// Every check is one line of WORK/report; the exit status is 0 when every check passed. Everything
// started is ended and the drives unmounted at the end.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/testing/person_desktop.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tools/gateway-standin/base64_text.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

const spine::testing::LaidDrive kWork{"01hzx3q9k7abcdefghjkmnpqrs", "Work", "work", 'w'};
// The drive the organisation makes at the gateway while the program runs.
constexpr const char* kReelsID = "01hzx3q9n9cdefghjkmnpqrstv";
constexpr const char* kReelsName = "Reels";
// The person with no organisation, and the one they found.
constexpr const char* kCai = "id_cai";
const QString kStudio = QStringLiteral("Quinn Studio");

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// Each person's drives are mounted under their own runtime folder.
std::string mountPoint(const std::string& driveID) { return spine::testing::driveMountPoint(g_places, driveID); }

bool mounted(const std::string& driveID) { return spine::testing::driveMounted(g_places, driveID); }

// The lines of one flow, each headed with its name.
struct Flow {
  PersonDesktop& desk;
  std::string name;

  bool check(bool ok, const std::string& what) { return desk.check(ok, name + ": " + what); }
  void need(bool ok, const std::string& what) { desk.need(ok, name + ": " + what); }
  // A step the rest stands on, with what the program showed when it failed.
  void needShown(const AccessibleTree& tree, bool ok, const std::string& what) {
    if (check(ok, what)) return;
    std::string names;
    for (const AccessibleTree::Node& n : tree.shown(kProgramName))
      if (!n.name.isEmpty()) names += (names.empty() ? "" : " | ") + n.name.toStdString();
    g_report << "   the program showed: " << names << "\n";
    throw spine::testing::Stopped{};
  }
};

// The shown item whose name `matches`, looked for with the tray shown, as a person opens it to look.
std::optional<AccessibleTree::Node> inTray(ProgramTray& tray, const std::function<bool(const QString&)>& matches) {
  if (!tray.open()) tray.show();
  return tray.tree.find(kProgramName, [&](const QString& n) { return matches(n); });
}

// Presses the item named `name` once it shows enabled.
bool pressWhenShown(const AccessibleTree& tree, const QString& name) {
  return spinFor([&] {
    const auto node = tree.named(kProgramName, name);
    return node && node->enabled && tree.press(*node);
  });
}

bool drivesTab(const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }

// Mount in the drive's row of the Drives tab until the drive is mounted: a press before the SMB
// server serves the share says "Not ready to mount yet. Try Mount again in a moment."; the person
// does, while the row still offers Mount.
void mountFromTray(Flow& flow, ProgramTray& tray, const std::string& driveID, const QString& name) {
  flow.need(tray.pressNamed("Mount " + name), "its Mount is pressed");
  flow.need(spinFor([&] {
              if (mounted(driveID)) return true;
              if (spinFor([&] { return mounted(driveID); }, 10)) return true;
              if (const auto mount = inTray(tray, [&](const QString& n) { return n == "Mount " + name; });
                  mount && mount->enabled)
                (void)tray.tree.press(*mount);
              return false;
            }),
            "the drive is mounted at " + mountPoint(driveID));
}

// Cai signs in; having no organisation, they found one from the sign-in panel and are its owner.
// Answers the computer's device id.
std::string founding(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray) {
  Flow flow{desk, "founding"};
  desk.gateway().add_person({kCai, "cai@example.test", std::string("Cai Quinn"), {}, true, {}, {}});
  desk.signInAtBrowser(desk.first(), tray, kCai);
  // The sign-in callback brings the main window forward with the account's sign-in panel, where the
  // registration is asked.
  const QString business = QStringLiteral("A studio or business");
  flow.needShown(tree, tray.waitForNamed(business, true).has_value(),
                 "with no organisation, the sign-in panel asks who this is for");
  flow.needShown(tree, pressWhenShown(tree, business), "A studio or business is picked");
  flow.needShown(tree, pressWhenShown(tree, QStringLiteral("Continue")), "Continue is pressed once a kind is picked");
  // The naming screen's primary button says what it sets up, nothing while the name is empty.
  flow.needShown(tree,
                 tray.waitForNamed(QStringLiteral("Set up")).has_value() && tray.waitForNamed(QStringLiteral("Back")),
                 "the panel moves on to naming the business");
  // The name field takes the keyboard as its screen appears; the person types into it.
  auto setUp = [&] {
    return tree.find(kProgramName, [&](const QString& n) { return n.startsWith("Set up") && n.contains(kStudio); });
  };
  flow.needShown(tree,
                 desk.run({"/usr/bin/xdotool", "type", "--delay", "40", kStudio.toStdString()}) == 0 &&
                     spinFor([&] { return setUp().has_value(); }, 20),
                 "the name is typed, and the primary button says it sets up " + kStudio.toStdString());
  flow.needShown(tree, spinFor([&] {
                   const auto key = setUp();
                   return key && key->enabled && tree.press(*key);
                 }),
                 "its Set up is pressed");

  // The gateway founds it with this computer approved in it, and the program signs in to it.
  std::string device;
  for (const standin::AppDevice& d : desk.gateway().app_devices())
    if (d.identity_id == kCai) device = d.id;
  flow.need(!device.empty(), "the computer enrolled at the gateway as Cai's");
  flow.needShown(tree, spinFor([&] { return !desk.gateway().app_sessions(device).empty(); }),
                 "the computer opens a device session in the new organisation");
  const std::string org = desk.gateway().app_sessions(device).front().org;
  flow.check(org != "org-acme" && !org.empty(), "the session's organisation is a new one: " + org);
  flow.needShown(tree, spinFor([&] { return !tree.named(kProgramName, QStringLiteral("Sign in")); }),
                 "signed in, the sign-in panel is gone");
  // The window's first run goes on to the storage and all-set cards, which the person passes.
  desk.passFirstRun(tray);
  flow.check(spinFor([&] {
                   return tree.named(kProgramName, "Workspace: " + kStudio + ", Owner") &&
                          inTray(tray, [&](const QString& n) { return n == "Account: Cai Quinn, Owner"; });
                 }),
                 "the window names the workspace " + kStudio.toStdString() + " with the role Owner, and so does the "
                 "tray's account");
  return device;
}

// The organisation makes a drive at the gateway, sealed to this computer's key; the program
// adopts it, restarts its daemon to serve it, lists it and mounts it.
void teamDrive(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray, const std::string& device) {
  Flow flow{desk, "team drive"};
  const std::string org = desk.gateway().app_sessions(device).front().org;
  const auto computer = desk.gateway().app_device(device);
  const auto key = computer ? standin::base64_decode(computer->public_key) : std::nullopt;
  flow.need(key && key->size() == 32, "the gateway holds the computer's sealing key");
  envelope::Key sealingPublic{};
  std::copy(key->begin(), key->end(), sealingPublic.begin());
  envelope::Key driveKey{};
  platform::random_bytes(driveKey.data(), driveKey.size());
  envelope::Envelope sealed(kReelsID);
  const std::string recipient = envelope::device_recipient(sealingPublic);
  flow.need(sealed.add_x25519(recipient, sealingPublic, driveKey).ok(), "a drive key is sealed to the computer");
  // The stanza as the gateway hands it out: the envelope's lines after its header.
  const std::string text = sealed.render();
  desk.gateway().add_drive(org, kReelsID, kReelsName);
  desk.gateway().add_stanza(kReelsID, recipient, text.substr(text.find('\n') + 1));

  const QString reels = QString::fromUtf8(kReelsName);
  flow.need(tray.press(drivesTab), "the Drives tab is pressed");
  // The program looks for the organisation's new drives every third pass of its account, a pass
  // every 20 s; then the daemon starts again and serves it.
  const auto listed = [&] { return inTray(tray, [&](const QString& n) { return n.startsWith(reels + ", "); }); };
  flow.needShown(tree, spinFor([&] { return listed().has_value(); }, 3 * spine::testing::kWaitS),
                 "the Drives tab lists Reels without a restart by hand");
  const std::string log = desk.programLog();
  flow.check(log.find("received 1 drive(s) from the team; restarting the drives to serve them") != std::string::npos,
             "the program says it received the drive and restarts the drives to serve it");
  mountFromTray(flow, tray, kReelsID, reels);
  // The daemon's first credential of the drive has it build its empty index from the drive's
  // heads, serving nothing until that is done; a write that comes too early fails, and the person
  // writes again.
  const std::string file = mountPoint(kReelsID) + "/first reel.txt";
  const std::string bytes = "the first reel\n";
  flow.need(spinFor([&] { return platform::replace_file(file, bytes, 0644).ok(); }), "a file is written on Reels");
  flow.need(spinFor([&] { return platform::read_file(file).value_or("") == bytes; }), "the file on Reels reads back");
}

// A file on Work saved twice; its versions link handed to the program as the desktop hands it.
void versionsLink(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray) {
  Flow flow{desk, "versions link"};
  const QString work = QString::fromUtf8(kWork.name);
  flow.need(tray.press(drivesTab), "the Drives tab is pressed");
  flow.needShown(tree, tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
                 "the Drives tab lists Work");
  mountFromTray(flow, tray, kWork.id, work);
  const std::string file = mountPoint(kWork.id) + "/notes.txt";
  flow.need(spinFor([&] { return platform::replace_file(file, "the first notes\n", 0644).ok(); }),
            "notes.txt is saved on Work");
  flow.need(spinFor([&] { return platform::replace_file(file, "the notes, revised\n", 0644).ok(); }) &&
                platform::read_file(file).value_or("") == "the notes, revised\n",
            "notes.txt is saved again");

  // The link names the drive by the file name of its daemon socket and the file by its path in it.
  const std::string link = "pelkdrive://versions?token=6f1c2d3e-4a5b-4c6d-8e7f-901234567890&drive=drive-" +
                           std::string(kWork.id).substr(std::string(kWork.id).size() - 8) + ".sock&path=/notes.txt";
  flow.need(desk.handLink(desk.first(), link,
                          "versions link: the link's start hands it to the running program and ends with 0"),
            "the versions link is handed over");
  // The sheet's current card says when the version there now was written, its size and Current.
  flow.needShown(tree, spinFor([&] {
                   return tree.named(kProgramName, QStringLiteral("notes.txt")) &&
                          tree.find(kProgramName, [](const QString& n) { return n.endsWith(", 19 bytes, Current"); });
                 }),
                 "the main window shows the versions sheet of notes.txt, its current version of 19 bytes");
  flow.check(spinFor([&] {
               const auto first = [](const QString& n) { return n.contains(", 16 bytes") && !n.endsWith("Current"); };
               return tree.find(kProgramName, first).has_value();
             }),
             "the sheet lists its first save, of 16 bytes");
}

void theArrivals() {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  const bool trusted = desk.first().trustItsPrograms();
  if (!desk.check(trusted, "the trust file lists the installed copy's daemon, SMB server and program")) return;
  if (!desk.startProgram()) return;
  try {
    AccessibleTree tree(desk.session());
    desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
    ProgramTray tray = desk.tray(tree);
    const std::string device = founding(desk, tree, tray);
    try {
      teamDrive(desk, tree, tray, device);
    } catch (const spine::testing::Stopped&) {
    }
    versionsLink(desk, tree, tray);
  } catch (const spine::testing::Stopped&) {
  }
  desk.quitProgram();
  for (const std::string& id : {std::string(kReelsID), kWork.id})
    if (mounted(id))
      desk.check(desktop::Mounter::forThisMachine().unmount(mountPoint(id)).status == 0,
                 "the drive unmounts at " + mountPoint(id));
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-arrivals-scenario", "arrivals", {kWork}, {}, theArrivals};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}

// pelk-computers-scenario: computers of one organisation used through their trays and windows,
// the whole way, in namespaces of their own, each with its own home, session bus, keyring, program,
// daemon and SMB server, and one gateway stand-in and object store between them, as computers on a
// network.
//   pelk-computers-scenario --namespace computers WORK   (as root, in fresh namespaces)
// lays the homes with the drive Work (the same drive key in each, as computers that all hold it)
// and runs itself under dbus-run-session, the first computer's session:
//   pelk-computers-scenario --scenario computers WORK
// Ana, an admin of Acme, signs in on computer A through its tray, mounts Work and saves a file
// through the mount. She signs in on computer B, whose waiting screen shows its approval code; on
// A she opens the window's Account place, types that code under the waiting B and presses Add
// device, and B signs in on its next look at its standing and lists its drives. B mounts Work and
// reads A's file byte-identical (its daemon built its index from the drive's heads, which A
// published); B edits the file and A reads the edit. Then her colleague Bea signs in on a third
// computer C, and Ana declines it from A's window: the window shows the decline's result and C
// says it was declined. Every check is one line of WORK/report; the exit status is 0 when every
// check passed. Everything started is ended and the mounts unmounted at the end.
#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::Computer;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
constexpr const char* kDriveName = "Work";
constexpr const char* kOrg = "org-acme";
constexpr const char* kBea = "id_bea";
const QString kProgramName = spine::testing::kProgramName;

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// Each person's drives are mounted under their own runtime folder.
std::string mountPoint(const Computer& c) { return c.places().runtime() + "/pelk/" + kDriveID; }

// The desktop's FUSE folder of the computer's mounted share, where its mount point leads.
std::optional<std::string> shareOf(const Computer& c) {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(mountPoint(c), shared);
  if (!target || !target->starts_with(c.places().runtime() + "/gvfs/smb-share:")) return std::nullopt;
  return target;
}

bool mountedOn(const Computer& c) { return shareOf(c).has_value(); }

// The unmount in the computer's own session, whose SMB client holds the mount.
bool unmount(PersonDesktop& desk, const Computer& c) {
  const auto share = shareOf(c);
  if (!share) return true;
  std::vector<std::string> argv{"/usr/bin/env"};
  argv.insert(argv.end(), c.env().begin(), c.env().end());
  argv.insert(argv.end(), {"/usr/bin/gio", "mount", "-u", *share});
  return desk.run(argv) == 0;
}

std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// Drives tab, then Mount Work until the drive is mounted: a press before the SMB server serves the
// share says "Not ready to mount yet. Try Mount again in a moment."; the person does.
void mountWork(PersonDesktop& desk, Computer& c, ProgramTray& tray, const std::string& who) {
  const QString work = QString::fromUtf8(kDriveName);
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            "the Drives tab is pressed on " + who);
  desk.need(tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
            "the Drives tab lists the drive Work on " + who);
  desk.need(tray.pressNamed("Mount " + work), "its Mount is pressed on " + who);
  desk.need(spinFor([&] {
              if (mountedOn(c)) return true;
              if (spinFor([&] { return mountedOn(c); }, 10)) return true;
              if (const auto mount = tray.tree.named(kProgramName, "Mount " + work); mount && mount->enabled)
                (void)tray.tree.press(*mount);
              return false;
            }),
            "the drive is mounted on " + who + " at " + mountPoint(c));
}

// Whether the program lists the drive Work (its tray's row or its window's rail says "Work, " and
// its state).
bool listsWork(const AccessibleTree& tree) {
  const QString work = QString::fromUtf8(kDriveName) + ", ";
  return tree.find(kProgramName, [&](const QString& n) { return n.startsWith(work); }).has_value();
}

// The code a waiting computer's screen shows, as the person reads it off: its label says "Code "
// and then each of its six characters; empty while none shows.
std::string shownCode(const AccessibleTree& tree) {
  static const QRegularExpression spoken(QStringLiteral("^Code(?: [0-9A-Z]){6}$"));
  const auto code = tree.find(kProgramName, [](const QString& n) { return spoken.match(n).hasMatch(); });
  return code ? code->name.mid(5).remove(u' ').toStdString() : std::string();
}

// The computer's waiting screen: its title, its code, Check now and Use a different account, and
// the line saying it signs in by itself. Answers the code as it is shown (three, a space, three).
std::string waitingScreen(PersonDesktop& desk, ProgramTray& tray, const std::string& who) {
  std::string code;
  const bool shows = spinFor([&] { return !(code = shownCode(tray.tree)).empty(); });
  desk.needShown(tray.tree, shows, who + "'s waiting screen shows its approval code " + code);
  bool all = true;
  for (const QString& shown :
       {QStringLiteral("Waiting for approval"), QStringLiteral("Check now"), QStringLiteral("Use a different account"),
        QStringLiteral("This device signs in by itself as soon as it's approved.")})
    all = desk.check(tray.tree.named(kProgramName, shown).has_value(),
                     who + "'s waiting screen shows " + shown.toStdString()) &&
          all;
  if (!all) desk.needShown(tray.tree, false, who + "'s waiting screen is whole");
  return code.substr(0, 3) + " " + code.substr(3);
}

// Presses the first enabled item named `name` that takes a press, once one shows: a line can say
// what a button says.
bool pressNamed(const AccessibleTree& tree, const QString& name) {
  return spinFor([&] {
    for (const AccessibleTree::Node& node : tree.shown(kProgramName))
      if (node.enabled && node.name == name && tree.press(node)) return true;
    return false;
  });
}

// The person closes the first computer's window from its title bar and goes on from the tray. A
// closed window is made afresh at the next Open PELK DRIVE, and its Account place then reads the
// devices waiting as it appears, where one left open reads them at the account's next pass.
void closeWindow(PersonDesktop& desk, const AccessibleTree& tree) {
  // The window's own buttons are the desktop's: close alone by default, so the close button is
  // what shows the window is up and what is gone once it closed.
  const QString close = QStringLiteral("Close");
  desk.needShown(tree,
                 spinFor([&] { return tree.named(kProgramName, close).has_value(); }) && pressNamed(tree, close) &&
                     spinFor([&] { return !tree.named(kProgramName, close); }),
                 "A's window is closed from its title bar");
}

// The first computer's window on its Account place, opened from the tray's footer. The window
// comes back on the place it last showed; on another, the person presses the rail's Account, which
// would leave the place were it on it already (the rail's places are switched on and off). On the
// Account place its title row says Account too.
void openAccountPlace(PersonDesktop& desk, ProgramTray& tray) {
  desk.need(tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "A's tray's Open PELK DRIVE is pressed");
  const QString account = QStringLiteral("Account");
  auto accounts = [&] {
    int n = 0;
    for (const AccessibleTree::Node& node : tray.tree.shown(kProgramName)) n += node.name == account;
    return n;
  };
  desk.needShown(tray.tree, spinFor([&] { return accounts() > 0; }), "A's window shows, its rail's Account with it");
  if (accounts() == 1)
    desk.needShown(tray.tree, pressNamed(tray.tree, account) && spinFor([&] { return accounts() == 2; }),
                   "the rail's Account is pressed, and the window shows its Account place");
  desk.needShown(tray.tree, tray.waitForNamed(QStringLiteral("Devices waiting for you")).has_value(),
                 "A's Account place shows the devices waiting for an admin of the organisation");
}

// The name of the computer whose waiting row A's Account place shows, read off the row's code
// field ("Code shown on <name>"); empty until one shows.
QString waitingName(const AccessibleTree& tree) {
  const QString field = QStringLiteral("Code shown on ");
  const auto node = tree.find(kProgramName, [&](const QString& n) { return n.startsWith(field); });
  return node ? node->name.mid(field.size()) : QString();
}

// Whether the device has asked after its standing at most once since the gateway took its
// approval, before it asked for its first challenge: it noticed the approval on its next look, so
// within its 3 s pace, whatever the machine's load.
bool noticedOnNextLook(PersonDesktop& desk, const std::string& device, int& looks) {
  looks = 0;
  bool approved = false;
  for (const standin::Logged& r : desk.gateway().requests()) {
    if (r.target.find(device) == std::string::npos) continue;
    if (r.route == "devices/{id}/approve") {
      approved = true;
    } else if (approved && r.route == "devices/{id}/standing") {
      ++looks;
    } else if (approved && r.route == "devices/{id}/challenge") {
      return looks <= 1;
    }
  }
  return false;
}

// B's approval from A's window: the person reads the code off B's waiting screen, types it under B
// on A's Account place and presses Add device; B then signs in by itself and lists its drives.
void approveFromA(PersonDesktop& desk, ProgramTray& trayA, ProgramTray& trayB, const std::string& deviceB) {
  const std::string code = waitingScreen(desk, trayB, "B");
  desk.check(!listsWork(trayB.tree), "waiting, B lists no drive");
  openAccountPlace(desk, trayA);
  QString name;
  desk.needShown(trayA.tree, spinFor([&] { return !(name = waitingName(trayA.tree)).isEmpty(); }),
                 "A's Account place lists B waiting, with the field for the code shown on it");
  const QString field = QStringLiteral("Code shown on ") + name;
  desk.check(trayA.tree.named(kProgramName, QStringLiteral("Add this device?")).has_value(),
             "B's row asks Add this device?");
  // Add device stays disabled while the field does not hold the code, for the person and for a
  // screen reader alike: the bus names it disabled, so nothing can press it early.
  desk.check(spinFor([&] {
               for (const AccessibleTree::Node& node : trayA.tree.shown(kProgramName))
                 if (node.name == QStringLiteral("Add device")) return !node.enabled;
               return false;
             }),
             "Add device is shown disabled before the code is typed");
  // The person clicks into the field and types the code as B shows it; a click the window took
  // before it had the keyboard loses the keys, and the person clicks and types again.
  auto holds = [&] {
    const auto node = trayA.tree.named(kProgramName, field);
    return node && trayA.tree.text(*node) == QString::fromStdString(code);
  };
  desk.needShown(trayA.tree, spinFor([&] {
                   if (!desk.clickNamed(trayA.tree, field)) return false;
              return desk.typeOver(code) && spinFor(holds, 5);
            }),
            "B's code " + code + " is typed into A's field " + field.toStdString());
  const auto pressed = std::chrono::steady_clock::now();
  desk.need(pressNamed(trayA.tree, QStringLiteral("Add device")), "A's Add device is pressed");

  // B signs in by itself and lists its drives, in the tray it waited in or the window its
  // sign-in brings forward.
  desk.need(spinFor([&] { return !desk.gateway().app_sessions(deviceB).empty(); }),
            "once approved from A, B opens a device session");
  // The window B's sign-in brought forward greets the approval with its first run, which the
  // person carries to its end before going on.
  desk.passFirstRun(trayB);
  desk.needShown(trayB.tree, spinFor([&] {
                   return !trayB.tree.named(kProgramName, QStringLiteral("Check now")) && listsWork(trayB.tree);
            }),
            "signed in, B's waiting screen is gone and B lists the drive Work");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  int looks = 0;
  const bool noticed = noticedOnNextLook(desk, deviceB, looks);
  desk.check(desk.gateway().requests("devices/{id}/approve").size() == 1,
             "A asked the gateway to approve B once, at the press after the code was typed");
  desk.check(noticed,
             "B signs in on its first look at its standing after the approval (" + std::to_string(looks) + " looks)");
  g_steps.note("   B listed its drives, its first run passed, " + std::to_string(took) +
               " s after Add device was pressed on A\n");

  // A's place keeps the answer: B added, its drives shared.
  std::optional<AccessibleTree::Node> result;
  const bool answered = spinFor([&] {
    result = trayA.tree.find(kProgramName, [&](const QString& n) {
      return n.contains(name) && (n.contains(" is added") || n.startsWith("Your drives are ready on ")) &&
             !n.endsWith(QStringLiteral("Sharing your drives with it\u2026"));
    });
    return result.has_value();
  });
  desk.needShown(trayA.tree, answered,
                 "A's Account place shows the approval's result: " + (result ? result->name.toStdString() : std::string()));
  closeWindow(desk, trayA.tree);
}

// C, Bea's computer, declined from A's window: its row's Decline, the result line in its place,
// and C told it was declined.
void declineFromA(PersonDesktop& desk, ProgramTray& trayA, Computer& c) {
  AccessibleTree treeC(c.session());
  desk.need(treeC.connected(), "C's accessibility bus answers " + treeC.why().toStdString());
  if (!c.startProgram()) throw spine::testing::Stopped{};
  ProgramTray trayC = desk.tray(c, treeC);
  const std::string deviceC = desk.enrol(c, trayC, kBea);
  waitingScreen(desk, trayC, "C");

  // C's screen asks for an owner or admin; Ana opens her window's Account place, which lists C.
  openAccountPlace(desk, trayA);
  QString name;
  desk.needShown(trayA.tree, spinFor([&] { return !(name = waitingName(trayA.tree)).isEmpty(); }),
                 "A's Account place lists C waiting, Bea's computer");
  const QString ask =
      "Ask bea@example.test for the code on " + name + ". If nobody is setting up a device, decline it.";
  desk.check(trayA.tree.named(kProgramName, ask).has_value(), "C's row says " + ask.toStdString());
  desk.needShown(trayA.tree, pressNamed(trayA.tree, QStringLiteral("Decline")), "C's Decline is pressed on A");
  const QString declined = name + " was declined. It stays signed out of Acme.";
  desk.needShown(trayA.tree, spinFor([&] { return trayA.tree.named(kProgramName, declined).has_value(); }),
                 "A's Account place shows the decline's result: " + declined.toStdString());
  desk.check(spinFor([&] { return waitingName(trayA.tree).isEmpty(); }), "and lists C waiting no more");
  desk.check(trayA.tree.named(kProgramName, QStringLiteral("Done")).has_value(), "the result has its Done");
  const QString told = QStringLiteral("An owner or admin of Acme declined this device, so it isn't signed in.");
  desk.needShown(treeC, spinFor([&] {
                   if (!trayC.open()) trayC.show();
              return treeC.find(kProgramName, [&](const QString& n) { return n.startsWith(told); }).has_value();
            }),
            "C says " + told.toStdString());
  desk.check(desk.gateway().app_sessions(deviceC).empty(), "C opened no device session");
}

void flow(PersonDesktop& desk, Computer& b) {
  Computer& a = desk.first();
  // Ana runs Acme with Olu, so her window lists the computers of others that wait; Bea is a
  // member.
  desk.gateway().add_member(kOrg, "id_ana", "admin");
  desk.gateway().add_person({kBea, "bea@example.test", std::string("Bea"), {}, {}, {}, {}});
  desk.gateway().add_member(kOrg, kBea, "member");
  AccessibleTree treeA(a.session());
  desk.need(treeA.connected(), "A's accessibility bus answers " + treeA.why().toStdString());
  if (!a.startProgram()) throw spine::testing::Stopped{};
  ProgramTray trayA = desk.tray(a, treeA);
  desk.signIn(trayA);
  // The sign-in brings A's window forward; Ana closes it and mounts Work from the tray.
  closeWindow(desk, treeA);
  mountWork(desk, a, trayA, "A");

  // A saves a file through its mount. The daemon's first credential has it build its empty index
  // from the drive's heads and, until that walk is done, it serves nothing: a write that comes too
  // early fails, and the person writes again.
  const std::string saved = randomBytes(3 << 20, 1);
  const std::string fileA = mountPoint(a) + "/plan.bin";
  desk.need(spinFor([&] { return platform::replace_file(fileA, saved, 0644).ok(); }), "A saves plan.bin on Work");
  desk.need(spinFor([&] { return platform::read_file(fileA).value_or("") == saved; }), "plan.bin reads back on A");

  // B signs in: its browser step, then it waits for approval, which Ana gives from A's window.
  AccessibleTree treeB(b.session());
  desk.need(treeB.connected(), "B's accessibility bus answers " + treeB.why().toStdString());
  if (!b.startProgram()) throw spine::testing::Stopped{};
  ProgramTray trayB = desk.tray(b, treeB);
  const std::string deviceB = desk.enrol(b, trayB);
  desk.check(
      deviceB.size() == 36 && deviceB[8] == '-' && deviceB[13] == '-' && deviceB[18] == '-' && deviceB[23] == '-',
      "B's device id has the gateway's form: " + deviceB);
  approveFromA(desk, trayA, trayB, deviceB);
  mountWork(desk, b, trayB, "B");

  // B reads what A saved, byte for byte: A's daemon uploaded and published it, B's adopted it.
  const std::string fileB = mountPoint(b) + "/plan.bin";
  desk.need(spinFor([&] { return platform::read_file(fileB).value_or("") == saved; }),
            "B reads A's plan.bin byte-identical");

  // B edits it; A reads the edit.
  const std::string edited = randomBytes((3 << 20) + 4096, 2);
  desk.need(spinFor([&] { return platform::replace_file(fileB, edited, 0644).ok(); }), "B saves its edit of plan.bin");
  desk.need(spinFor([&] { return platform::read_file(fileA).value_or("") == edited; }),
            "A reads B's edit of plan.bin byte-identical");

  // Neither daemon refused the other's versions, nor its own.
  for (Computer* c : {&a, &b}) {
    const std::string log = c->daemonLog();
    desk.check(log.find("REFUSED") == std::string::npos,
               std::string("the daemon on ") + (c == &a ? "A" : "B") + " refused no version");
  }

  Computer& c = desk.addComputer("c");
  desk.need(c.ready(), "a third computer C joins the desktop");
  declineFromA(desk, trayA, c);
}

void theComputers() {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  Computer& b = desk.addComputer("b");
  if (b.ready()) {
    try {
      flow(desk, b);
    } catch (const spine::testing::Stopped&) {
    }
  }
  for (Computer* c : {&desk.first(), &b}) {
    c->quitProgram();
    if (mountedOn(*c)) desk.check(unmount(desk, *c), "the drive unmounts at " + mountPoint(*c));
  }
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-computers-scenario", "computers",
                                          {{kDriveID, kDriveName, "work", 'w'}}, {}, theComputers};
  program.computers = [](const spine::testing::DesktopPlaces& first) {
    return std::vector<spine::testing::DesktopPlaces>{first.other("b"), first.other("c")};
  };
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}

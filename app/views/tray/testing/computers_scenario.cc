// pelk-computers-scenario: two computers of one person used through their trays, the whole way, in
// namespaces of their own, each with its own home, session bus, keyring, program, daemon and SMB
// server, and one gateway stand-in and object store between them, as two computers on a network.
//   pelk-computers-scenario --namespace computers WORK   (as root, in fresh namespaces)
// lays both homes with the drive Work (the same drive key in each, as computers that both hold it)
// and runs itself under dbus-run-session, the first computer's session:
//   pelk-computers-scenario --scenario computers WORK
// Computer A signs in through its tray, mounts Work and saves a file through the mount; computer B
// signs in, waits for its approval and is approved by A's person at the gateway, mounts Work and
// reads A's file byte-identical (its daemon built its index from the drive's heads, which A
// published); B edits the file and A reads the edit. Every check is one line of WORK/report; the
// exit status is 0 when every check passed. Everything started is ended and both mounts
// unmounted at the end.
#include <unistd.h>

#include <QCoreApplication>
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

void flow(PersonDesktop& desk, Computer& b) {
  Computer& a = desk.first();
  AccessibleTree treeA(a.session());
  desk.need(treeA.connected(), "A's accessibility bus answers " + treeA.why().toStdString());
  if (!a.startProgram()) throw spine::testing::Stopped{};
  ProgramTray trayA = desk.tray(a, treeA);
  desk.signIn(trayA);
  mountWork(desk, a, trayA, "A");

  // A saves a file through its mount. The daemon's first credential has it build its empty index
  // from the drive's heads and, until that walk is done, it serves nothing: a write that comes too
  // early fails, and the person writes again.
  const std::string saved = randomBytes(3 << 20, 1);
  const std::string fileA = mountPoint(a) + "/plan.bin";
  desk.need(spinFor([&] { return platform::replace_file(fileA, saved, 0644).ok(); }), "A saves plan.bin on Work");
  desk.need(spinFor([&] { return platform::read_file(fileA).value_or("") == saved; }), "plan.bin reads back on A");

  // B signs in: its browser step, then it waits for approval; A's person approves it.
  AccessibleTree treeB(b.session());
  desk.need(treeB.connected(), "B's accessibility bus answers " + treeB.why().toStdString());
  if (!b.startProgram()) throw spine::testing::Stopped{};
  ProgramTray trayB = desk.tray(b, treeB);
  const std::string deviceB = desk.enrol(b, trayB);
  desk.check(deviceB.size() == 36 && deviceB[8] == '-' && deviceB[13] == '-' && deviceB[18] == '-' &&
                 deviceB[23] == '-',
             "B's device id has the gateway's form: " + deviceB);
  desk.gateway().approve_device(deviceB, kOrg);
  desk.waitSignedIn(trayB, deviceB);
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

int scenario() {
  int argc = 1;
  char name[] = "pelk-computers-scenario";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  theComputers();
  return g_steps.failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "computers") {
    std::fprintf(stderr, "usage: pelk-computers-scenario --namespace|--scenario computers WORK\n");
    return 2;
  }
  const std::string mode = argv[1];
  g_places.work = argv[3];
  g_report.open(g_places.work + "/report", std::ios::app);
  if (mode == "--namespace")
    return spine::testing::enterDesktop(g_steps, {g_places, g_places.other("b")}, "computers",
                                        {{kDriveID, kDriveName, "work", 'w'}});
  if (mode == "--scenario") return scenario();
  return 2;
}

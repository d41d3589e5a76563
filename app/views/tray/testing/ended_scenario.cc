// pelk-ended-scenario: what the running program says when its sign-in ends and when an agent is
// stopped from outside, on a person's desktop, in namespaces of its own.
//   pelk-ended-scenario --namespace ended WORK   (as root, in a fresh network and mount namespace)
//   pelk-ended-scenario --scenario ended WORK    (under dbus-run-session, as the first computer)
// (app/spine/testing/person_desktop.h lays out both.) Through the tray's accessible tree only, the
// person signs in and closes the tray; then the gateway stand-in refuses the device's session
// without a reason on every route the program asks, and restores it, twice:
//   - "ended, the tray closed": once the program has been refused, the tray opened shows the
//     ended sign-in with its Sign in again;
//   - "restored, the tray open": the session answering again takes the line away while it shows;
//   - "ended again, the tray open": the second end brings it back while it shows;
// and the program's log names the refused drive list as refused, not as a reply that did not read.
// Then each agent's main process is ended with SIGTERM under the installed supervisor and units
// ("stopped agents"): each is running again under a process of its own, and the program's watch
// says nothing is down. Pictures of the screen with the tray showing the ended sign-in are written
// to WORK/pictures. Every check is one line of WORK/report ("ok: ..." or "FAIL: ..."); the exit
// status is 0 when every check passed.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/spine/agents/agent_control.h"
#include "app/spine/testing/person_desktop.h"
#include "platform/files.h"
#include "tools/gateway-standin/standin.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
const QString kProgramName = spine::testing::kProgramName;
const QString kSignInAgain = QStringLiteral("Sign in again");
// The routes the signed-in program asks after on its own.
const std::vector<std::string> kAskedRoutes = {"me",
                                               "devices",
                                               "devices/{id}/standing",
                                               "orgs",
                                               "orgs/{id}/pending-devices",
                                               "orgs/{id}/drives",
                                               "orgs/{id}/people",
                                               "drives/{id}/key",
                                               "drives/{id}/people",
                                               "drives/{id}/who-can-open"};

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// How many "Sign in again" keys the program shows: the main window's alert may show one too.
size_t signInAgainKeys(const AccessibleTree& tree) {
  size_t n = 0;
  for (const auto& node : tree.shown(kProgramName)) n += node.name == kSignInAgain ? 1 : 0;
  return n;
}

// The stretches of the gateway's request log that came while the session was refused: a request
// logged after the faults were set and before they were cleared was answered 401 (the stand-in
// logs and judges a request under one lock).
std::vector<std::pair<size_t, size_t>> g_refused;

void refuseTheSession(standin::Standin& gateway) {
  for (const std::string& route : kAskedRoutes)
    gateway.set_fault(route, standin::Fault{standin::Fault::Kind::Status, -1, "", "{}", 401});
  const size_t from = gateway.requests().size();
  g_refused.push_back({from, from});
}

void restoreTheSession(standin::Standin& gateway) {
  if (!g_refused.empty()) g_refused.back().second = gateway.requests().size();
  gateway.clear_faults();
}

// Whether the drive list was asked while the session was refused.
bool driveListRefused(standin::Standin& gateway) {
  const auto asked = gateway.requests();
  for (const auto& [from, to] : g_refused)
    for (size_t i = from; i < to && i < asked.size(); ++i)
      if (asked[i].route == "orgs/{id}/drives") return true;
  return false;
}

void picture(PersonDesktop& desk, const std::string& name) { desk.picture(g_places.work + "/pictures", name); }

void flow(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);

  // The tray closed: a press on the icon hides it, as it shows it (a press may come while the
  // window that the sign-in brought forward has just taken the activation and hidden the tray,
  // and then shows it again; the next one hides it).
  bool closed = false;
  for (int press = 0; press < 3 && !closed; ++press) {
    desk.watcher().activate(tray.item, 1200, 10);
    closed = spinFor([&] { return !tray.open(); }, 10);
  }
  desk.check(closed, "a press on the icon closes the tray");

  standin::Standin& gateway = desk.gateway();
  const size_t before = gateway.requests().size();
  refuseTheSession(gateway);
  // Whether the program asks on its own while the tray is closed, or first when it opens.
  const bool askedClosed = spinFor([&] {
    const auto asked = gateway.requests();
    for (size_t i = before; i < asked.size(); ++i)
      if (std::find(kAskedRoutes.begin(), kAskedRoutes.end(), asked[i].route) != kAskedRoutes.end()) return true;
    return false;
  }, 45);
  g_report << "   the session refused while the tray was closed: "
           << (askedClosed ? "yes" : "no: the program first asked once the tray opened") << "\n";
  const size_t inWindow = signInAgainKeys(tree);
  desk.need(tray.show(), "ended, the tray closed: a press on the icon shows the tray");
  desk.check(spinFor([&] { return signInAgainKeys(tree) > inWindow; }),
             "ended, the tray closed: the tray shows the ended sign-in with its Sign in again");
  picture(desk, "tray-session-ended");

  restoreTheSession(gateway);
  desk.check(spinFor([&] { return signInAgainKeys(tree) == inWindow || signInAgainKeys(tree) == 0; }),
             "restored, the tray open: the session answering again takes the line away");
  const size_t restored = signInAgainKeys(tree);
  refuseTheSession(gateway);
  desk.check(tray.open() && spinFor([&] { return signInAgainKeys(tree) > restored; }),
             "ended again, the tray open: the second end brings the line back while the tray shows");
  picture(desk, "tray-session-ended-again");
  restoreTheSession(gateway);

  const std::string log = desk.programLog();
  desk.check(log.find("malformed(what: \"which drives your organization has\")") == std::string::npos,
             "the refused drive list is not logged as a reply that did not read");
  // Only a drive list asked while the session was refused has a refusal to log, and its line may
  // come a moment after the answer; one asked while the session answered reads.
  const auto refusalLogged = [&] {
    return desk.programLog().find("could not check for drives shared with this Mac: refused(detail: \"the session "
                                  "was refused with 401\")") != std::string::npos;
  };
  desk.check(!driveListRefused(gateway) || spinFor(refusalLogged, 30),
             "the refused drive list is logged as the refused session it is");
}

// Each agent's main process ended with SIGTERM comes back under a process of its own.
void stoppedAgents(PersonDesktop& desk) {
  const std::string supervisor = g_places.home() + "/.local/opt/pelkDrive/bin/pelkos-supervisor";
  auto mainPid = [&](const std::string& unit) {
    const auto out = spine::runForOutput(supervisor, {"show", "-p", "MainPID", "--value", unit});
    return out ? std::atoi(out->c_str()) : 0;
  };
  for (const std::string unit : {"pelkos-daemon.service", "pelkos-smb.service"}) {
    const pid_t first = mainPid(unit);
    if (!desk.check(first > 0 && ::kill(first, SIGTERM) == 0, "stopped agents: " + unit + " is ended with SIGTERM"))
      continue;
    desk.check(spinFor([&] {
                 const pid_t now = mainPid(unit);
                 return now > 0 && now != first;
               }),
               "stopped agents: " + unit + " runs again under a process of its own");
  }
  const std::string log = desk.programLog();
  desk.check(log.find(" is down (") == std::string::npos, "stopped agents: the program's watch finds nothing down");
}

void theDesktop() {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  if (desk.startProgram()) {
    try {
      flow(desk);
      stoppedAgents(desk);
    } catch (const spine::testing::Stopped&) {
    }
  }
  desk.quitProgram();
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-ended-scenario", "ended",
                                          {{kDriveID, "Work", "work", 'w'}}, {}, theDesktop};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}

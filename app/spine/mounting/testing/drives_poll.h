// The drive list in tests and benches: its services over a daemon of the test's own, and one poll
// run to its end on the GUI thread with what it started settled (the new mounts' first watch
// passes asleep on the test's clock and the mounting pool idle).
// Thread-safety: GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QObject>

#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/manual_clock.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/paths.h"

namespace pelk::mounting::testing {

// The services of a drive list over the daemon serving from `daemon_home` (its fleet client
// `fleet`, real clients on each drive's socket), with the surroundings' scripted mount tools; no
// drive mounts at start and no key is handed down.
inline DrivesServices overServedDaemon(ScriptedSurroundings& around, desktop::Defaults& defaults, Notifiers& notifiers,
                                       const app::DaemonRequesting& fleet, const std::string& daemon_home) {
  DriveServices d(around.services());
  d.defaults = &defaults;
  d.firstLaunchSinceBoot = [] { return false; };
  d.clientOn = daemonClients();
  DrivesServices s(std::move(d));
  s.client = &fleet;
  s.group = platform::Places::for_home(daemon_home).group();
  s.notifiers = &notifiers;
  s.handDown = [] {};
  return s;
}

// Whether the poll's answers were applied.
inline bool pollAndSettle(Drives& drives, const ManualClock& clock) {
  bool done = false;
  auto c = QObject::connect(&drives, &Drives::polled, [&] { done = true; });
  drives.refresh();
  const bool applied = spinUntil([&] { return done; });
  QObject::disconnect(c);
  spinUntil([&] { return clock.sleeping() >= drives.mounts().size(); });
  backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  return applied;
}

}  // namespace pelk::mounting::testing

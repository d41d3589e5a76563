// One poll of the drive list run to its end on the GUI thread, with what it started settled: the
// new mounts' first watch passes asleep on the test's clock and the mounting pool idle.
// Thread-safety: GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QObject>

#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/manual_clock.h"

namespace pelk::mounting::testing {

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

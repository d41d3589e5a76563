// Waits of the views' tests on the GUI thread: the event loop runs until a condition holds, or
// until a bound far above any normal wait passes, so a wait that can never end fails its test with
// a message instead of hanging the run. The bound times nothing: the tests rely on the condition.
// Thread-safety: GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQuickItem>

#include <functional>

namespace pelk::app::views::testing {

// Half a minute: thousands of times what a picture or a request takes on a loaded machine.
inline constexpr int kSpinBoundMs = 30000;

// Runs the event loop until `holds` is true or the bound passed; answers whether it holds.
inline bool spinUntil(const std::function<bool()>& holds, int boundMs = kSpinBoundMs) {
  QDeadlineTimer guard(boundMs);
  while (!holds() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return holds();
}

// Runs the event loop until the Image (any QQuickImageBase) is no longer loading; answers whether
// it settled within the bound.
inline bool spinUntilImageSettled(const QQuickItem* image) {
  return spinUntil([image] { return image->property("status").toInt() != 2 /* Loading */; });
}

}  // namespace pelk::app::views::testing

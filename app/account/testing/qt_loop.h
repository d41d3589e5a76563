// The GUI thread of a test program: one QCoreApplication on the main thread, and a wait that runs
// its event loop until a call's result has been posted there (within a minute).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <optional>

namespace pelk::app::account::testing {

inline QCoreApplication& guiApp() {
  // A program that made its own (a Qt Quick test's) keeps it.
  if (QCoreApplication* running = QCoreApplication::instance()) return *running;
  static int argc = 1;
  static char name[] = "account_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);  // kept to the end of the program
  return *app;
}

// Runs the event loop until `holds` is true or `boundMs` passed (a minute unless said).
inline bool spinUntil(const std::function<bool()>& holds, int boundMs = 60000) {
  QDeadlineTimer guard(boundMs);  // stops a hang; it times nothing
  while (!holds() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return holds();
}

// Starts a call with a `done` that keeps its result, and waits for it on the GUI thread. Answers
// the result, or none when it never came; `onGui` tells whether it arrived on the GUI thread.
template <class T, class Start>
std::optional<T> awaitResult(Start start, bool* onGui = nullptr) {
  QCoreApplication& app = guiApp();
  std::optional<T> got;
  bool gui = true;
  start([&](T value) {
    gui = QThread::currentThread() == app.thread();
    got = std::move(value);
  });
  spinUntil([&] { return got.has_value(); });
  if (onGui) *onGui = gui;
  return got;
}

}  // namespace pelk::app::account::testing

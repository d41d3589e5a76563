#include "app/program/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pelk::program {
namespace {

int g_wake[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  // Nothing else is safe in a handler; a full pipe already holds a wake-up.
  [[maybe_unused]] ssize_t n = ::write(g_wake[1], &byte, 1);
}

}  // namespace

void quitOnTerminationSignals(QObject* parent) {
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char buffer[16];
    while (::read(g_wake[0], buffer, sizeof buffer) > 0) {
    }
    // exit, not quit: it ends every event loop running, a modal alert's included, and no window
    // can refuse it; a termination signal is not a question.
    QCoreApplication::exit(0);
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace pelk::program

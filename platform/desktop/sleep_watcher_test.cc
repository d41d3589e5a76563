// The wake from sleep on a private bus standing in for the system bus: logind's returns are heard
// once each, its going to sleep is not, and the same signal from another bus name is not either.
#include "platform/desktop/sleep_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>

#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::desktop {
namespace {

QDBusMessage prepareForSleep(bool sleeping) {
  QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                              "PrepareForSleep");
  m << sleeping;
  return m;
}

// The event loop turns until the watcher's connection has heard a marker signal sent after the
// signal under test by the same sender: the bus keeps one sender's messages in order, so the one
// under test has been delivered by then.
void settle(QDBusConnection& sender, const int& marks) {
  const int before = marks;
  QDBusMessage m = QDBusMessage::createSignal("/marker", "test.Marker", "Mark");
  sender.send(m);
  QDeadlineTimer guard(60000);
  while (marks == before && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class Marks : public QObject {
  Q_OBJECT
 public:
  int count = 0;
 public slots:
  void mark() { ++count; }
};

TEST(SleepWatcher, HearsEachReturnFromLogindOnly) {
  int argc = 1;
  char name[] = "sleep_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  testing::SecretServiceBus bus(false);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  const QString address = QString::fromStdString(bus.address());

  QDBusConnection watched = QDBusConnection::connectToBus(address, "watcher");
  SleepWatcher watcher(watched);
  ASSERT_TRUE(watcher.listening());
  int woke = 0;
  QObject::connect(&watcher, &SleepWatcher::woke, [&] { ++woke; });
  Marks marks;
  ASSERT_TRUE(watched.connect({}, "/marker", "test.Marker", "Mark", &marks, SLOT(mark())));

  QDBusConnection logind = QDBusConnection::connectToBus(address, "logind");
  ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
  QDBusConnection other = QDBusConnection::connectToBus(address, "other");

  logind.send(prepareForSleep(true));
  settle(logind, marks.count);
  EXPECT_EQ(woke, 0) << "going to sleep is not a wake";
  logind.send(prepareForSleep(false));
  settle(logind, marks.count);
  EXPECT_EQ(woke, 1);
  other.send(prepareForSleep(false));
  settle(other, marks.count);
  EXPECT_EQ(woke, 1) << "only logind's bus name is believed";
  logind.send(prepareForSleep(false));
  settle(logind, marks.count);
  EXPECT_EQ(woke, 2);
}

TEST(SleepWatcher, WithoutABusNothingIsHeard) {
  int argc = 1;
  char name[] = "sleep_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  SleepWatcher watcher(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
  EXPECT_FALSE(watcher.listening());
}

}  // namespace
}  // namespace pelk::desktop

#include "sleep_watcher_test.moc"

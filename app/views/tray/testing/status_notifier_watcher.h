#pragma once
// A StatusNotifierWatcher of our own for tests: it takes the name org.kde.StatusNotifierWatcher on
// a session bus, says a host is registered, keeps the items that register and can activate one as
// a desktop's tray does when its icon is clicked. It sends no signals (an item needs none). It
// serves from a thread of its own on a connection of its own, so it answers while the application
// under test waits on it.
//
// Using it: start a private bus (desktop::testing::SecretServiceBus(false)) and point
// DBUS_SESSION_BUS_ADDRESS at it before the QApplication exists; make the watcher on that address
// before the tray icon is shown (Qt asks for a watcher when it decides whether there is a tray);
// then wait, bounded, until items() names the icon. Qt's item takes no position from Activate:
// a host places its window at the pointer, so a test moves the pointer to (x, y) first. End the
// watcher before the bus.
//
// Thread-safety: the public calls may be made from any thread; construct and destroy it on one.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>
#include <mutex>

namespace pelk::app::views::testing {

class StatusNotifierWatcher {
 public:
  // Serves on the bus at `address`; serving() says whether it took the name.
  explicit StatusNotifierWatcher(const QString& address);
  ~StatusNotifierWatcher();
  StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
  StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

  bool serving() const { return serving_; }
  // The bus names of the items registered so far, in order.
  QStringList items() const;

  // Calls the item's Activate(x, y) without waiting for its answer (the item is served by the
  // thread that would wait).
  void activate(const QString& item, int x, int y) const;

 private:
  void noteItem(const QString& item);

  QString connectionName_;
  QThread thread_;
  std::unique_ptr<QObject> service_;
  bool serving_ = false;
  mutable std::mutex lock_;
  QStringList items_;
};

}  // namespace pelk::app::views::testing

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
// then wait, bounded, until items() names the icon. The item's properties can be read through the
// watcher whether the item is served by the calling thread or by another process. Qt's item takes no position from Activate:
// a host places its window at the pointer, so a test moves the pointer to (x, y) first. End the
// watcher before the bus.
//
// Thread-safety: the public calls may be made from any thread; construct and destroy it on one.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <QThread>
#include <memory>
#include <mutex>

namespace pelk::desktop::testing {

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

  // The item's property `name`. While it waits for the answer (at most wait_ms) the calling
  // thread's events are processed, so an item that thread serves answers too; invalid when no
  // answer came.
  QVariant itemProperty(const QString& item, const QString& name, int wait_ms) const;
  // One of the item's icon images: ARGB, each pixel's alpha, red, green and blue in that order.
  struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    // Whether the bytes make the whole image.
    bool whole() const { return argb.size() == qsizetype(width) * height * 4; }
    // Its opaque pixels: how many are of the colour (red, green, blue) and how many of another.
    struct Opaque {
      int ofColour = 0;
      int other = 0;
    };
    Opaque opaque(uchar red, uchar green, uchar blue) const;
  };
  // The item's icon at each of its sizes.
  QList<Pixmap> iconPixmaps(const QString& item, int wait_ms) const;
  // The text of the item's tooltip: its title, else its text.
  QString toolTip(const QString& item, int wait_ms) const;

 private:
  void noteItem(const QString& item);

  QString connectionName_;
  QThread thread_;
  std::unique_ptr<QObject> service_;
  bool serving_ = false;
  mutable std::mutex lock_;
  QStringList items_;
};

}  // namespace pelk::desktop::testing

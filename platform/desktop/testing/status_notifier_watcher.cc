/*
 * Plays the desktop's tray on a bus: it serves the watcher interface that tray items register
 * with, and then acts on those items as a panel would. Registrations arrive on the service's own
 * thread and pass through noteItem() into a list under lock_, which items() copies out for callers
 * and for the bus property alike. activate() and itemProperty() run on the caller's thread and
 * find the same connection by its name; iconPixmaps() and toolTip() decode what itemProperty()
 * fetches.
 */
#include "platform/desktop/testing/status_notifier_watcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>

namespace pelk::desktop::testing {

namespace {

// Qt keeps connections by name for the whole process, and connecting again under a used name would
// give back the old one. Counting up keeps watchers apart: the first ends in 0, the next in 1.
std::atomic<int> g_watchers{0};

// An a(iiay) of the item's interface.
QList<StatusNotifierWatcher::Pixmap> readPixmaps(const QDBusArgument& in) {
  // Reading moves the position inside `in` itself, so a caller can go on with whatever follows the
  // array.
  QList<StatusNotifierWatcher::Pixmap> out;
  in.beginArray();
  while (!in.atEnd()) {
    StatusNotifierWatcher::Pixmap p;
    in.beginStructure();
    in >> p.width >> p.height >> p.argb;
    in.endStructure();
    out.push_back(p);
  }
  in.endArray();
  return out;
}

}  // namespace

// The object on the bus, living on the watcher's thread.
class WatcherService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)

 public:
  WatcherService(std::function<void(const QString&)> note, std::function<QStringList()> items)
      : note_(std::move(note)), items_(std::move(items)) {}
  // Does not depend on a host having called, as RegisterStatusNotifierHost keeps nothing.
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QStringList registered() const { return items_(); }

 public slots:
  // An item names its bus name, or only its path (then the caller's name is the item's).
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // Qt fills in `message` itself; it is not an argument on the bus. "/StatusNotifierItem" sent
    // by ":1.7" is noted as ":1.7".
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    note_(item);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  std::function<void(const QString&)> note_;
  std::function<QStringList()> items_;
};

StatusNotifierWatcher::StatusNotifierWatcher(const QString& address)
    : connectionName_(QStringLiteral("status-notifier-watcher-%1").arg(g_watchers++)) {
  thread_.setObjectName(QStringLiteral("status notifier watcher"));
  thread_.start();
  // Both callbacks run on the service's thread and use `this`, so the destructor must stop that
  // thread before the members go.
  service_ = std::make_unique<WatcherService>([this](const QString& item) { noteItem(item); }, [this] { return items(); });
  service_->moveToThread(&thread_);
  QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
  // The name is claimed last, so an item that sees it appear finds the object already there.
  serving_ = bus.isConnected() &&
             bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), service_.get(),
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
             bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
  {
    // The block drops this handle before the disconnect, because a connection stays open while a
    // handle to it remains.
    QDBusConnection bus(connectionName_);
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }
  QDBusConnection::disconnectFromBus(connectionName_);
  // Once its thread has ended nothing can call into the service, and it goes.
  thread_.quit();
  thread_.wait();
  service_.reset();
}

QStringList StatusNotifierWatcher::items() const {
  std::lock_guard<std::mutex> g(lock_);
  return items_;
}

void StatusNotifierWatcher::noteItem(const QString& item) {
  std::lock_guard<std::mutex> g(lock_);
  // An item that registers again keeps its first place.
  if (!items_.contains(item)) items_.push_back(item);
}

void StatusNotifierWatcher::activate(const QString& item, int x, int y) const {
  QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                     QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
  call << x << y;
  // Does not wait for a reply, so an item that has gone is not noticed here.
  QDBusConnection(connectionName_).send(call);
}

StatusNotifierWatcher::Pixmap::Opaque StatusNotifierWatcher::Pixmap::opaque(uchar red, uchar green, uchar blue) const {
  Opaque out;
  // Four bytes a pixel: alpha, red, green, blue. A cut-off last pixel is left out: 10 bytes count
  // as two pixels.
  for (qsizetype i = 0; i + 3 < argb.size(); i += 4) {
    // Partly transparent pixels, such as smoothed edges, count for neither side. The cast matters
    // where char is signed, as 255 would read as -1.
    if (uchar(argb[i]) != 255) continue;
    const bool same = uchar(argb[i + 1]) == red && uchar(argb[i + 2]) == green && uchar(argb[i + 3]) == blue;
    ++(same ? out.ofColour : out.other);
  }
  return out;
}

QVariant StatusNotifierWatcher::itemProperty(const QString& item, const QString& name, int wait_ms) const {
  QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.kde.StatusNotifierItem") << name;
  QDBusPendingCall call = QDBusConnection(connectionName_).asyncCall(get, wait_ms);
  QDBusPendingCallWatcher answered(call);
  // An event loop rather than a blocking call, so an item living on this same thread can still
  // answer. The timer ends the loop if no answer comes.
  QEventLoop loop;
  QObject::connect(&answered, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(wait_ms, &loop, &QEventLoop::quit);
  if (!call.isFinished()) loop.exec();
  QDBusPendingReply<QDBusVariant> reply = call;
  // isFinished() is asked first because value() would block on a reply still pending. A timeout
  // and an error both give an invalid QVariant.
  return reply.isFinished() && reply.isValid() ? reply.value().variant() : QVariant();
}

QList<StatusNotifierWatcher::Pixmap> StatusNotifierWatcher::iconPixmaps(const QString& item, int wait_ms) const {
  const QVariant pixmaps = itemProperty(item, QStringLiteral("IconPixmap"), wait_ms);
  // Qt hands over a structured value it has no registered type for as a QDBusArgument. Anything
  // else, a failed call included, gives an empty list.
  if (!pixmaps.canConvert<QDBusArgument>()) return {};
  return readPixmaps(pixmaps.value<QDBusArgument>());
}

QString StatusNotifierWatcher::toolTip(const QString& item, int wait_ms) const {
  const QVariant value = itemProperty(item, QStringLiteral("ToolTip"), wait_ms);
  if (!value.canConvert<QDBusArgument>()) return {};
  const QDBusArgument tip = value.value<QDBusArgument>();
  QString icon_name, title, text;
  tip.beginStructure();
  tip >> icon_name;
  // The pixmaps are read only to step past them, as the fields must be taken in order.
  readPixmaps(tip);
  tip >> title >> text;
  tip.endStructure();
  // With an empty title and the text "Paused", the answer is "Paused".
  return title.isEmpty() ? text : title;
}

}  // namespace pelk::desktop::testing

#include "status_notifier_watcher.moc"

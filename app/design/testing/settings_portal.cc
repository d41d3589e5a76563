/*
 * Plays the desktop settings portal on a bus the test names. A service object on its own thread
 * answers Read calls from a map that the test's thread fills and changes, with one mutex guarding
 * the map and the read count. Construction starts the thread before anything is registered on the
 * bus, and destruction takes these steps back in reverse.
 */
#include "app/design/testing/settings_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <atomic>
#include <functional>
#include <optional>

namespace pelk::design::testing {

const QString SettingsPortal::kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString SettingsPortal::kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsPortal::kInterface = QStringLiteral("org.freedesktop.portal.Settings");

namespace {

// Qt keeps bus connections by name for the whole process, so each portal takes a number of its
// own, from 0 up.
std::atomic<int> g_portals{0};

// The line break keeps pairs apart that would otherwise join alike: "a" with "bc" and "ab" with
// "c".
QString keyOf(const QString& group, const QString& key) { return group + QLatin1Char('\n') + key; }

}  // namespace

// The object on the bus, living on the portal's thread.
class SettingsService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  explicit SettingsService(std::function<std::optional<QVariant>(const QString&, const QString&)> read)
      : read_(std::move(read)) {}

 public slots:
  QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
    const std::optional<QVariant> value = read_(group, key);
    if (!value) {
      // Marks the reply as sent by hand; without it Qt would also send the empty return value as
      // an answer.
      message.setDelayedReply(true);
      QDBusConnection(connection).send(message.createErrorReply(
          QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found")));
      return {};
    }
    // Wrapped twice: the reply is a variant that itself holds a variant, and a reader has to
    // unwrap both.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(*value)));
  }

 public:
  QString connection;

 private:
  std::function<std::optional<QVariant>(const QString&, const QString&)> read_;
};

SettingsPortal::SettingsPortal(const QString& address, const std::vector<Setting>& holding)
    : connectionName_(QStringLiteral("settings-portal-%1").arg(g_portals++)) {
  for (const Setting& s : holding) values_[keyOf(s.group, s.key)] = s.value;
  thread_.setObjectName(QStringLiteral("settings portal"));
  thread_.start();
  auto service = std::make_unique<SettingsService>([this](const QString& group, const QString& key) {
    std::lock_guard<std::mutex> g(lock_);
    // Counts lookups of settings that are not held, too.
    ++reads_;
    const auto found = values_.constFind(keyOf(group, key));
    return found == values_.constEnd() ? std::nullopt : std::optional<QVariant>(*found);
  });
  service->connection = connectionName_;
  // Done before registration, so that calls from the bus run on the portal's thread even while the
  // test's thread is blocked.
  service->moveToThread(&thread_);
  service_ = std::move(service);
  QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
  // The object is registered before the service name, so a client that sees the name appear finds
  // the object there.
  serving_ = bus.isConnected() && bus.registerObject(kPath, service_.get(), QDBusConnection::ExportAllSlots) &&
             bus.registerService(kService);
}

SettingsPortal::~SettingsPortal() {
  {
    QDBusConnection bus(connectionName_);
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
  }
  QDBusConnection::disconnectFromBus(connectionName_);
  // Once its thread has ended nothing can call into the service, and it goes.
  thread_.quit();
  thread_.wait();
  service_.reset();
}

void SettingsPortal::set(const QString& group, const QString& key, const QVariant& value) {
  std::lock_guard<std::mutex> g(lock_);
  values_[keyOf(group, key)] = value;
}

// Stores the value first, so a client that reads again on receiving the signal gets the new one.
// The signal wraps the value once, unlike Read's reply.
void SettingsPortal::change(const QString& group, const QString& key, const QVariant& value) {
  set(group, key, value);
  QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
  signal << group << key << QVariant::fromValue(QDBusVariant(value));
  QDBusConnection(connectionName_).send(signal);
}

int SettingsPortal::reads() const {
  std::lock_guard<std::mutex> g(lock_);
  return reads_;
}

}  // namespace pelk::design::testing

#include "settings_portal.moc"

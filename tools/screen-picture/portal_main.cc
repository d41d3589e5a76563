// settings-portal: the desktop's settings portal as a desktop without one lacks it, answering the
// appearance a person chose: org.freedesktop.portal.Desktop at /org/freedesktop/portal/desktop
// on the session bus, its org.freedesktop.portal.Settings Read and ReadOne answering the group
// org.freedesktop.appearance: color-scheme (1 dark, 2 light) and contrast (0, standard). Other
// keys answer the portal's own error for an unknown setting. Runs until it is ended; the pictures
// of tools/pictures start one for their dark and light desktops.
//
// Usage: settings-portal dark|light
// Exits 1 with a line saying why when the bus or the name cannot be had.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdio>
#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");

// The two calls a program reads one setting with; the rest of the portal is not there.
class Settings : public QDBusVirtualObject {
 public:
  explicit Settings(uint scheme) : scheme_(scheme) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.portal.Settings\">"
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
        "<property name=\"version\" type=\"u\" access=\"read\"/></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kInterface) return false;
    const QString method = message.member();
    const QVariantList args = message.arguments();
    if ((method != QLatin1String("Read") && method != QLatin1String("ReadOne")) || args.size() != 2) {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                               QStringLiteral("only Read and ReadOne are answered")));
      return true;
    }
    const QString group = args.at(0).toString();
    const QString key = args.at(1).toString();
    std::optional<uint> value;
    if (group == kGroup && key == QLatin1String("color-scheme")) value = scheme_;
    if (group == kGroup && key == QLatin1String("contrast")) value = 0u;
    if (!value) {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("Requested setting not found")));
      return true;
    }
    // Read answers the value inside a second variant, as the portal always has; ReadOne the value.
    const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(*value)));
    QDBusMessage reply = message.createReply();
    reply << (method == QLatin1String("Read") ? QVariant::fromValue(QDBusVariant(inner)) : inner);
    connection.send(reply);
    return true;
  }

 private:
  uint scheme_;
};

int fail(const QString& why) {
  std::fprintf(stderr, "settings-portal: %s\n", qPrintable(why));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() != 1 || (args.first() != QLatin1String("dark") && args.first() != QLatin1String("light")))
    return fail(QStringLiteral("usage: settings-portal dark|light"));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return fail(QStringLiteral("no session bus: ") + bus.lastError().message());
  Settings settings(args.first() == QLatin1String("dark") ? 1u : 2u);
  if (!bus.registerVirtualObject(kPath, &settings)) return fail(QStringLiteral("the portal's path is taken"));
  if (!bus.registerService(kService))
    return fail(QStringLiteral("the portal's name is taken: ") + bus.lastError().message());
  return app.exec();
}

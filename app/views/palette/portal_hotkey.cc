/*
 * Holds the palette's hot key by talking D-Bus to the desktop portal. The factory first asks the
 * portal for its version, and a reply yields the object that grabs and releases the key. A grab
 * creates a session and then binds the shortcut in it; both calls go through one helper that sends
 * the method, then waits in a nested event loop for the separate Response signal carrying the
 * result. The stored session path ties the parts together: presses are matched against it, a
 * release closes it, and empty means no session is held.
 */
#include "portal_hotkey.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>
#include <optional>

#include "platform/desktop/app_log.h"

namespace pelk::app::views {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Sent in the bind and compared again on each press, so both sides must use this one constant.
const QString kShortcutId = QStringLiteral("palette");

// One shortcut as the portal takes it: (s a{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

// The structure brackets group the two values into one (s a{sv}); without them they would be
// written as two loose arguments.
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s) {
  out.beginStructure();
  out << s.id << s.properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s) {
  in.beginStructure();
  in >> s.id >> s.properties;
  in.endStructure();
  return in;
}

}  // namespace
}  // namespace pelk::app::views

// The macro specializes a Qt template and has to stand at global scope, which is why the namespace
// closes and opens again around it. QVariant::fromValue on the list relies on it.
Q_DECLARE_METATYPE(pelk::app::views::PortalShortcut)
Q_DECLARE_METATYPE(pelk::app::views::PortalShortcuts)

namespace pelk::app::views {

namespace {

// Waits for one portal request's Response: the request's object path is known before the call
// (the sender's unique name and the token we choose), so the signal is listened for before it can
// be sent.
class Answer : public QObject {
  Q_OBJECT
 public:
  Answer(QDBusConnection bus, const QString& path) : bus_(std::move(bus)), path_(path) {
    bus_.connect(kService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                 SLOT(take(uint, QVariantMap)));
  }
  ~Answer() override {
    bus_.disconnect(kService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                    SLOT(take(uint, QVariantMap)));
  }
  // The response code and results; none when the portal did not answer in time.
  std::optional<std::pair<uint, QVariantMap>> wait() {
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(this, &Answer::answered, &loop, &QEventLoop::quit);
    // A quit sent before exec is lost, so the loop runs only while no answer is stored. On a
    // timeout got_ is still empty, and that is what the caller receives.
    if (!got_) {
      bound.start(kAnswerWaitMs);
      loop.exec();
    }
    return got_;
  }

 signals:
  void answered();

 private slots:
  void take(uint code, const QVariantMap& results) {
    // Stored before the signal goes out, so got_ is filled by the time the loop in wait ends.
    got_ = std::make_pair(code, results);
    emit answered();
  }

 private:
  QDBusConnection bus_;
  QString path_;
  std::optional<std::pair<uint, QVariantMap>> got_;
};

class PortalHotkey final : public QObject, public PaletteKeys {
  Q_OBJECT
 public:
  explicit PortalHotkey(QDBusConnection bus) : bus_(std::move(bus)) {
    // Both the element and its list must be registered before a bind can marshal them.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(activated(QDBusMessage))))
      log_.error("palette shortcut: the portal's presses cannot be listened for: %{public}s",
                 bus_.lastError().message().toStdString());
  }
  ~PortalHotkey() override {
    release();
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                    SLOT(activated(QDBusMessage)));
  }

  // Constant, because the factory makes this object only after the portal has replied.
  bool available() const override { return true; }

  bool grab(const PaletteHotkey& hotkey) override {
    release();
    // A session binds once: each shortcut gets a session of its own.
    const QString sessionToken = token();
    auto created = request(QStringLiteral("CreateSession"),
                           [&](const QString& handle) {
                             return QVariantList{QVariantMap{{QStringLiteral("handle_token"), handle},
                                                             {QStringLiteral("session_handle_token"), sessionToken}}};
                           });
    // An empty result means the call failed or timed out; a code other than 0 means the portal
    // answered without granting the session.
    if (!created || created->first != 0) return refused("no session", created);
    const QString session = created->second.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty()) return refused("no session handle", created);
    // Kept before the bind, so that release can close this session if the bind fails.
    session_ = session;
    const PortalShortcuts shortcuts{
        {kShortcutId,
         {{QStringLiteral("description"), QStringLiteral("Search your drives")},
          {QStringLiteral("preferred_trigger"), QString::fromStdString(portalTrigger(hotkey))}}}};
    auto bound = request(QStringLiteral("BindShortcuts"), [&](const QString& handle) {
      // The session travels as an object path, a D-Bus type distinct from a string, hence the
      // wrapping.
      return QVariantList{QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString(),
                          QVariantMap{{QStringLiteral("handle_token"), handle}}};
    });
    if (!bound || bound->first != 0) {
      release();
      return refused("not bound", bound);
    }
    return true;
  }

  // Does nothing without a session, so grab and the destructor can call it unconditionally. The
  // Close is sent without waiting for its reply, and clearing the path makes activated drop
  // presses that still arrive.
  void release() override {
    if (session_.isEmpty()) return;
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    session_.clear();
  }

 private slots:
  // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options).
  void activated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || session_.isEmpty()) return;
    if (qdbus_cast<QDBusObjectPath>(args[0]).path() != session_ || args[1].toString() != kShortcutId) return;
    // Queued on the application object, so the handler runs from the event loop and not inside
    // this signal's delivery.
    if (pressed) QMetaObject::invokeMethod(QCoreApplication::instance(), pressed, Qt::QueuedConnection);
  }

 private:
  // Id128 gives 32 hex digits without braces or dashes, since a dash is not allowed in a D-Bus
  // object path, where this token ends up.
  static QString token() { return QStringLiteral("pelk") + QUuid::createUuid().toString(QUuid::Id128); }

  // Calls `method` with the arguments `args` makes of a fresh handle token and waits for the
  // request's Response.
  std::optional<std::pair<uint, QVariantMap>> request(const QString& method,
                                                      const std::function<QVariantList(const QString&)>& args) {
    const QString handle = token();
    // A unique name such as ":1.42" loses its colon and becomes "1_42", giving a path ending in
    // /request/1_42/ and the token.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    Answer answer(bus_, kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handle);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args(handle));
    // The reply only shows that the call was accepted; the outcome follows in the Response that
    // answer is already listening for.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
      log_.error("palette shortcut: the portal's %{public}s failed: %{public}s", method.toStdString(),
                 reply.errorMessage().toStdString());
      return std::nullopt;
    }
    return answer.wait();
  }

  // Returns false every time so that grab can log and fail in one statement. A bind answered with
  // code 1 logs "not bound (1)".
  bool refused(const char* what, const std::optional<std::pair<uint, QVariantMap>>& answer) {
    log_.log("palette shortcut: the portal answered %{public}s (%{public}s)", std::string(what),
             answer ? std::to_string(answer->first) : std::string("no answer"));
    return false;
  }

  QDBusConnection bus_;
  QString session_;
  desktop::AppLogger log_{"palette"};
};

}  // namespace

// Modifiers come out in this fixed order whatever way the flags were combined: Super and Shift
// with "K" give "SHIFT+LOGO+k".
std::string portalTrigger(const PaletteHotkey& hotkey) {
  std::string out;
  if (hotkey.modifiers & PaletteHotkey::kControl) out += "CTRL+";
  if (hotkey.modifiers & PaletteHotkey::kAlt) out += "ALT+";
  if (hotkey.modifiers & PaletteHotkey::kShift) out += "SHIFT+";
  if (hotkey.modifiers & PaletteHotkey::kSuper) out += "LOGO+";
  // The trigger names the key by its keysym: a letter in lower case, the space bar "space".
  std::string key = hotkey.key;
  // Only a single capital letter is lowered; longer names such as "Return" or "F5" pass through
  // unchanged.
  if (key == "Space") key = "space";
  else if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] - 'A' + 'a');
  return out + key;
}

std::shared_ptr<PaletteKeys> portalGlobalHotkey(const QDBusConnection& bus) {
  if (!bus.isConnected()) return nullptr;
  // The portal answers the interface's version only when it has the interface.
  QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  ask.setArguments({kInterface, QStringLiteral("version")});
  // Blocks the caller for at most five seconds. The version itself is not read: any proper reply
  // is enough.
  const QDBusMessage reply = bus.call(ask, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage) return nullptr;
  return std::make_shared<PortalHotkey>(bus);
}

}  // namespace pelk::app::views

#include "portal_hotkey.moc"

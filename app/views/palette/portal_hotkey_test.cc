// The palette's shortcut through a stand-in of the desktop portal's global shortcuts on a private
// bus: the launch binds the shortcut in a session of its own with its trigger in the portal's
// words, the portal's Activated signal toggles the palette (another session's or shortcut's does
// not), a change closes the old session and binds the new trigger, and a bind the portal refuses is
// the shortcut being taken, the old one bound again.
#include "portal_hotkey.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusMetaType>
#include <QThread>
#include <mutex>
#include <optional>

#include "app/spine/mounting/testing/manual_clock.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::app::views {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

}  // namespace

// One shortcut as the portal takes it: (s a{sv}); named in full, as the stand-in's exported slot
// names its type.
namespace portal_test {
struct Shortcut {
  QString id;
  QVariantMap properties;
};
inline QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& s) {
  out.beginStructure();
  out << s.id << s.properties;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& s) {
  in.beginStructure();
  in >> s.id >> s.properties;
  in.endStructure();
  return in;
}
}  // namespace portal_test
}  // namespace pelk::app::views

Q_DECLARE_METATYPE(pelk::app::views::portal_test::Shortcut)
Q_DECLARE_METATYPE(QList<pelk::app::views::portal_test::Shortcut>)

namespace pelk::app::views {
namespace {

// What the stand-in was asked, as lines, and the trigger it refuses (a desktop whose own shortcut
// that is); shared by its two faces.
struct Asked {
  std::vector<std::string> lines() {
    std::lock_guard hold(lock);
    return asked;
  }
  void note(std::string line) {
    std::lock_guard hold(lock);
    asked.push_back(std::move(line));
  }
  std::mutex lock;
  std::vector<std::string> asked;
  std::string session;
  std::string refused;
};

// A session's face: Close.
class StandInSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
 public:
  StandInSession(Asked& asked, QObject* parent) : QObject(parent), asked_(asked) {}
 public slots:
  void Close(const QDBusMessage& message) { asked_.note("Close " + message.path().toStdString()); }

 private:
  Asked& asked_;
};

// The portal's face, answering from a thread of its own: each call's request answered at once,
// its Response sent on the request's path after the reply.
class StandInPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ version)
 public:
  // The session's face is its child, so it answers on the same thread, in the order of the calls.
  StandInPortal(Asked& asked, QDBusConnection bus)
      : asked_(asked), bus_(std::move(bus)), session_(new StandInSession(asked, this)) {}
  uint version() const { return 1; }

 public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
    const QString session = kPath + "/session/" + sender(message) + "/" + options.value("session_handle_token").toString();
    {
      std::lock_guard hold(asked_.lock);
      asked_.session = session.toStdString();
    }
    bus_.unregisterObject(session);
    bus_.registerObject(session, session_, QDBusConnection::ExportAllSlots);
    asked_.note("CreateSession");
    return answer(message, options.value("handle_token").toString(), 0, {{"session_handle", session}});
  }
  QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<pelk::app::views::portal_test::Shortcut>& shortcuts, const QString&,
                                const QVariantMap& options, const QDBusMessage& message) {
    std::string line = "BindShortcuts " + session.path().toStdString();
    uint code = 0;
    for (const portal_test::Shortcut& s : shortcuts) {
      const std::string trigger = s.properties.value("preferred_trigger").toString().toStdString();
      line += " " + s.id.toStdString() + "=" + trigger + " \"" + s.properties.value("description").toString().toStdString() + "\"";
      std::lock_guard hold(asked_.lock);
      if (trigger == asked_.refused) code = 1;
    }
    asked_.note(line);
    return answer(message, options.value("handle_token").toString(), code, {});
  }

 private:
  static QString sender(const QDBusMessage& message) {
    return QString(message.service()).mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  }
  // The request's path in the reply, then its Response on that path.
  QDBusObjectPath answer(const QDBusMessage& message, const QString& token, uint code, const QVariantMap& results) {
    const QString request = kPath + "/request/" + sender(message) + "/" + token;
    message.setDelayedReply(true);
    bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
    response << code << results;
    bus_.send(response);
    return {};
  }

  Asked& asked_;
  QDBusConnection bus_;
  StandInSession* session_;
};

class PortalHotkey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "portal_hotkey_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  void SetUp() override {
    ASSERT_FALSE(bus.address().empty()) << bus.why();
    const QString address = QString::fromStdString(bus.address());
    service = QDBusConnection::connectToBus(address, QStringLiteral("portal-stand-in"));
    qDBusRegisterMetaType<portal_test::Shortcut>();
    qDBusRegisterMetaType<QList<portal_test::Shortcut>>();
    portal.emplace(asked, service);
    thread.start();
    portal->moveToThread(&thread);
    ASSERT_TRUE(service.registerObject(kPath, &*portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(service.registerService(kService));
    client = QDBusConnection::connectToBus(address, QStringLiteral("portal-client"));
  }
  void TearDown() override {
    service.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    thread.quit();
    thread.wait();
    portal.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-stand-in"));
  }

  PaletteServices services(std::shared_ptr<PaletteKeys> keys) {
    PaletteServices s;
    s.clock = std::make_shared<mounting::testing::ManualClock>();
    s.keys = std::move(keys);
    return s;
  }
  // The portal's Activated signal for `session` and `id`.
  void activate(const std::string& session, const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "Activated");
    signal << QVariant::fromValue(QDBusObjectPath(QString::fromStdString(session))) << id << qulonglong(0)
           << QVariantMap();
    service.send(signal);
  }

  desktop::testing::SecretServiceBus bus{false};
  QDBusConnection service{QStringLiteral("none")};
  QDBusConnection client{QStringLiteral("none")};
  QThread thread;
  Asked asked;
  std::optional<StandInPortal> portal;
  std::string lastSession() {
    std::lock_guard hold(asked.lock);
    return asked.session;
  }
  void refuse(std::string trigger) {
    std::lock_guard hold(asked.lock);
    asked.refused = std::move(trigger);
  }
};

TEST_F(PortalHotkey, TheLaunchBindsAndActivatedToggles) {
  auto keys = portalGlobalHotkey(client);
  ASSERT_TRUE(keys);
  PaletteController palette(services(keys));
  palette.registerHotkey();
  EXPECT_TRUE(palette.hotkeyRegistered());
  EXPECT_FALSE(palette.hotkeyProblem().has_value());
  const std::string session = lastSession();
  EXPECT_EQ(asked.lines(), (std::vector<std::string>{
                                "CreateSession",
                                "BindShortcuts " + session + " palette=CTRL+SHIFT+space \"Search your drives\""}));

  // Another session's press or another shortcut is none of the palette's.
  activate(kPath.toStdString() + "/session/other/x", "palette");
  activate(session, "other");
  activate(session, "palette");
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return palette.presented(); }));
  activate(session, "palette");
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return !palette.presented(); }));
}

TEST_F(PortalHotkey, AChangeBindsAnewAndARefusalIsTaken) {
  auto keys = portalGlobalHotkey(client);
  ASSERT_TRUE(keys);
  PaletteController palette(services(keys));
  palette.registerHotkey();
  const std::string first = lastSession();

  palette.changeHotkey(45, PaletteHotkey::kSuper | PaletteHotkey::kShift, "K");
  EXPECT_FALSE(palette.hotkeyProblem().has_value());
  const std::string second = lastSession();
  ASSERT_NE(second, first);
  auto lines = asked.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Close " + first);
  EXPECT_EQ(lines[4], "BindShortcuts " + second + " palette=SHIFT+LOGO+k \"Search your drives\"");

  // The desktop refuses Ctrl+Alt+K: taken, that bind's session closed, and Shift+Super+K bound
  // again in a session of its own.
  refuse("CTRL+ALT+k");
  palette.changeHotkey(45, PaletteHotkey::kControl | PaletteHotkey::kAlt, "K");
  EXPECT_EQ(palette.hotkeyProblem(), "Ctrl+Alt+K is taken by another app. Try another.");
  EXPECT_TRUE(palette.hotkeyRegistered());
  EXPECT_EQ(PaletteHotkey::text(palette.hotkey()), "Shift+Super+K");
  lines = asked.lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[5], "Close " + second);
  const std::string refused = lines[7].substr(14, lines[7].find(" palette=") - 14);
  EXPECT_EQ(lines[7], "BindShortcuts " + refused + " palette=CTRL+ALT+k \"Search your drives\"");
  EXPECT_EQ(lines[8], "Close " + refused);
  EXPECT_EQ(lines[10], "BindShortcuts " + lastSession() + " palette=SHIFT+LOGO+k \"Search your drives\"");
}

TEST_F(PortalHotkey, ABusWithoutThePortalHasNone) {
  service.unregisterService(kService);
  EXPECT_FALSE(portalGlobalHotkey(client));
}

TEST(PortalTrigger, NamesTheKeyByItsKeysym) {
  struct Case {
    PaletteHotkey hotkey;
    std::string trigger;
  };
  const Case cases[] = {
      {{}, "CTRL+SHIFT+space"},
      {{45, PaletteHotkey::kSuper | PaletteHotkey::kShift, "K"}, "SHIFT+LOGO+k"},
      {{36, PaletteHotkey::kAlt | PaletteHotkey::kControl, "Return"}, "CTRL+ALT+Return"},
      {{71, PaletteHotkey::kSuper, "F5"}, "LOGO+F5"},
  };
  for (const Case& c : cases) EXPECT_EQ(portalTrigger(c.hotkey), c.trigger) << c.trigger;
}

}  // namespace
}  // namespace pelk::app::views

#include "portal_hotkey_test.moc"

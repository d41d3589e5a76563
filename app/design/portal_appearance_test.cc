// The desktop's colour scheme and contrast followed through a settings portal of the test's own on
// a private session bus. The one following is a fresh process of this program on that bus (as the
// application is, its first use of the bus being the portal): it says what it follows on each
// change, the scheme and contrast as reported and what a view reads, and the test compares that
// with what the portal sent. Read at start, each SettingChanged as the portal sends it is followed;
// another group's keys and another program's signals are not.
#include "portal_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/design/testing/settings_portal.h"
#include "appearance.h"
#include "platform/desktop/testing/secret_service_bus.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

namespace pelk::design {
namespace {

using testing::SettingsPortal;

const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kScheme = QStringLiteral("color-scheme");
const QString kContrast = QStringLiteral("contrast");
constexpr char kFollow[] = "--follow";

// The following process: a view of the design's environment and the portal followed on the
// session bus, a line said at start and at each change of the appearance.
int followAndSay(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Pelk.Design\nItem { property bool dark: Environment.dark\n"
                    "  property color bg: Environment.palette.bg }",
                    QUrl());
  std::unique_ptr<QObject> view(component.create());
  if (!view) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 2;
  }
  PortalAppearance portal(Appearance::instance());
  const auto say = [&] {
    const std::optional<bool> dark = Appearance::instance()->systemDark();
    std::printf("system=%s contrast=%d view=%s bg=%s\n", !dark ? "none" : *dark ? "dark" : "light",
                Appearance::instance()->systemContrast() ? 1 : 0, view->property("dark").toBool() ? "dark" : "light",
                qPrintable(view->property("bg").value<QColor>().name()));
    std::fflush(stdout);
  };
  QObject::connect(Appearance::instance(), &Appearance::changed, &app, say);
  say();
  return app.exec();
}

// The following process seen from the test: the last line it said.
class Follower {
 public:
  explicit Follower(const QString& address) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kFollow)});
  }
  ~Follower() {
    process_.kill();
    process_.waitForFinished();
  }

  // Waits (bounded) until the last line said holds `wanted`; answers the last line.
  QString waitFor(const std::function<bool(const QString&)>& wanted) {
    QDeadlineTimer guard(30000);
    while (!(last_.isEmpty() ? false : wanted(last_)) && !guard.hasExpired() && process_.state() != QProcess::NotRunning) {
      process_.waitForReadyRead(50);
      while (process_.canReadLine()) last_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    return last_;
  }
  QString waitFor(const QString& part) {
    return waitFor([&](const QString& line) { return line.contains(part); });
  }
  // The first line, said once it has read the portal.
  QString started() {
    return waitFor([](const QString&) { return true; });
  }

 private:
  QProcess process_;
  QString last_;
};

QString field(const QString& line, const QString& name) {
  for (const QString& part : line.split(QLatin1Char(' '))) {
    if (part.startsWith(name + QLatin1Char('='))) return part.mid(name.size() + 1);
  }
  return {};
}

class PortalAppearanceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    bus_ = std::make_unique<desktop::testing::SecretServiceBus>(false);
    QVERIFY2(!bus_->address().empty(), bus_->why().c_str());
    address_ = QString::fromStdString(bus_->address());
  }

  void init() {
    portal_ = std::make_unique<SettingsPortal>(address_);
    QVERIFY(portal_->serving());
  }

  void cleanup() { portal_.reset(); }

  void cleanupTestCase() { bus_.reset(); }

  void theSchemeAndContrastAreReadAtStart() {
    portal_->set(kGroup, kScheme, uint(1));
    portal_->set(kGroup, kContrast, uint(1));
    Follower follower(address_);
    const QString line = follower.started();
    QCOMPARE(field(line, "system"), QStringLiteral("dark"));
    QCOMPARE(field(line, "contrast"), QStringLiteral("1"));
    QCOMPARE(field(line, "view"), QStringLiteral("dark"));
  }

  void withoutTheKeysNothingIsReported() {
    Follower follower(address_);
    const QString line = follower.started();
    QVERIFY(portal_->reads() >= 2);
    QCOMPARE(field(line, "system"), QStringLiteral("none"));
    QCOMPARE(field(line, "view"), QStringLiteral("light"));
  }

  void eachChangeOfTheSchemeIsFollowed_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefer dark") << QVariant(uint(1)) << true;
    QTest::newRow("no preference") << QVariant(uint(0)) << false;
    QTest::newRow("prefer light") << QVariant(uint(2)) << false;
    QTest::newRow("dark as a signed number") << QVariant(int(1)) << true;
    // Some desktops' portals wrap the value once more than the signal's own variant.
    QTest::newRow("dark in a variant inside the variant") << QVariant::fromValue(QDBusVariant(uint(1))) << true;
    QTest::newRow("light in a variant inside the variant") << QVariant::fromValue(QDBusVariant(uint(2))) << false;
  }

  // Each change turns what the views read too: their environment's dark and their palette.
  void eachChangeOfTheSchemeIsFollowed() {
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    const QString was = dark ? QStringLiteral("light") : QStringLiteral("dark");
    const QString now = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // From the opposite, so that the change is one.
    portal_->set(kGroup, kScheme, uint(dark ? 0 : 1));
    Follower follower(address_);
    const QString before = follower.started();
    QCOMPARE(field(before, "view"), was);
    portal_->change(kGroup, kScheme, value);
    const QString after = follower.waitFor("system=" + now);
    QCOMPARE(field(after, "system"), now);
    QCOMPARE(field(after, "view"), now);
    QVERIFY(field(after, "bg") != field(before, "bg"));
  }

  void aChangeOfContrastIsFollowedBothWays() {
    Follower follower(address_);
    follower.started();
    portal_->change(kGroup, kContrast, uint(1));
    QCOMPARE(field(follower.waitFor("contrast=1"), "contrast"), QStringLiteral("1"));
    portal_->change(kGroup, kContrast, uint(0));
    QCOMPARE(field(follower.waitFor("contrast=0"), "contrast"), QStringLiteral("0"));
  }

  // A desktop starts its portal when it is first asked, or again after it ended; a portal that
  // comes after the program has its changes followed.
  void aPortalThatComesLaterIsFollowed() {
    portal_.reset();
    Follower follower(address_);
    QCOMPARE(field(follower.started(), "system"), QStringLiteral("none"));
    portal_ = std::make_unique<SettingsPortal>(address_);
    QVERIFY(portal_->serving());
    portal_->change(kGroup, kScheme, uint(1));
    QCOMPARE(field(follower.waitFor("system=dark"), "system"), QStringLiteral("dark"));
  }

  // A portal that comes holding the person's dark choice announces nothing; it is read as it comes.
  void aPortalThatComesHoldingAChoiceIsReadAsItComes() {
    portal_.reset();
    Follower follower(address_);
    QCOMPARE(field(follower.started(), "system"), QStringLiteral("none"));
    portal_ = std::make_unique<SettingsPortal>(address_, std::vector<SettingsPortal::Setting>{{kGroup, kScheme, uint(1)}});
    QVERIFY(portal_->serving());
    QCOMPARE(field(follower.waitFor("system=dark"), "system"), QStringLiteral("dark"));
  }

  // Signals that are not the portal's scheme: each is followed by a contrast change from the
  // portal, which arrives after it, so by then it has been heard and left alone.
  void otherGroupsAndOtherProgramsAreNotFollowed() {
    Follower follower(address_);
    follower.started();
    portal_->change(QStringLiteral("org.gnome.desktop.interface"), kScheme, uint(1));
    portal_->change(kGroup, kContrast, uint(1));
    QCOMPARE(field(follower.waitFor("contrast=1"), "system"), QStringLiteral("none"));

    const QString name = QStringLiteral("not the portal");
    {
      QDBusConnection other = QDBusConnection::connectToBus(address_, name);
      QDBusMessage signal = QDBusMessage::createSignal(SettingsPortal::kPath, SettingsPortal::kInterface,
                                                       QStringLiteral("SettingChanged"));
      signal << kGroup << kScheme << QVariant::fromValue(QDBusVariant(uint(1)));
      QVERIFY(other.send(signal));
      // A call answered on the same connection: the bus has taken the signal before the marker.
      const QDBusMessage id = other.call(QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
      QCOMPARE(id.type(), QDBusMessage::ReplyMessage);
    }
    QDBusConnection::disconnectFromBus(name);
    portal_->change(kGroup, kContrast, uint(0));
    QCOMPARE(field(follower.waitFor("contrast=0"), "system"), QStringLiteral("none"));
  }

 private:
  std::unique_ptr<desktop::testing::SecretServiceBus> bus_;
  QString address_;
  std::unique_ptr<SettingsPortal> portal_;
};

}  // namespace
}  // namespace pelk::design

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], pelk::design::kFollow) == 0) return pelk::design::followAndSay(argc, argv);
  QCoreApplication app(argc, argv);
  pelk::design::PortalAppearanceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "portal_appearance_test.moc"

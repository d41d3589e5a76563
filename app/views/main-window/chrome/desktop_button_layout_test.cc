// The desktop's button-layout setting read through a settings portal of the test's own on a private
// session bus, and through a settings tool of the test's own where the portal cannot answer. The
// reader is a fresh process of this program on that bus (as the application is): it says the
// setting at start and at each change, and the test compares that with what it was given. Read at
// start, each SettingChanged of the key is followed; another key or group is not. What the tool
// prints is read as the desktop's tool prints it.
#include "app/views/main-window/chrome/desktop_button_layout.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/design/testing/settings_portal.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::app::views {
namespace {

using design::testing::SettingsPortal;

const QString kGroup = QStringLiteral("org.gnome.desktop.wm.preferences");
const QString kKey = QStringLiteral("button-layout");
constexpr char kFollow[] = "--follow";

int followAndSay(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  DesktopButtonLayout* desktop = DesktopButtonLayout::shared();
  const auto say = [desktop] {
    std::printf("setting=[%s]\n", qPrintable(desktop->setting()));
    std::fflush(stdout);
  };
  QObject::connect(desktop, &DesktopButtonLayout::changed, &app, say);
  say();
  return app.exec();
}

// The reading process seen from the test: the last line it said.
class Follower {
 public:
  Follower(const QString& address, const QString& toolDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Only the test's own tool can be found: the machine's desktop settings play no part.
    env.insert(QStringLiteral("PATH"), toolDir);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kFollow)});
  }
  ~Follower() {
    process_.kill();
    process_.waitForFinished();
  }

  // Waits (bounded: only a hang ends it) until the last line says `setting`; answers the last one.
  QString waitFor(const QString& setting) {
    const QString wanted = QStringLiteral("setting=[%1]").arg(setting);
    QDeadlineTimer guard(30000);
    while (last_ != wanted && !guard.hasExpired() && process_.state() != QProcess::NotRunning) {
      process_.waitForReadyRead(50);
      while (process_.canReadLine()) last_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    return last_;
  }

 private:
  QProcess process_;
  QString last_;
};

QString said(const QString& setting) { return QStringLiteral("setting=[%1]").arg(setting); }

}  // namespace

class DesktopButtonLayoutTest : public QObject {
  Q_OBJECT

  std::unique_ptr<desktop::testing::SecretServiceBus> bus_;
  QString address_;
  QTemporaryDir tools_;

  // A settings tool that prints `printed` for the key and fails for anything else.
  void toolPrints(const QString& printed) {
    QFile tool(tools_.filePath(QStringLiteral("gsettings")));
    QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tool.write(QStringLiteral("#!/bin/sh\n[ \"$1 $2 $3\" = \"get %1 %2\" ] || exit 1\nprintf '%s\\n' \"%3\"\n")
                   .arg(kGroup, kKey, printed)
                   .toUtf8());
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

 private slots:
  void initTestCase() {
    bus_ = std::make_unique<desktop::testing::SecretServiceBus>(false);
    QVERIFY2(!bus_->address().empty(), bus_->why().c_str());
    address_ = QString::fromStdString(bus_->address());
    QVERIFY(tools_.isValid());
  }

  void cleanup() { QFile::remove(tools_.filePath(QStringLiteral("gsettings"))); }

  void cleanupTestCase() { bus_.reset(); }

  void thePortalsSettingIsReadAndFollowed() {
    SettingsPortal portal(address_, {{kGroup, kKey, QStringLiteral(":minimize,maximize,close")}});
    QVERIFY(portal.serving());
    toolPrints(QStringLiteral("'close,minimize,maximize:'"));  // not asked while the portal answers
    Follower follower(address_, tools_.path());
    const QString allOnTheRight = QStringLiteral(":minimize,maximize,close");
    QCOMPARE(follower.waitFor(allOnTheRight), said(allOnTheRight));
    portal.change(kGroup, kKey, QStringLiteral("close,minimize:"));
    QCOMPARE(follower.waitFor(QStringLiteral("close,minimize:")), said(QStringLiteral("close,minimize:")));
    // Another group's key of the same name, then another key of the group; the last change, which
    // arrives after them, says they were heard and left alone.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), kKey, QStringLiteral("maximize:"));
    portal.change(kGroup, QStringLiteral("theme"), QStringLiteral("Adwaita"));
    portal.change(kGroup, kKey, QStringLiteral("appmenu:close"));
    QCOMPARE(follower.waitFor(QStringLiteral("appmenu:close")), said(QStringLiteral("appmenu:close")));
  }

  // A portal that does not offer the key (or no portal at all): the settings tool answers.
  void withoutThePortalTheToolAnswers_data() {
    QTest::addColumn<bool>("portal");
    QTest::newRow("a portal without the key") << true;
    QTest::newRow("no portal") << false;
  }

  void withoutThePortalTheToolAnswers() {
    QFETCH(bool, portal);
    std::unique_ptr<SettingsPortal> serving;
    if (portal) {
      serving = std::make_unique<SettingsPortal>(address_);
      QVERIFY(serving->serving());
    }
    toolPrints(QStringLiteral("'close,minimize,maximize:'"));
    Follower follower(address_, tools_.path());
    const QString allOnTheLeft = QStringLiteral("close,minimize,maximize:");
    QCOMPARE(follower.waitFor(allOnTheLeft), said(allOnTheLeft));
  }

  // Neither answers: the desktop's own choice stays, close alone on the right.
  void withNeitherTheDesktopsOwnChoiceStays() {
    Follower follower(address_, tools_.path());
    QCOMPARE(follower.waitFor(QStringLiteral("appmenu:close")), said(QStringLiteral("appmenu:close")));
  }

  void whatTheToolPrintsIsRead_data() {
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("setting");  // "<none>" for none
    QTest::newRow("quoted") << "'appmenu:close'\n" << "appmenu:close";
    QTest::newRow("empty") << "''" << "";
    QTest::newRow("an escaped quote") << "'close,it\\'s:'" << "close,it's:";
    QTest::newRow("an escaped backslash") << "'a\\\\b'" << "a\\b";
    QTest::newRow("not quoted") << "appmenu:close" << "<none>";
    QTest::newRow("an error's words") << "No such schema" << "<none>";
    QTest::newRow("nothing") << "" << "<none>";
  }

  void whatTheToolPrintsIsRead() {
    QFETCH(QString, printed);
    QFETCH(QString, setting);
    const std::optional<QString> read = DesktopButtonLayout::fromSettingsTool(printed);
    QCOMPARE(read.has_value() ? *read : QStringLiteral("<none>"), setting);
  }
};

}  // namespace pelk::app::views

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], pelk::app::views::kFollow) == 0) return pelk::app::views::followAndSay(1, argv);
  }
  QGuiApplication app(argc, argv);
  pelk::app::views::DesktopButtonLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "desktop_button_layout_test.moc"

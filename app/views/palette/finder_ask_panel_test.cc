// The panel of the file manager's online-only questions, answering on a private session bus: a
// confirmation sends one signal with the token as it came, Cancel, Return and Escape send none,
// a token already asked opens nothing more, a ninth question is dropped, a window the desktop
// closes is a no that frees its place, and each step writes its line.
#include "app/views/palette/finder_ask_panel.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QCloseEvent>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "platform/desktop/testing/log_capture.h"
#include "platform/desktop/testing/secret_service_bus.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PalettePlugin)

// The libraries below Qt keep what they made until exit (the program's test environment
// suppresses the same; a test of this runner does not get that environment).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace pelk::app::views {
namespace {

// Records every OnlineOnlyConfirmed on the bus, as the extension would hear it.
class Listener : public QObject {
  Q_OBJECT
 public:
  explicit Listener(QDBusConnection bus) {
    ok = bus.connect(QString(), QStringLiteral("/com/omberlux/pelkos/finder"),
                     QStringLiteral("com.omberlux.pelkos.finder"), QStringLiteral("OnlineOnlyConfirmed"), this,
                     SLOT(heard(QString)));
  }
  bool ok = false;
  QStringList tokens;
 public slots:
  void heard(const QString& token) { tokens << token; }
};

struct FinderAskPanelTest : ::testing::Test {
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "finder_ask_panel_test";
    static char* argv[] = {name, nullptr};
    // Headless: the windows are real, drawn by software on no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    app = new QGuiApplication(argc, argv);
    bus = new desktop::testing::SecretServiceBus(false);
  }
  static void TearDownTestSuite() {
    delete bus;
    bus = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(bus->address().empty()) << bus->why();
    sender = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "sender");
    hearer = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "hearer");
    ASSERT_TRUE(sender.isConnected() && hearer.isConnected());
    listener = std::make_unique<Listener>(hearer);
    ASSERT_TRUE(listener->ok);
    panel = std::make_unique<FinderAskPanel>(&engine, onlineOnlyConfirmedOn(sender));
  }
  void TearDown() override {
    panel.reset();
    listener.reset();
    QDBusConnection::disconnectFromBus("sender");
    QDBusConnection::disconnectFromBus("hearer");
  }
  // Waits, bounded, until the listener heard `count` signals; a ping through the bus after that
  // shows that no further one was on its way.
  void settle() {
    QDBusMessage ping = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetId");
    sender.call(ping);
    hearer.call(ping);
    QCoreApplication::processEvents();
  }
  QQuickItem* key(const std::string& token, const char* name) {
    QQuickWindow* w = panel->window(token);
    return w ? w->findChild<QQuickItem*>(name) : nullptr;
  }
  void press(const std::string& token, Qt::Key key) { QTest::keyClick(panel->window(token), key); }
  void click(QQuickItem* item) {
    ASSERT_TRUE(item);
    const QPointF middle(item->width() / 2, item->height() / 2);
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, item->mapToScene(middle).toPoint());
  }

  static inline QGuiApplication* app = nullptr;
  static inline desktop::testing::SecretServiceBus* bus = nullptr;
  QQmlEngine engine;
  QDBusConnection sender{QString()};
  QDBusConnection hearer{QString()};
  std::unique_ptr<Listener> listener;
  std::unique_ptr<FinderAskPanel> panel;
  desktop::testing::LogCapture log;
};

FinderAsk::Ask askFor(const std::string& token, const std::string& name = "Report.pdf") {
  return {token, FinderAsk::onlineOnlyQuestion({name}, std::nullopt)};
}

const std::string kLower = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

TEST_F(FinderAskPanelTest, ConfirmingSendsOneSignalWithTheTokenAsItCame) {
  panel->ask(askFor(kLower));
  QQuickWindow* w = panel->window(kLower);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->modality(), Qt::NonModal);
  EXPECT_EQ(w->title(), "Make Report.pdf online only?");
  QQuickItem* confirm = key(kLower, "askConfirm");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->property("text").toString(), "Make Online Only");
  click(confirm);
  EXPECT_EQ(panel->openCount(), 0u);
  // A second press of the same key, as from a window not yet gone, answers nothing more.
  panel->yes(QString::fromStdString(kLower));
  QTRY_COMPARE_WITH_TIMEOUT(listener->tokens.size(), 1, 10000);
  settle();
  EXPECT_EQ(listener->tokens, QStringList{QString::fromStdString(kLower)});
  EXPECT_EQ(log.matching("make online only: asking Make Report.pdf online only?").size(), 1u);
  EXPECT_EQ(log.matching("make online only: confirmed; handing it back to Finder").size(), 1u);
}

TEST_F(FinderAskPanelTest, CancelReturnAndEscapeSendNothing) {
  using Way = std::function<void(FinderAskPanelTest&, const std::string&)>;
  const struct {
    const char* how;
    Way answer;
  } ways[] = {
      {"Cancel", [](FinderAskPanelTest& f, const std::string& t) { f.click(f.key(t, "askCancel")); }},
      {"Return", [](FinderAskPanelTest& f, const std::string& t) { f.press(t, Qt::Key_Return); }},
      {"Escape", [](FinderAskPanelTest& f, const std::string& t) { f.press(t, Qt::Key_Escape); }},
  };
  int n = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    const std::string token = "00000000-0000-0000-0000-00000000000" + std::to_string(n++);
    panel->ask(askFor(token));
    ASSERT_TRUE(panel->window(token));
    panel->window(token)->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(panel->window(token)->isActive(), 10000);
    way.answer(*this, token);
    EXPECT_EQ(panel->window(token), nullptr);
  }
  settle();
  EXPECT_TRUE(listener->tokens.isEmpty());
  EXPECT_EQ(log.matching("make online only: cancelled; nothing sent").size(), 3u);
}

TEST_F(FinderAskPanelTest, ARepeatedTokenOpensNothingAndANinthQuestionIsDropped) {
  for (int i = 0; i < 8; ++i) panel->ask(askFor("00000000-0000-0000-0000-00000000010" + std::to_string(i)));
  EXPECT_EQ(panel->openCount(), 8u);
  QQuickWindow* first = panel->window("00000000-0000-0000-0000-000000000100");
  panel->ask(askFor("00000000-0000-0000-0000-000000000100", "Other.mov"));
  EXPECT_EQ(panel->openCount(), 8u);
  EXPECT_EQ(panel->window("00000000-0000-0000-0000-000000000100"), first);
  EXPECT_EQ(first->title(), "Make Report.pdf online only?");
  panel->ask(askFor("00000000-0000-0000-0000-000000000200"));
  EXPECT_EQ(panel->openCount(), 8u);
  EXPECT_EQ(panel->window("00000000-0000-0000-0000-000000000200"), nullptr);
  EXPECT_EQ(log.matching("dropping 00000000-0000-0000-0000-000000000200").size(), 1u);
  EXPECT_EQ(log.matching("make online only: asking").size(), 8u);
  // Once one is answered there is room again.
  panel->no(QStringLiteral("00000000-0000-0000-0000-000000000103"));
  panel->ask(askFor("00000000-0000-0000-0000-000000000200"));
  EXPECT_NE(panel->window("00000000-0000-0000-0000-000000000200"), nullptr);
}

TEST_F(FinderAskPanelTest, AWindowClosedByTheDesktopIsANoAndFreesItsPlace) {
  // More closes than the panel holds questions: a closed window that stayed held would leave no
  // room for the last question.
  constexpr size_t kCloses = FinderAskPanel::kMostOpen + 1;
  for (size_t i = 0; i < kCloses; ++i) {
    SCOPED_TRACE(i);
    const std::string token = std::string("00000000-0000-0000-0000-0000000003") + (i < 10 ? "0" : "") + std::to_string(i);
    panel->ask(askFor(token));
    QPointer<QQuickWindow> w = panel->window(token);
    ASSERT_TRUE(w);
    // What the window manager sends for the title bar's close button or Alt+F4.
    QCloseEvent close;
    QCoreApplication::sendEvent(w, &close);
    EXPECT_FALSE(w && w->isVisible());
    EXPECT_EQ(panel->window(token), nullptr);
    // A second close of the same window answers nothing more.
    if (w) QCoreApplication::sendEvent(w, &close);
  }
  EXPECT_EQ(panel->openCount(), 0u);
  EXPECT_EQ(log.matching("make online only: cancelled; nothing sent").size(), kCloses);

  const std::string last = "00000000-0000-0000-0000-000000000399";
  panel->ask(askFor(last));
  ASSERT_TRUE(panel->window(last));
  click(key(last, "askConfirm"));
  QTRY_COMPARE_WITH_TIMEOUT(listener->tokens.size(), 1, 10000);
  settle();
  EXPECT_EQ(listener->tokens, QStringList{QString::fromStdString(last)});
  EXPECT_TRUE(log.matching("dropping").empty());
}

}  // namespace
}  // namespace pelk::app::views

#include "finder_ask_panel_test.moc"

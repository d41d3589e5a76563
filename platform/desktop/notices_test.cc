#include "platform/desktop/notices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>

#include "platform/desktop/testing/notice_server.h"

namespace pelk::desktop {
namespace {

class NoticesTest : public ::testing::Test {
 protected:
  NoticesTest() : app_(argc_, argv_) {}

  QDBusConnection busOf(const testing::NoticeServer& server, const QString& name) {
    return QDBusConnection::connectToBus(QString::fromStdString(server.busAddress()), name);
  }
  // Runs the event loop until done() holds (a guard of a minute stops a hang, it times nothing).
  bool until(const std::function<bool()>& done) {
    QDeadlineTimer guard(60000);
    while (!done() && !guard.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return done();
  }
  // dunst counts what it shows; it settles after each call, so the loop waits for the expected value.
  bool displayed(const testing::NoticeServer& server, const std::string& count) {
    return until([&] { return server.dunstctl("count displayed") == count; });
  }

  int argc_ = 1;
  char name_[16] = "notices_tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_;
};

TEST_F(NoticesTest, AuthorisedOnlyWhereAServerAnswers) {
  testing::NoticeServer server;
  ASSERT_TRUE(server.why().empty()) << server.why();
  DesktopNotices notices(busOf(server, "with-server"));
  EXPECT_TRUE(notices.authorised());

  testing::SecretServiceBus bare(false);
  ASSERT_FALSE(bare.address().empty()) << bare.why();
  DesktopNotices without(QDBusConnection::connectToBus(QString::fromStdString(bare.address()), "bare"));
  EXPECT_FALSE(without.authorised());
  EXPECT_FALSE(without.post("n", "t", "b", {}));
}

TEST_F(NoticesTest, ReplacingShowsOnceAndPrefixRemovalClosesEach) {
  testing::NoticeServer server;
  ASSERT_TRUE(server.why().empty()) << server.why();
  DesktopNotices notices(busOf(server, "replace"));
  ASSERT_TRUE(notices.post("refusals.drive1", "Can't open", "first", {}));
  ASSERT_TRUE(notices.post("refusals.drive1", "Can't open", "second", {}));
  EXPECT_TRUE(displayed(server, "1"));
  ASSERT_TRUE(notices.post("refusals.drive2", "Can't open", "other", {}));
  ASSERT_TRUE(notices.post("conflicts.drive1", "Conflict", "kept", {}));
  EXPECT_TRUE(displayed(server, "3"));

  notices.removeWithPrefix("refusals.");
  EXPECT_TRUE(displayed(server, "1"));
  EXPECT_EQ(notices.showing(), QStringList{"conflicts.drive1"});
  notices.remove({"conflicts.drive1"});
  EXPECT_TRUE(displayed(server, "0"));
}

TEST_F(NoticesTest, AClickDeliversItsUserInfoOnceOnTheGuiThread) {
  testing::NoticeServer server;
  ASSERT_TRUE(server.why().empty()) << server.why();
  DesktopNotices notices(busOf(server, "click"));
  QList<QVariantMap> delivered;
  bool on_gui = true;
  QObject::connect(&notices, &DesktopNotices::activated, [&](const QVariantMap& info) {
    delivered << info;
    on_gui = on_gui && QThread::currentThread() == app_.thread();
  });
  QVariantMap info{{"com.omberlux.pelkos.conflictDriveID", "01hzx3q9k7abcdefghjkmnpqrs"}};
  ASSERT_TRUE(notices.post("conflicts.d", "Conflict", "kept both", info));
  ASSERT_TRUE(displayed(server, "1"));
  server.dunstctl("action 0");
  EXPECT_TRUE(until([&] { return !delivered.isEmpty(); }));
  // A second click on the same notice delivers nothing more. dunstctl returns once dunst acted, and
  // a call answered by dunst after that reaches us behind any signal it sent for the click.
  server.dunstctl("action 0");
  EXPECT_TRUE(notices.authorised());
  QCoreApplication::processEvents();
  ASSERT_EQ(delivered.size(), 1);
  EXPECT_EQ(delivered[0], info);
  EXPECT_TRUE(on_gui);
}

// dunst reads markup in bodies (it says "body-markup" among its capabilities): a teammate's name
// that looks like markup reaches it as entities, so it shows those very characters, and the
// summary, never markup, as it was given.
TEST_F(NoticesTest, ABodyReachesAServerReadingMarkupAsItsOwnCharacters) {
  testing::NoticeServer server;
  ASSERT_TRUE(server.why().empty()) << server.why();
  DesktopNotices notices(busOf(server, "markup"));
  const QString title = "<b>Ann</b> & Co";
  const QString body = "<b>Ann</b> & \"Co\" <img src=\"http://127.0.0.1:9/pixel.png\"> joined";
  ASSERT_TRUE(notices.post("joined.ann", title, body, {}));
  ASSERT_TRUE(displayed(server, "1"));
  server.dunstctl("close-all");
  QJsonObject shown;
  ASSERT_TRUE(until([&] {
    const QJsonArray history =
        QJsonDocument::fromJson(QByteArray::fromStdString(server.dunstctl("history"))).object()["data"].toArray();
    if (history.isEmpty() || history[0].toArray().isEmpty()) return false;
    shown = history[0].toArray()[0].toObject();
    return true;
  }));
  EXPECT_EQ(shown["summary"].toObject()["data"].toString(), title);
  EXPECT_EQ(shown["body"].toObject()["data"].toString(),
            "&lt;b&gt;Ann&lt;/b&gt; &amp; &quot;Co&quot; &lt;img src=&quot;http://127.0.0.1:9/pixel.png&quot;&gt; joined");
}

}  // namespace
}  // namespace pelk::desktop

// The move offer's alert window, headless: its texts and buttons, and the answer of a pressed
// button, of Return and of closing the window.
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/spine/links/link_router.h"
#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/move_offer.h"
#include "app/spine/relocation/views/relocation_alert.h"
#include "app/spine/relocation/views/run_from_the_right_copy.h"
#include "platform/desktop/app_log.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_RelocationPlugin)

namespace pelk::spine {
namespace {

QQuickWindow* alertWindow() {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible()) return q;
  }
  return nullptr;
}

// The item of that name among the window's items, visual children included (a Repeater's
// delegates are not QObject children).
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = itemNamed(child, name)) return found;
  }
  return nullptr;
}

// Shows the alert and, once its window is up, does `act` with it; -2 when no window came up.
int answerTo(const AppMove::Alert& alert, std::function<void(QQuickWindow*)> act) {
  bool acted = false;
  QTimer::singleShot(0, [&] {
    QQuickWindow* window = alertWindow();
    if (!window || !QTest::qWaitForWindowExposed(window)) return;
    acted = true;
    act(window);
    // A check that failed inside `act` returned early: the window goes, so the wait ends.
    if (window->isVisible()) window->close();
  });
  const int answer = showAlertModally(alert);
  return acted ? answer : -2;
}

class AlertWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheTextsAndTheButtons() {
    const AppMove::Alert older = AppMove::olderCopyOffer("1.2");
    const int answer = answerTo(older, [&](QQuickWindow* window) {
      auto* title = itemNamed(window->contentItem(), "title");
      auto* message = itemNamed(window->contentItem(), "message");
      QVERIFY(title && message);
      QCOMPARE(title->property("text").toString().toStdString(), older.title);
      QCOMPARE(message->property("text").toString().toStdString(), older.message);
      for (int i = 0; i < 3; ++i) {
        auto* button = itemNamed(window->contentItem(), "button" + QString::number(i));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString().toStdString(), older.buttons[static_cast<size_t>(i)]);
        QCOMPARE(button->property("prominent").toBool(), i == 0);
      }
      auto* show = itemNamed(window->contentItem(), "button1");
      QMetaObject::invokeMethod(show, "clicked");
    });
    QCOMPARE(answer, 1);
  }

  void returnPressesTheFirstButton() {
    const int answer =
        answerTo(AppMove::moveOffer(), [](QQuickWindow* window) { QTest::keyClick(window, Qt::Key_Return); });
    QCOMPARE(answer, 0);
  }

  void closingAnswersNoButton() {
    QCOMPARE(answerTo(AppMove::openOffer(), [](QQuickWindow* window) { window->close(); }), -1);
    QCOMPARE(answerTo(AppMove::openOffer(), [](QQuickWindow* window) { QTest::keyClick(window, Qt::Key_Escape); }), -1);
  }

  // The start's one call with the live services, in a home of the test's own: a copy in place
  // carries on; a copy outside with nothing installed offers the move, and moving a copy that is
  // not signed ends in the trust alert with nothing moved and the links dropped.
  void theStartsCallWithTheLiveServices() {
    pelk::testing::TempDir home{"home"};
    LinkRouter router(true, {}, [](const std::string&, std::vector<std::string>) {});
    QCOMPARE(runFromTheRightCopy(router, home.join(".local/opt/pelkDrive"), home.path()), std::nullopt);
    QVERIFY(!router.handOffDecided());

    home.write("Downloads/pelkDrive/bin/pelkDrive", "#!/bin/sh\n");
    std::vector<std::string> lines;
    auto previous = desktop::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    // Each alert as it comes up: Move to Applications, then Quit.
    std::vector<QString> titles;
    const std::vector<QString> press = {"button0", "button1"};
    std::function<void()> answerNext = [&] {
      QQuickWindow* window = alertWindow();
      if (!window) {
        QTimer::singleShot(0, answerNext);
        return;
      }
      if (!QTest::qWaitForWindowExposed(window)) return;
      titles.push_back(itemNamed(window->contentItem(), "title")->property("text").toString());
      if (titles.size() < press.size()) QTimer::singleShot(0, answerNext);
      QMetaObject::invokeMethod(itemNamed(window->contentItem(), press[titles.size() - 1]), "clicked");
    };
    QTimer::singleShot(0, answerNext);
    pelk::testing::TempDir opt{"opt"};
    const auto end = runFromTheRightCopy(router, home.join("Downloads/pelkDrive"), home.path(), opt.join("pelkDrive"));
    desktop::setLogSink(std::move(previous));
    QCOMPARE(end, std::optional<AppMove::MoveOfferEnd>(AppMove::MoveOfferEnd::quit));
    QCOMPARE(titles, (std::vector<QString>{"PELK DRIVE needs to be in your Applications folder",
                                           "This copy of PELK DRIVE can't be trusted"}));
    QVERIFY(router.handOffDecided());
    QCOMPARE(router.handOffTarget(), std::nullopt);
    QVERIFY(std::filesystem::exists(home.join("Downloads/pelkDrive/bin/pelkDrive")));
    QVERIFY(!std::filesystem::exists(home.join(".local/opt/pelkDrive")));
    QVERIFY(std::filesystem::is_empty(opt.path()));
    QVERIFY(!lines.empty());
    QCOMPARE(lines.front(), "pelkDrive[host] default: running from " + home.join("Downloads/pelkDrive") +
                                ", outside Applications; offering the move before registering anything");
    QCOMPARE(lines.back(), "pelkDrive[host] error: " + home.join("Downloads/pelkDrive") +
                               " is not PELK's signed build: it is not code signed; nothing was moved");
  }

  void anIndexOutsideTheButtonsAnswersNone() {
    RelocationAlert alert(AppMove::openOffer());
    alert.press(2);
    QCOMPARE(alert.answer(), -1);
    alert.press(0);  // answered once only
    QCOMPARE(alert.answer(), -1);
  }
};

}  // namespace
}  // namespace pelk::spine

QTEST_MAIN(pelk::spine::AlertWindowTest)
#include "alert_window_test.moc"

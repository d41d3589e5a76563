// The move offer's alert window, headless: its texts and buttons, and the answer of a pressed
// button, of Return and of closing the window.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

#include "app/spine/relocation/move_offer.h"
#include "app/spine/relocation/views/relocation_alert.h"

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
    const int answer = answerTo(AppMove::moveOffer(), [](QQuickWindow* window) { QTest::keyClick(window, Qt::Key_Return); });
    QCOMPARE(answer, 0);
  }

  void closingAnswersNoButton() {
    QCOMPARE(answerTo(AppMove::openOffer(), [](QQuickWindow* window) { window->close(); }), -1);
    QCOMPARE(answerTo(AppMove::openOffer(), [](QQuickWindow* window) { QTest::keyClick(window, Qt::Key_Escape); }), -1);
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

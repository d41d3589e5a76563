// A file row dragged out for real: on a private X server, the pointer (moved by xdotool through the
// server's test extension, as a person's hand would) presses on a row of one window, drags it over a
// drop area in another window of its own and lets go there. What arrives is the row's file, as its
// file URL, with the file's name beside it. Each step waits for the one before it to have happened
// (the drag under way, the drag over the other window) on the program's own signals; a guard lets
// the pointer go if the drag stalls, so a fault fails the test instead of hanging it.
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/design/render/xvfb.h"
#include "app/views/main-window/testing/recording_item_verbs.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)

namespace {

// The window a row is dragged from, and the window it is dragged to.
constexpr char kSource[] = R"(
import QtQuick
import Pelk.Design
import Pelk.MainWindow
Rectangle {
  property var verbs
  property alias row: rowOf
  width: 480; height: 120
  color: "white"
  ViewEnvironment.itemVerbs: verbs
  ItemRow {
    id: rowOf
    x: 20; y: 30; width: 440
    item: MainWindowValues.item({ id: 7, name: "A001.mov", badge: "pinned", size: 2000000 })
  }
}
)";
constexpr char kTarget[] = R"(
import QtQuick
Rectangle {
  id: target
  property var receivedUrls: []
  property string receivedText: ""
  signal entered()
  signal received()
  width: 300; height: 200
  color: "white"
  DropArea {
    objectName: "drop"
    anchors.fill: parent
    keys: ["text/uri-list"]
    onEntered: target.entered()
    onDropped: (drop) => {
      drop.accept(Qt.CopyAction)
      target.receivedUrls = drop.urls.map(u => u.toString())
      target.receivedText = drop.hasText ? drop.text : ""
      target.received()
    }
  }
}
)";

// Runs `run` on a signal that only a meta-method can take, such as an attached property's.
class Step : public QObject {
  Q_OBJECT

 public:
  std::function<void()> run;

 public slots:
  void go() { run(); }
};

}  // namespace

class ItemDragTest : public QObject {
  Q_OBJECT

  // One pointer step, run in the background so the program keeps answering the server meanwhile.
  void pointer(const QStringList& args) {
    auto* run = new QProcess(this);
    connect(run, &QProcess::finished, run, &QObject::deleteLater);
    run->start(QStringLiteral("/usr/bin/xdotool"), args);
  }
  // A window at `at` on the screen drawing `qml`; null, with the reason, when it does not build.
  static std::unique_ptr<QQuickView> show(const char* qml, QPoint at, const QVariantMap& properties, QString* why) {
    auto view = std::make_unique<QQuickView>();
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/item_drag.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
    if (!root) {
      *why = component.errorString();
      return nullptr;
    }
    view->setContent(QUrl(), &component, root);
    view->setPosition(at);
    view->resize(int(root->width()), int(root->height()));
    view->show();
    return view;
  }
  static QPoint onScreen(QQuickItem* item, QPointF at) {
    return item->window()->mapToGlobal(item->mapToScene(at).toPoint());
  }
  static QStringList moveTo(QPoint p) {
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
  }

 private slots:
  void aRowDraggedToAnotherWindowArrivesAsItsFile() {
    pelk::app::views::testing::RecordingItemVerbs recorder;
    QString why;
    const auto source = show(kSource, QPoint(0, 0), {{QStringLiteral("verbs"), QVariant::fromValue(recorder.make(true))}}, &why);
    QVERIFY2(source, qPrintable(why));
    const auto target = show(kTarget, QPoint(560, 0), {}, &why);
    QVERIFY2(target, qPrintable(why));
    QVERIFY(QTest::qWaitForWindowExposed(source.get(), 30000));
    QVERIFY(QTest::qWaitForWindowExposed(target.get(), 30000));

    auto* row = source->rootObject()->property("row").value<QQuickItem*>();
    QVERIFY(row);
    auto* drop = target->rootObject()->findChild<QQuickItem*>(QStringLiteral("drop"));
    auto* verbs = row->findChild<QQuickItem*>(QStringLiteral("verbs"));
    QVERIFY(drop && verbs);
    QCOMPARE(verbs->property("dragURL").toUrl(), QUrl(QStringLiteral("file:///drive/A001.mov")));
    auto* dragged = verbs->findChild<QQuickItem*>(QStringLiteral("dragged"));
    QVERIFY(dragged);

    const QPoint start = onScreen(row, QPointF(200, row->height() / 2));
    const QPoint over = onScreen(drop, QPointF(150, 100));

    // Once the drag is under way, over the other window; once there, let go.
    QQmlProperty active(dragged, QStringLiteral("Drag.active"), qmlContext(dragged));
    QVERIFY(active.isValid());
    bool started = false;
    Step onActive;
    onActive.run = [&] {
      if (!active.read().toBool() || started) return;
      started = true;
      pointer(moveTo(over + QPoint(-20, 0)) + moveTo(over));
    };
    QVERIFY(active.connectNotifySignal(&onActive, onActive.metaObject()->indexOfMethod("go()")));
    QObject* arrived = target->rootObject();
    connect(arrived, SIGNAL(entered()), this, SLOT(letGo()));
    // Should any step not come, the pointer lets go all the same, and the drag ends without a drop.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, &ItemDragTest::letGo);
    guard.start(90000);

    pointer(moveTo(start) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} + moveTo(start + QPoint(12, 0)) +
            moveTo(start + QPoint(40, 4)));
    QSignalSpy received(arrived, SIGNAL(received()));
    QTRY_VERIFY_WITH_TIMEOUT(received.count() > 0 || !guard.isActive(), 120000);
    QVERIFY2(started, "the drag never started");
    QVERIFY2(received.count() == 1, "nothing was dropped on the other window");
    QCOMPARE(arrived->property("receivedUrls").toStringList(), QStringList{QStringLiteral("file:///drive/A001.mov")});
    QCOMPARE(arrived->property("receivedText").toString(), QStringLiteral("A001.mov"));
    // Dragging out is not a verb of the window's.
    QCOMPARE(recorder.calls(), QStringList());
  }

 public slots:
  void letGo() { pointer({QStringLiteral("mouseup"), QStringLiteral("1")}); }
};

int main(int argc, char** argv) {
  std::string why;
  auto server = pelk::design::Xvfb::startForQt(1000, 400, 1, &why);
  if (!server) {
    std::fprintf(stderr, "item_drag_test: %s\n", why.c_str());
    return 1;
  }
  QGuiApplication app(argc, argv);
  ItemDragTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "item_drag_test.moc"

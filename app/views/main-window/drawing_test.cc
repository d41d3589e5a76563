// The main window's pictures drawn by pelk-render: every view in testing/views draws, without a
// QML error, in both appearances at 2x; a view with pictures to read waits for them first.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class MainWindowDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("appearance");
    const QStringList views = QDir(QStringLiteral(PELK_MAIN_WINDOW_VIEWS)).entryList({QStringLiteral("*.qml")});
    QVERIFY(!views.isEmpty());
    for (const QString& view : views) {
      for (const char* appearance : {"light", "dark"}) {
        QTest::newRow(qPrintable(view + QLatin1Char(' ') + QLatin1String(appearance))) << view << appearance;
      }
    }
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QString, appearance);
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    QVERIFY(pelk::design::testing::renderView(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + view, out,
        {QStringLiteral("--size"), QStringLiteral("900x560"), QStringLiteral("--scale"), QStringLiteral("2"),
         QStringLiteral("--appearance"), appearance, QStringLiteral("--set"), QStringLiteral("motionStill=true")}));
  }
};

QTEST_GUILESS_MAIN(MainWindowDrawingTest)
#include "drawing_test.moc"

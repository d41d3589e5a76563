// pelk-render as people run it: a view drawn to PNG at 1x and 2x, light and dark, several
// appearances in one run, with a forced environment value reaching the view.

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class RenderTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString writeView() {
    const QString path = dir_.filePath(QStringLiteral("view.qml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Left half: the page ground shows through; right half: ink, or the danger signal when
    // reduce transparency is forced.
    f.write("import QtQuick\nimport Pelk.Design\n"
            "Item { Rectangle { x: parent.width / 2; width: parent.width / 2; height: parent.height\n"
            "  color: Environment.reduceTransparency ? Environment.palette.signalDanger : Environment.palette.ink } }\n");
    return path;
  }

  QImage render(const QStringList& extra, const QString& view = {}, const QProcessEnvironment& environment = {}) {
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    QFile::remove(out);
    QProcess p;
    if (!environment.isEmpty()) p.setProcessEnvironment(environment);
    p.start(QStringLiteral(PELK_RENDER_PROGRAM),
            QStringList{view.isEmpty() ? writeView() : view, QStringLiteral("--out"), out} + extra);
    if (!p.waitForFinished(120000)) return {};
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return QImage(out);
  }

 private slots:
  void drawsAtTheSizeScaleAndAppearanceAsked() {
    const struct {
      const char* scale;
      const char* appearance;
      int pixels;
      int ground;
      int ink;
    } cases[] = {
        {"1", "light", 1, 250, 23},  // bg 0.9804, ink 0.0902
        {"2", "light", 2, 250, 23},
        {"1", "dark", 1, 8, 237},    // bg 0.0314, ink 0.9294
        {"2", "dark", 2, 8, 237},
    };
    for (const auto& c : cases) {
      const QImage image = render({QStringLiteral("--size"), QStringLiteral("80x30"), QStringLiteral("--scale"),
                                   QLatin1String(c.scale), QStringLiteral("--appearance"), QLatin1String(c.appearance)});
      QVERIFY2(!image.isNull(), c.appearance);
      QCOMPARE(image.size(), QSize(80 * c.pixels, 30 * c.pixels));
      QVERIFY(std::abs(qRed(image.pixel(5, 5)) - c.ground) <= 1);
      QVERIFY(std::abs(qRed(image.pixel(image.width() - 5, 5)) - c.ink) <= 1);
    }
  }

  // One run draws several appearances, switching the view live between them: each picture is the
  // one a run of its own draws, whichever appearance came before it.
  void oneRunDrawsEachAppearanceAsAFreshRunDoes() {
    const QString view = writeView();
    QStringList arguments{view, QStringLiteral("--size"), QStringLiteral("80x30"), QStringLiteral("--scale"), QStringLiteral("2")};
    const char* order[] = {"dark", "light", "dark"};
    for (int i = 0; i < 3; ++i) {
      arguments << QStringLiteral("--out") << dir_.filePath(QStringLiteral("run%1.png").arg(i)) << QStringLiteral("--appearance")
                << QLatin1String(order[i]);
    }
    for (int i = 0; i < 3; ++i) QFile::remove(dir_.filePath(QStringLiteral("run%1.png").arg(i)));
    QProcess p;
    p.start(QStringLiteral(PELK_RENDER_PROGRAM), arguments);
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    for (int i = 0; i < 3; ++i) {
      const QImage fresh = render({QStringLiteral("--size"), QStringLiteral("80x30"), QStringLiteral("--scale"), QStringLiteral("2"),
                                   QStringLiteral("--appearance"), QLatin1String(order[i])});
      const QImage switched(dir_.filePath(QStringLiteral("run%1.png").arg(i)));
      QVERIFY2(!fresh.isNull() && !switched.isNull(), order[i]);
      QCOMPARE(switched.convertToFormat(QImage::Format_ARGB32), fresh.convertToFormat(QImage::Format_ARGB32));
    }
    // The pictures differ, or the switch was never made.
    QVERIFY(QImage(dir_.filePath(QStringLiteral("run0.png"))) != QImage(dir_.filePath(QStringLiteral("run1.png"))));
  }

  void forcedEnvironmentValuesReachTheView() {
    const QImage image = render({QStringLiteral("--size"), QStringLiteral("40x20"), QStringLiteral("--set"),
                                 QStringLiteral("reduceTransparency=true")});
    QVERIFY(!image.isNull());
    const QRgb danger = image.pixel(35, 10);  // signalDanger light: 0.8431, 0, 0.0824
    QVERIFY(std::abs(qRed(danger) - 215) <= 1);
    QVERIFY(qGreen(danger) <= 1);

    QProcess p;
    p.start(QStringLiteral(PELK_RENDER_PROGRAM),
            {writeView(), QStringLiteral("--out"), dir_.filePath(QStringLiteral("x.png")), QStringLiteral("--set"),
             QStringLiteral("loudness=11")});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().contains("no environment value named loudness"));
  }

  // Runs started together each draw, whatever another run left half-written in the user's cache:
  // every file a first run left there is cut short, as a run still writing it would leave it, and
  // a second run over the same cache still draws a shadow, whose shader the toolkit builds when first
  // drawn.
  void aHalfWrittenCacheDoesNotStopARun() {
    const QString view = dir_.filePath(QStringLiteral("blurred.qml"));
    {
      QFile f(view);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("import QtQuick\nimport Qt5Compat.GraphicalEffects\n"
              "Item { Rectangle { id: block; width: 20; height: 20; color: \"red\" }\n"
              "  DropShadow { anchors.fill: block; source: block; radius: 12; samples: 25; color: \"black\" } }\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString cache = dir_.filePath(QStringLiteral("cache"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QVERIFY(!render({QStringLiteral("--size"), QStringLiteral("40x20")}, view, environment).isNull());
    QDirIterator left(cache, QDir::Files, QDirIterator::Subdirectories);
    while (left.hasNext()) QVERIFY(QFile::resize(left.next(), 7));
    QVERIFY2(!render({QStringLiteral("--size"), QStringLiteral("40x20")}, view, environment).isNull(),
             "a run over a cache another run left half-written did not draw");
  }
};

QTEST_GUILESS_MAIN(RenderTest)
#include "render_test.moc"

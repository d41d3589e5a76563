#include "fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <QtTest>
#include <cstdlib>

#include "app/design/text_styles.h"
#include "app/design/tokens/tokens.h"

namespace pelk::design {
namespace {

QStringList g_logged;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg && QLatin1String(context.category) == QLatin1String("com.omberlux.pelkos.host")) {
    g_logged << message;
  }
}

}  // namespace

// Runs with fonts that lack Inter (DejaVu only), so the fallback is seen before the bundled
// faces are loaded and Inter after.
class FontsTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutTheBundleTextFallsBackAndStartUpSaysSoOnce() {
    QVERIFY(!interResolves());
    qInstallMessageHandler(capture);
    checkInterAtLaunch();
    qInstallMessageHandler(nullptr);
    QCOMPARE(g_logged,
             QStringList{QStringLiteral(
                 "Inter did not load from Contents/Resources/Fonts; text falls back to the system font")});
    // Every font token still gives a usable font at its size and weight.
    for (const FontToken& t : fontTokens()) {
      const QFontInfo info(fontFor(t));
      QVERIFY(info.family() != QLatin1String("Inter"));
      QCOMPARE(info.pixelSize(), int(t.size));
    }
  }

  void theBundledFacesLoadAndResolve() {
    QCOMPARE(loadBundledFonts(), 14);  // Inter's seven upright faces and the seven tabular ones
    QVERIFY(interResolves());
    g_logged.clear();
    qInstallMessageHandler(capture);
    checkInterAtLaunch();
    qInstallMessageHandler(nullptr);
    QVERIFY(g_logged.isEmpty());

    const struct {
      const char* token;
      int size;
      QFont::Weight weight;
      double spacing;
    } cases[] = {{"hero", 72, QFont::Thin, -1.44}, {"display", 40, QFont::Light, -0.6},
                 {"title", 17, QFont::Normal, -0.085}, {"label", 12, QFont::Normal, 1.44}};
    for (const auto& c : cases) {
      const QFont font = fontFor(*findFont(c.token));
      const QFontInfo info(font);
      QCOMPARE(info.family(), QStringLiteral("Inter"));
      QCOMPARE(info.pixelSize(), c.size);
      QCOMPARE(info.weight(), int(c.weight));
      QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
      // QFont keeps letter spacing in 1/64 pixel.
      QVERIFY(std::abs(font.letterSpacing() - c.spacing) <= 1.0 / 64);
    }
  }

  // Figures set with monospaced digits line up: every digit has one advance, in the display token
  // (Inter), the caption style (the system's family) and Inter at the caption's size; letters keep
  // Inter's widths and the weight stays the one asked for.
  void monospacedDigitsLineUp() {
    QFont interCaption(QStringLiteral("Inter"));
    interCaption.setPixelSize(10);
    const QFont proportional = fontFor(*findFont("display"));
    QVERIFY2(QFontMetricsF(proportional).horizontalAdvance(QStringLiteral("1111")) <
                 QFontMetricsF(proportional).horizontalAdvance(QStringLiteral("8888")),
             "Inter's own digits are proportional, or the check below proves nothing");
    const struct {
      const char* what;
      QFont font;
    } cases[] = {{"display", proportional}, {"caption", *textStyle(QStringLiteral("caption"))}, {"Inter 10", interCaption}};
    for (const auto& c : cases) {
      const QFont mono = monospacedDigits(c.font);
      const QFontMetricsF m(mono);
      QVERIFY2(m.horizontalAdvance(QStringLiteral("1111")) == m.horizontalAdvance(QStringLiteral("8888")), c.what);
      QCOMPARE(QFontInfo(mono).weight(), QFontInfo(c.font).weight());
      QCOMPARE(mono.pixelSize(), c.font.pixelSize());
    }
    const QFont tabular = monospacedDigits(proportional);
    QCOMPARE(QFontInfo(tabular).family(), QStringLiteral("Inter Tabular"));
    QCOMPARE(QFontMetricsF(tabular).horizontalAdvance(QStringLiteral("PELK Drive: shared")),
             QFontMetricsF(proportional).horizontalAdvance(QStringLiteral("PELK Drive: shared")));
  }

  // The monospaced form sets every character at one advance, at the size and weight asked for:
  // a key typed in it reads as columns.
  void monospacedSetsEveryCharacterAtOneAdvance() {
    for (const QString& style : {QStringLiteral("body"), QStringLiteral("title")}) {
      QFont asked = *textStyle(style);
      if (style == QLatin1String("title")) asked.setWeight(QFont::Bold);
      const QFont mono = monospaced(asked);
      const QFontMetricsF m(mono);
      QVERIFY2(QFontInfo(mono).fixedPitch(), qPrintable(QFontInfo(mono).family()));
      QCOMPARE(m.horizontalAdvance(QStringLiteral("iiii")), m.horizontalAdvance(QStringLiteral("WWWW")));
      QCOMPARE(mono.pixelSize(), asked.pixelSize());
      QCOMPARE(QFontInfo(mono).bold(), asked.weight() >= QFont::Bold);
    }
  }

  // Each weight that ships resolves to its own tabular face.
  void everyWeightHasItsTabularFace() {
    for (QFont::Weight weight : {QFont::Thin, QFont::ExtraLight, QFont::Light, QFont::Normal, QFont::Medium,
                                 QFont::DemiBold, QFont::Bold}) {
      QFont font(QStringLiteral("Inter Tabular"));
      font.setPixelSize(40);
      font.setWeight(weight);
      const QFontInfo info(font);
      QCOMPARE(info.family(), QStringLiteral("Inter Tabular"));
      QCOMPARE(info.weight(), int(weight));
      const QFontMetricsF m(font);
      for (char c = '1'; c <= '9'; ++c) QCOMPARE(m.horizontalAdvance(QLatin1Char(c)), m.horizontalAdvance(QLatin1Char('0')));
    }
  }
};

}  // namespace pelk::design

int main(int argc, char** argv) {
  // Before the application starts: the font database reads this once.
  setenv("FONTCONFIG_FILE", PELK_FONTS_WITHOUT_INTER, 1);
  QGuiApplication app(argc, argv);
  pelk::design::FontsTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "fonts_test.moc"

/*
 * Feeds a data-driven Qt Test with picture rows and renders one row at a time. The rows carry
 * plain strings from the data slot to the test slot, which turns them into render ways and --set
 * options.
 */
#include "app/design/testing/picture_sets.h"

#include <QtTest>

#include "app/design/testing/render_run.h"

namespace pelk::design::testing {

void addPictureRows(std::span<const PictureSet> sets, std::span<const PictureSet> forced) {
  QTest::addColumn<QString>("view");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("size");
  QTest::addColumn<QString>("shown");  // the interaction forced on every control; empty for none
  for (const PictureSet& s : sets) QTest::newRow(s.view) << s.view << s.view << s.size << QString();
  for (const PictureSet& s : forced) {
    for (const char* shown : {"Hover", "Pressed"}) {
      // A view "list" gives the rows "list hover" and "list pressed"; `view` itself stays "list",
      // so both load the same QML file.
      const QString name = QString::fromLatin1(s.view) + QLatin1Char(' ') + QString::fromLatin1(shown).toLower();
      QTest::newRow(qPrintable(name)) << s.view << name << s.size << QString::fromLatin1(shown);
    }
  }
}

QStringList drawPictureRow(const QString& program, const QString& viewsDir, const QString& outDir) {
  QFETCH(QString, view);
  QFETCH(QString, name);
  QFETCH(QString, size);
  QFETCH(QString, shown);
  QList<RenderWay> ways = everyScaleAndAppearance(size);
  QStringList options{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")};
  if (!shown.isEmpty()) {
    ways.removeIf([](const RenderWay& w) { return w.scale != QLatin1String("1"); });
    options << QStringLiteral("--set") << QStringLiteral("interactionShown=") + shown;
  }
  // With the row's name in front, as in "list hover dark 1x", rows sharing an output folder write
  // separate pictures.
  for (auto& way : ways) way.name = name + QLatin1Char(' ') + way.name;
  return renderWaysStill(program, viewsDir + QLatin1Char('/') + view + QStringLiteral(".qml"), outDir, ways, options);
}

}  // namespace pelk::design::testing

/*
 * Loads the bundled faces into Qt's font database and builds fonts that rely on them. Qt quietly
 * substitutes a family it can't find, so the checks here ask QFontInfo what a request really
 * matched. loadBundledFonts has to run before checkInterAtLaunch, which otherwise finds Inter only
 * if the system has it installed.
 */
#include "fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace pelk::design {

Q_LOGGING_CATEGORY(hostLog, "com.omberlux.pelkos.host")

int loadBundledFonts() {
  int added = 0;
  const QDir folder(QString::fromLatin1(kBundledFontFolder));
  for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
    // addApplicationFont gives -1 for a file it can't load, so that file goes uncounted and the
    // rest still load. The result counts files, not families; a missing folder lists nothing and
    // gives 0.
    if (QFontDatabase::addApplicationFont(folder.filePath(file)) >= 0) ++added;
  }
  return added;
}

bool interResolves() {
  QFont probe(QStringLiteral("Inter"));
  probe.setPixelSize(12);
  probe.setWeight(QFont::Normal);
  // QFont::family would echo the name asked for; QFontInfo gives the family matched.
  return QFontInfo(probe).family() == QLatin1String("Inter");
}

void checkInterAtLaunch() {
  if (!interResolves()) {
    qCCritical(hostLog, "Inter did not load from Contents/Resources/Fonts; text falls back to the system font");
  }
}

QFont::Weight qtWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::thin: return QFont::Thin;
    case FontWeight::extraLight: return QFont::ExtraLight;
    case FontWeight::light: return QFont::Light;
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
  }
  return QFont::Normal;
}

QFont fontFor(const FontToken& token) {
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(static_cast<int>(token.size));
  font.setWeight(qtWeight(token.weight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, token.tracking);
  return font;
}

namespace {

bool digitsShareOneAdvance(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
  for (char c = '1'; c <= '9'; ++c) {
    if (metrics.horizontalAdvance(QLatin1Char(c)) != zero) return false;
  }
  return true;
}

bool tabularResolves() {
  QFont probe(QString::fromLatin1(kTabularFamily));
  probe.setPixelSize(12);
  return QFontInfo(probe).family() == QLatin1String(kTabularFamily);
}

}  // namespace

QFont monospacedDigits(const QFont& font) {
  const QString family = QFontInfo(font).family();
  if (family == QLatin1String(kTabularFamily)) return font;
  // Inter skips the measurement and goes straight on to the tabular family.
  if (family != QLatin1String("Inter") && digitsShareOneAdvance(font)) return font;
  // Checked before the family is changed: naming one that isn't there would let Qt pick a
  // substitute and lose the caller's own face.
  if (!tabularResolves()) return font;
  QFont tabular(font);
  tabular.setFamily(QString::fromLatin1(kTabularFamily));
  return tabular;
}

QFont monospaced(const QFont& font) {
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  // Where the platform's fixed font resolves to a proportional family (no monospace alias in the
  // font configuration), the first installed fixed-pitch family stands in.
  if (!QFontInfo(fixed).fixedPitch()) {
    for (const QString& family : QFontDatabase::families()) {
      if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
        fixed.setFamily(family);
        break;
      }
    }
  }
  // pixelSize is -1 for a font sized in points, so the point size is carried over instead.
  if (font.pixelSize() > 0) {
    fixed.setPixelSize(font.pixelSize());
  } else {
    fixed.setPointSizeF(font.pointSizeF());
  }
  fixed.setWeight(font.weight());
  return fixed;
}

}  // namespace pelk::design

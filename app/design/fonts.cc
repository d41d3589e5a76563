#include "fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>

namespace pelk::design {

Q_LOGGING_CATEGORY(hostLog, "com.omberlux.pelkos.host")

int loadBundledFonts() {
  int added = 0;
  const QDir folder(QString::fromLatin1(kBundledFontFolder));
  for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
    if (QFontDatabase::addApplicationFont(folder.filePath(file)) >= 0) ++added;
  }
  return added;
}

bool interResolves() {
  QFont probe(QStringLiteral("Inter"));
  probe.setPixelSize(12);
  probe.setWeight(QFont::Normal);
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

}  // namespace pelk::design

/*
 * Copies the colour token table into one frozen property map per appearance, built on first
 * request and shared from then on.
 */
#include "palette.h"

#include <QJSEngine>

namespace pelk::design {

QColor qtColour(const Rgba& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

Palette::Palette(bool dark_appearance) : QQmlPropertyMap(this, nullptr) {
  for (const ColourToken& t : colourTokens()) {
    insert(QString::fromLatin1(t.name.data(), qsizetype(t.name.size())), qtColour(t.pick(dark_appearance)));
  }
  freeze();
  // Without a parent, the map could be garbage collected by a QML engine, leaving the static
  // pointer dangling.
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

Palette* Palette::light() {
  static Palette* map = new Palette(false);  // lives as long as the process
  return map;
}

Palette* Palette::dark() {
  static Palette* map = new Palette(true);
  return map;
}

QVariant Palette::updateValue(const QString& key, const QVariant&) { return value(key); }

}  // namespace pelk::design

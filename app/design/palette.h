#pragma once
// The colour tokens for QML, one map per appearance: each canonical token name to its member for
// that appearance (a fixed colour appears in both). Both maps are made once from the token table;
// a change of appearance picks the other map and rebuilds nothing.
//
// Thread-safety: made on first use (thread-safe); read on the GUI thread.

#include <QColor>
#include <QQmlPropertyMap>

#include "app/design/tokens/tokens.h"

namespace pelk::design {

QColor qtColour(const Rgba& c);

class Palette : public QQmlPropertyMap {
  Q_OBJECT

 public:
  static Palette* light();
  static Palette* dark();
  static Palette* forAppearance(bool dark_appearance) { return dark_appearance ? dark() : light(); }

 protected:
  // Views read tokens; a write from QML keeps the token's value.
  QVariant updateValue(const QString& key, const QVariant& input) override;

 private:
  explicit Palette(bool dark_appearance);
};

}  // namespace pelk::design

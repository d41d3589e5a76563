/*
 * Looks a style name up in a fixed table and returns the desktop's general font with its pixel
 * size and weight replaced.
 */
#include "text_styles.h"

#include <QFontDatabase>

namespace pelk::design {

std::optional<QFont> textStyle(const QString& name) {
  struct Style {
    const char* name;
    int size;
    QFont::Weight weight;
  };
  static constexpr Style kStyles[] = {
      {"title", 22, QFont::Normal},    {"title2", 17, QFont::Normal},      {"title3", 15, QFont::Normal},
      {"headline", 13, QFont::DemiBold}, {"body", 13, QFont::Normal},      {"callout", 12, QFont::Normal},
      {"subheadline", 11, QFont::Normal}, {"footnote", 10, QFont::Normal}, {"caption", 10, QFont::Normal},
      {"caption2", 10, QFont::Normal},
  };
  for (const Style& s : kStyles) {
    if (name == QLatin1String(s.name)) {
      QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
      font.setPixelSize(s.size);
      font.setWeight(s.weight);
      return font;
    }
  }
  // The comparison is exact, so an unknown name, an empty one or "Title" gives no font, and
  // callers must test the result.
  return std::nullopt;
}

}  // namespace pelk::design

/*
 * Turns the badge legend's table into the list of string maps that QML reads, built afresh at each
 * call.
 */
#include "app/views/tray/badge_legend_qml.h"

#include <QVariantMap>

#include "app/views/tray/model/badge_legend.h"

namespace pelk::app::views {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QVariantList BadgeLegendRows::rows() const {
  QVariantList out;
  for (const BadgeLegendRow& row : badgeLegendRows()) {
    out.push_back(QVariantMap{{QStringLiteral("badge"), text(rawValue(row.badge))},
                              {QStringLiteral("title"), text(row.title)},
                              {QStringLiteral("explanation"), text(row.explanation)}});
  }
  return out;
}

}  // namespace pelk::app::views

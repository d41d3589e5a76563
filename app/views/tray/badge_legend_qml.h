#pragma once
// The badge legend's rows for QML: BadgeLegendRows.rows is [{ badge (its raw value), title,
// explanation }] in the legend's order (see model/badge_legend.h).
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class BadgeLegendRows : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariantList rows READ rows CONSTANT)

 public:
  explicit BadgeLegendRows(QObject* parent = nullptr) : QObject(parent) {}

  QVariantList rows() const;
};

}  // namespace pelk::app::views

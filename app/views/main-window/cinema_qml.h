#pragma once
// The player page's figures for QML: CinemaValues, the singleton the page and its scrubber read
// their stage, card, title, playhead, seek position, clock and spoken value from. The player
// reports milliseconds; these take seconds, as the page's clock reads them.
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

class CinemaValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit CinemaValues(QObject* parent = nullptr) : QObject(parent) {}

  // { available, width, height, centreX, centreY, barWidth, barShift } of a page that size.
  Q_INVOKABLE QVariantMap stage(double width, double height, bool inspector) const;
  // { headline, line, key ("none", "download", "mount"), keySymbol, keyTitle, keyEnabled }.
  Q_INVOKABLE QVariantMap card(const pelk::app::views::MWItemValue& item, bool mounted) const;
  Q_INVOKABLE QString title(const pelk::app::views::MWItemValue& item, const QString& folder) const;
  Q_INVOKABLE double fraction(double seconds, double duration) const;
  // The position in milliseconds to seek to; undefined without a known duration.
  Q_INVOKABLE QVariant seekPosition(double share, double duration) const;
  Q_INVOKABLE QString clock(double seconds, double duration) const;
  Q_INVOKABLE QString playheadValue(double fraction) const;
};

}  // namespace pelk::app::views

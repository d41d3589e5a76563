/*
 * Each method converts its QML arguments, hands them to a plain C++ function that works out the
 * answer, and packs the result into Qt types. No state is kept between calls. QML looks the map
 * entries up by name, so a key renamed here reads as undefined there until the page follows.
 */
#include "app/views/main-window/cinema_qml.h"

#include "app/views/main-window/model/cinema_card.h"
#include "app/views/main-window/model/cinema_stage.h"
#include "app/views/main-window/model/playhead.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {

namespace {

// A view need not end in a null, so its length is passed along. The QString is a copy.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QVariantMap CinemaValues::stage(double width, double height, bool inspector) const {
  const CinemaStage s = CinemaStage::make(width, height, inspector);
  return {{QStringLiteral("available"), s.available}, {QStringLiteral("width"), s.width},
          {QStringLiteral("height"), s.height},       {QStringLiteral("centreX"), s.centreX},
          {QStringLiteral("centreY"), s.centreY},     {QStringLiteral("barWidth"), s.barWidth},
          {QStringLiteral("barShift"), s.barShift}};
}

QVariantMap CinemaValues::card(const MWItemValue& item, bool mounted) const {
  const CinemaCard c = CinemaCard::make(item.value(), mounted);
  return {{QStringLiteral("headline"), text(c.headline)}, {QStringLiteral("line"), text(c.line)},
          {QStringLiteral("key"), text(rawValue(c.key))},   {QStringLiteral("keySymbol"), text(c.keySymbol)},
          {QStringLiteral("keyTitle"), text(c.keyTitle)},   {QStringLiteral("keyEnabled"), c.keyEnabled}};
}

QString CinemaValues::title(const MWItemValue& item, const QString& folder) const {
  // The temporaries live until the full expression ends, after text has copied the characters.
  return text(shownName(cinemaTitle(item.value(), folder.toStdString())));
}

double CinemaValues::fraction(double seconds, double duration) const { return playheadFraction(seconds, duration); }

QVariant CinemaValues::seekPosition(double share, double duration) const {
  // The qualifier is needed because the member's own name hides the free function.
  const auto at = views::seekPosition(share, duration);
  // Tests for a result, not its value, so position 0 is still returned.
  return at ? QVariant(static_cast<qint64>(*at)) : QVariant();
}

QString CinemaValues::clock(double seconds, double duration) const { return text(clockText(seconds, duration)); }

QString CinemaValues::playheadValue(double fraction) const { return text(playheadValueText(fraction)); }

}  // namespace pelk::app::views

/*
 * Turns the loosely typed values QML passes into the model's C++ types, asks the model's free
 * functions for the answer and turns that into something QML can read. No method keeps state
 * between calls. A folder summary makes a round trip: summary() packs a map into a value that QML
 * holds, and the cover and folder methods unpack it again through summaryIn(). Input of the wrong
 * type raises no error; it becomes nullopt, a null pointer or a default.
 */
#include "app/views/mosaic/tile_values_qml.h"

#include <cmath>
#include <optional>

#include "app/models/items/mw_kind.h"
#include "app/views/mosaic/model/tile_aspect.h"
#include "app/views/mosaic/model/tile_texts.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::optional<double> durationOf(const QVariant& duration) {
  bool ok = false;
  const double seconds = duration.toDouble(&ok);
  // Undefined arrives as an invalid QVariant, and text such as "abc" fails the conversion; both
  // mean no duration. A plain 0 stays a duration of zero seconds.
  if (!duration.isValid() || duration.isNull() || !ok) return std::nullopt;
  return seconds;
}

// The summary a QML value holds; null for undefined or anything else.
const MWFolderSummary* summaryIn(const QVariant& value, MWFolderSummaryValue& holder) {
  // Only the exact type counts, without conversion. The result points into `holder`, so the caller
  // must keep that alive for as long as it uses the pointer.
  if (value.metaType() != QMetaType::fromType<MWFolderSummaryValue>()) return nullptr;
  holder = value.value<MWFolderSummaryValue>();
  return &holder.value();
}

std::optional<MWKind> kindFromRaw(const QString& raw) {
  // A kind missing from this list reads as unknown, so a new MWKind has to be added here too. The
  // comparison is exact, case included.
  for (MWKind k : {MWKind::folder, MWKind::video, MWKind::still, MWKind::audio, MWKind::project, MWKind::timeline,
                   MWKind::spreadsheet, MWKind::document, MWKind::other}) {
    if (text(rawValue(k)) == raw) return k;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MWShape> shapeFrom(const QVariant& entry) {
  const QVariantMap fields = entry.toMap();
  bool ok = false;
  const double aspect = fields.value(QStringLiteral("aspect")).toDouble(&ok);
  // An entry that is no map gives empty fields and ends here as well. { aspect: 1.5 } alone
  // passes, with no duration.
  if (!ok) return std::nullopt;
  return MWShape{aspect, durationOf(fields.value(QStringLiteral("duration")))};
}

QString MWFolderSummaryValue::badge() const { return summary_.badge ? text(rawValue(*summary_.badge)) : QString(); }

QVariantList MWFolderSummaryValue::cover() const {
  QVariantList out;
  for (const MWItem& item : summary_.cover) out.push_back(QVariant::fromValue(MWItemValue(item)));
  return out;
}

// Unqualified, `line` would find this member instead of the free function; the other views:: calls
// below need the prefix for the same reason.
QString MWFolderSummaryValue::line() const { return QString::fromStdString(views::line(summary_)); }

MWFolderSummaryValue MosaicTileTexts::summary(const QVariantMap& f) const {
  MWFolderSummary s;
  // A missing key yields an invalid QVariant, which toInt() reads as 0. Where 0 would differ from
  // "not given", as for progress, contains() is asked first.
  s.items = f.value("items").toInt();
  if (f.contains("bytes")) s.bytes = f.value("bytes").toULongLong();
  s.here = f.value("here").toInt();
  if (auto b = badgeFromRaw(f.value("badge").toString().toStdString())) s.badge = *b;
  if (f.contains("progress")) s.progress = f.value("progress").toDouble();
  // Entries that are not mwItem values are skipped; the rest keep their order.
  for (const QVariant& v : f.value("cover").toList()) {
    if (v.metaType() == QMetaType::fromType<MWItemValue>()) s.cover.push_back(v.value<MWItemValue>().value());
  }
  if (f.contains("kind")) s.kind = kindFromRaw(f.value("kind").toString());
  return MWFolderSummaryValue(std::move(s));
}

double MosaicTileTexts::aspect(const MWItemValue& item, const QVariantMap& shapes) const {
  MWShapes known;
  // QML object keys are strings, so item 42 is looked up as "42". `known` holds that one shape at
  // most, and stays empty when the entry is missing or has no aspect.
  if (auto shape = shapeFrom(shapes.value(QString::number(item.value().id)))) known[item.value().id] = *shape;
  return tileAspect(item.value(), known);
}

bool MosaicTileTexts::isLocalPicture(const MWItemValue& item) const { return views::isLocalPicture(item.value()); }

bool MosaicTileTexts::showsChrome(const MWItemValue& item, bool hovering, bool selected, const QVariant& forcedHover) const {
  std::optional<uint64_t> forced;
  bool ok = false;
  const double id = forcedHover.toDouble(&ok);
  // QML numbers may come as doubles, so 7.0 becomes id 7. The sign is tested before the cast
  // because converting a negative double to an unsigned type is undefined; -1 therefore forces
  // nothing.
  if (forcedHover.isValid() && !forcedHover.isNull() && ok && id >= 0) forced = static_cast<uint64_t>(id);
  return views::showsChrome(item.value(), hovering, selected, forced);
}

QString MosaicTileTexts::name(const MWItemValue& item) const {
  return QString::fromStdString(shownName(tileName(item.value())));
}

QString MosaicTileTexts::badgeText(const MWItemValue& item, const QVariant& duration) const {
  return QString::fromStdString(tileBadgeText(item.value(), durationOf(duration)));
}

QString MosaicTileTexts::spokenLabel(const MWItemValue& item, const QVariant& duration) const {
  return QString::fromStdString(tileSpokenLabel(item.value(), durationOf(duration)));
}

QString MosaicTileTexts::cardDetail(const MWItemValue& item) const {
  return QString::fromStdString(fileCardDetail(item.value()));
}

QString MosaicTileTexts::coverForm(const QVariant& summary) const {
  MWFolderSummaryValue holder;
  switch (views::coverForm(summaryIn(summary, holder))) {
    case CoverForm::symbol: return QStringLiteral("symbol");
    case CoverForm::onePoster: return QStringLiteral("one");
    case CoverForm::fourPosters: return QStringLiteral("four");
  }
  // Reached only if the enum holds a value outside the three cases.
  return QStringLiteral("symbol");
}

QString MosaicTileTexts::coverSymbol(const QVariant& summary) const {
  MWFolderSummaryValue holder;
  return text(views::coverSymbol(summaryIn(summary, holder)));
}

QString MosaicTileTexts::folderLine(const QVariant& summary) const {
  MWFolderSummaryValue holder;
  return QString::fromStdString(folderSquareLine(summaryIn(summary, holder)));
}

QString MosaicTileTexts::folderLabel(const QString& name, const QVariant& summary) const {
  MWFolderSummaryValue holder;
  return QString::fromStdString(folderSquareLabel(name.toStdString(), summaryIn(summary, holder)));
}

}  // namespace pelk::app::views

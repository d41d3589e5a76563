/*
 * Passes QML's questions about the bar to the rules in views, turning lists and strings between
 * Qt's types and the standard ones; the strip's widths are not kept, so the caller hands them back
 * each time.
 */
#include "app/views/settings/drive/storage_model_value.h"

#include "app/views/settings/drive/model/storage_bar_rules.h"

namespace pelk::app::views {
namespace {

std::vector<double> widthsOf(const QVariantList& list) {
  // An entry that is no number becomes 0 rather than being dropped, so later widths keep their
  // index.
  std::vector<double> widths;
  for (const QVariant& w : list) widths.push_back(w.toDouble());
  return widths;
}

}  // namespace

QVariantList StorageModelValue::figures() const {
  QVariantList list;
  // A double holds whole bytes exactly up to 2^53, about 9 PB.
  for (uint64_t f : barFigures(model_)) list.push_back(static_cast<double>(f));
  return list;
}

QVariantList StorageModelValue::widths(double width) const {
  QVariantList list;
  for (double w : segmentWidths(barFigures(model_), width)) list.push_back(w);
  return list;
}

double StorageModelValue::markerLeading(const QVariantList& widths, double width) const {
  const std::optional<double> p = views::limitPosition(model_, widthsOf(widths));
  return p ? views::markerLeading(*p, width) : -1;
}

int StorageModelValue::gbAt(double x, const QVariantList& widths, int maxGB, int gb) const {
  return static_cast<int>(views::gbAt(x, widthsOf(widths), model_, maxGB, gb));
}

int StorageModelValue::steppedGB(int gb, int delta, int maxGB) const {
  // Without views:: the name would find this method first and call itself without end.
  return static_cast<int>(views::steppedGB(gb, delta, maxGB));
}

QString StorageModelValue::summary(int gb) const { return QString::fromStdString(storageSummary(model_, gb)); }

QString StorageModelValue::limitTip(int gb) const { return QString::fromStdString(views::limitTip(gb)); }

}  // namespace pelk::app::views

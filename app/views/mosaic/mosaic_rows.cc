/*
 * Turns values set from QML into plain C++ ones, lays the tiles out in rows and reports changes to
 * the list as narrowly as it can. Aspects, items and shapes pass through deriveAspects() to
 * update(), which makes a new pass; the widths, target and rest call update() directly. The
 * window's two ends call relist(), which reuses the pass. Both then either slide the listed range
 * or reset the model. The range [first_, end_) indexes pass_.rows, so the two must change together
 * whenever the row breaks do.
 */
#include "app/views/mosaic/mosaic_rows.h"

#include <QJSValue>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <memory>

#include "app/views/values/move_keys_qml.h"
#include "app/views/mosaic/model/tile_moves.h"
#include "app/views/mosaic/tile_values_qml.h"

namespace pelk::app::views {
namespace {

std::optional<double> numberOf(const QVariant& v) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!v.isValid() || v.isNull() || !ok) return std::nullopt;
  return d;
}

// A value from QML as C++ holds it: a script value made plain.
QVariant plain(const QVariant& v) {
  // toVariant makes a script array a QVariantList and a script object a QVariantMap, the types
  // itemsFrom and shapesFrom test for.
  return v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
}

MWItemsValue itemsFrom(const QVariant& given) {
  const QVariant v = plain(given);
  if (v.metaType() == QMetaType::fromType<MWItemsValue>()) return v.value<MWItemsValue>();
  if (!v.canConvert<QVariantList>() || v.metaType() == QMetaType::fromType<QString>()) return MWItemsValue();
  auto items = std::make_shared<std::vector<MWItem>>();
  const QVariantList list = v.toList();
  items->reserve(static_cast<size_t>(list.size()));
  // An entry that is no item becomes a default MWItem instead of being skipped, so tile indexes
  // stay those of the given list.
  for (const QVariant& entry : list)
    items->push_back(entry.metaType() == QMetaType::fromType<MWItemValue>() ? entry.value<MWItemValue>().value() : MWItem{});
  return MWItemsValue(std::move(items));
}

// An empty map and nullopt differ: the first still derives aspects from the items, the second
// hands control back to the given aspects. Keys that aren't decimal ids and entries without a
// shape are skipped.
std::optional<MWShapes> shapesFrom(const QVariant& given) {
  const QVariant v = plain(given);
  if (v.metaType() != QMetaType::fromType<QVariantMap>()) return std::nullopt;
  MWShapes shapes;
  const QVariantMap map = v.toMap();
  for (auto entry = map.begin(); entry != map.end(); ++entry) {
    bool ok = false;
    const qulonglong id = entry.key().toULongLong(&ok);
    if (!ok) continue;
    if (auto shape = shapeFrom(entry.value())) shapes[id] = *shape;
  }
  return shapes;
}

// Compares the number of rows and their item ranges only, so rows that merely moved or grew still
// match.
bool sameBreaks(const std::vector<MosaicLayout::Row>& a, const std::vector<MosaicLayout::Row>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const MosaicLayout::Row& x, const MosaicLayout::Row& y) { return x.range == y.range; });
}

}  // namespace

MosaicRows::MosaicRows(QObject* parent) : QAbstractListModel(parent) {}

QList<qreal> MosaicRows::aspects() const {
  if (!shapes_) return given_;
  return QList<qreal>(aspects_.begin(), aspects_.end());
}

void MosaicRows::setAspects(const QList<qreal>& aspects) {
  if (aspects == given_) return;
  given_ = aspects;
  // The new list is remembered but has no effect yet; deriveAspects() picks it up once the shapes
  // are cleared.
  if (shapes_) return;
  deriveAspects();
}

void MosaicRows::setItems(const QVariant& items) {
  MWItemsValue next = itemsFrom(items);
  if (next == items_) return;
  items_ = std::move(next);
  emit itemsChanged();
  if (shapes_) deriveAspects();
}

void MosaicRows::setShapes(const QVariant& shapes) {
  std::optional<MWShapes> next = shapesFrom(shapes);
  if (next == shapes_) return;
  const bool deriving = shapes_.has_value() || next.has_value();
  shapes_ = std::move(next);
  shapesValue_ = shapes_ ? plain(shapes) : QVariant();
  emit shapesChanged();
  if (deriving) deriveAspects();
}

void MosaicRows::deriveAspects() {
  std::vector<double> next;
  if (shapes_) {
    const std::vector<MWItem>& items = items_.items();
    next.reserve(items.size());
    for (const MWItem& item : items) next.push_back(tileAspect(item, *shapes_));
  } else {
    next.assign(given_.begin(), given_.end());
  }
  // New items or shapes that leave every aspect as it was cost no new pass.
  if (next == aspects_) return;
  aspects_ = std::move(next);
  emit aspectsChanged();
  update();
}

void MosaicRows::setExpectedWidth(qreal width) {
  if (width == width_) return;
  width_ = width;
  // Sent before the new pass is made, so a handler still reads the old layout here; layoutChanged
  // follows it.
  emit expectedWidthChanged();
  update();
}

void MosaicRows::setMeasured(qreal measured) {
  if (measured == measured_) return;
  measured_ = measured;
  emit measuredChanged();
  update();
}

QVariant MosaicRows::target() const { return target_ ? QVariant(*target_) : QVariant(); }

void MosaicRows::setTarget(const QVariant& target) {
  const std::optional<double> t = numberOf(target);
  if (t == target_) return;
  target_ = t;
  emit targetChanged();
  update();
}

QVariant MosaicRows::rest() const { return rest_ ? QVariant(*rest_) : QVariant(); }

void MosaicRows::setRest(const QVariant& rest) {
  const std::optional<double> r = numberOf(rest);
  if (r == rest_) return;
  rest_ = r;
  emit restChanged();
  update();
}

void MosaicRows::setViewTop(qreal top) {
  if (top == viewTop_) return;
  viewTop_ = top;
  emit viewTopChanged();
  relist();
}

void MosaicRows::setViewBottom(qreal bottom) {
  if (bottom == viewBottom_) return;
  viewBottom_ = bottom;
  emit viewBottomChanged();
  relist();
}

qreal MosaicRows::contentHeight() const {
  if (pass_.rows.empty()) return 0;
  return pass_.rows.back().y + pass_.rows.back().height;
}

std::pair<int, int> MosaicRows::window(const std::vector<MosaicLayout::Row>& rows) const {
  // Rows are in order of y: the first whose bottom is below the window's top, and the first whose
  // top is at or past its bottom.
  const auto begin = std::partition_point(rows.begin(), rows.end(), [&](const MosaicLayout::Row& r) {
    return r.y + r.height <= viewTop_;
  });
  // Searching from `begin` keeps the range from turning negative. In a jump viewTop is set first
  // and may pass the old viewBottom; the window is then empty, such as [40, 40), until viewBottom
  // follows.
  const auto end = std::partition_point(begin, rows.end(), [&](const MosaicLayout::Row& r) { return r.y < viewBottom_; });
  return {static_cast<int>(begin - rows.begin()), static_cast<int>(end - rows.begin())};
}

void MosaicRows::update() {
  MosaicPass next = mosaicPass(aspects_, width_, measured_, target_, rest_);
  const auto [first, end] = window(next.rows);
  const bool kept = sameBreaks(pass_.rows, next.rows) && first < end_ && first_ < end;
  // Must be read before pass_ is overwritten below.
  const bool moved = next.rows != pass_.rows;
  if (!kept) {
    beginResetModel();
    pass_ = std::move(next);
    first_ = first;
    end_ = end;
    endResetModel();
    emit layoutChanged();
    return;
  }
  // Replaced before sliding, so views that call data() during the row signals get the new
  // geometry. Equal breaks keep first_ and end_ valid for it.
  pass_ = std::move(next);
  // The same breaks and an overlapping window: trim and extend its ends, then move the rest.
  slide(first, end);
  // An empty window inside the old range, such as [12, 12) in [10, 20), counts as overlapping and
  // leaves no row to report.
  if (moved && end_ > first_) emit dataChanged(index(0), index(end_ - first_ - 1));
  // Sent even if no row moved, since the pass's widths and target height may have changed.
  emit layoutChanged();
}

void MosaicRows::relist() {
  const auto [first, end] = window(pass_.rows);
  if (first == first_ && end == end_) return;
  if (first < end_ && first_ < end) {
    slide(first, end);
  } else {
    beginResetModel();
    first_ = first;
    end_ = end;
    endResetModel();
  }
  emit layoutChanged();
}

// Front first, then back, whose row numbers count from the updated first_. From [10, 20) to [13,
// 23) it removes rows 0 to 2, then inserts 7 to 9. Without overlap the numbers break: going to
// [30, 40) would remove rows 0 to 19 of a list of ten. Each bound changes between its begin and
// end call, as QAbstractItemModel requires.
void MosaicRows::slide(int first, int end) {
  if (first > first_) {
    beginRemoveRows({}, 0, first - first_ - 1);
    first_ = first;
    endRemoveRows();
  } else if (first < first_) {
    beginInsertRows({}, 0, first_ - first - 1);
    first_ = first;
    endInsertRows();
  }
  if (end < end_) {
    beginRemoveRows({}, end - first_, end_ - first_ - 1);
    end_ = end;
    endRemoveRows();
  } else if (end > end_) {
    beginInsertRows({}, end_ - first_, end - first_ - 1);
    end_ = end;
    endInsertRows();
  }
}

QVariant MosaicRows::frameOf(int item) const {
  for (const MosaicLayout::Row& row : pass_.rows) {
    if (item >= row.range.begin && item < row.range.end) {
      const MosaicLayout::Frame& f = row.frames[static_cast<size_t>(item - row.range.begin)];
      return QVariantMap{{"x", f.x}, {"y", f.y}, {"width", f.width}, {"height", f.height}};
    }
  }
  return {};
}

int MosaicRows::move(int current, int key) const {
  const std::optional<MoveKey> step = moveKeyOf(key);
  if (!step) return -1;
  return tileMove(pass_.rows, current < 0 ? std::nullopt : std::optional<int>(current), *step).value_or(-1);
}

int MosaicRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : end_ - first_; }

QVariant MosaicRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= end_ - first_) return {};
  // Model rows count from the window: with first_ at 13, row 2 is the pass's row 15.
  const MosaicLayout::Row& row = pass_.rows[static_cast<size_t>(first_ + index.row())];
  switch (role) {
    case RowY: return row.y;
    case RowHeight: return row.height;
    case First: return static_cast<int>(row.range.begin);
    case Count: return static_cast<int>(row.range.size());
    case Xs:
    case Widths: {
      QList<qreal> values;
      values.reserve(static_cast<qsizetype>(row.frames.size()));
      for (const MosaicLayout::Frame& f : row.frames) values.push_back(role == Xs ? f.x : f.width);
      return QVariant::fromValue(values);
    }
    default: return {};
  }
}

QHash<int, QByteArray> MosaicRows::roleNames() const {
  return {{RowY, "rowY"}, {RowHeight, "rowHeight"}, {First, "first"}, {Count, "count"}, {Xs, "xs"}, {Widths, "widths"}};
}

}  // namespace pelk::app::views

#pragma once
// MosaicRows: the justified mosaic's rows for its view. It takes the items' aspects, the width the
// creator expects, the measured width and the optional target and settled width, makes the pass
// (model/mosaic_pass.h) again whenever one of them changes, and lists only the rows that cross the
// window [viewTop, viewBottom) (in the mosaic's own coordinates; the whole mosaic by default), so a
// view makes row items only for the rows near the screen. A change that keeps the row breaks (a
// window growing past its settled width, a scroll) keeps the listed rows' identities: rows leaving
// or entering the window are removed or inserted at its ends and the others change in place.
//
// The aspects are given, or worked out here: with `shapes` a map (item id in decimal to
// { aspect, duration }, as ShapedFolder publishes them), each of `items` (the shared mwItems a
// folder hands, or a list of mwItem values) is laid out at tileAspect's over those shapes, worked
// out again at each change of either, so that a view of a big folder neither makes a value per
// item nor asks for each aspect; `aspects` then reads what they gave and setting it changes
// nothing. A scroll only moves the window: the pass is made again only for a change of the layout.
//
// Roles: rowY, rowHeight, first (the row's first item index), count, xs and widths (per tile).
//
// Thread-safety: GUI thread.

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <optional>
#include <vector>

#include "app/views/main-window/mw_values_qml.h"
#include "app/views/mosaic/model/mosaic_pass.h"
#include "app/views/mosaic/model/tile_aspect.h"

namespace pelk::app::views {

class MosaicRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QList<qreal> aspects READ aspects WRITE setAspects NOTIFY aspectsChanged)
  // An mwItems value or a list of mwItem values; anything else: no items.
  Q_PROPERTY(QVariant items READ items WRITE setItems NOTIFY itemsChanged)
  // A map, or undefined for aspects that are given.
  Q_PROPERTY(QVariant shapes READ shapes WRITE setShapes NOTIFY shapesChanged)
  Q_PROPERTY(qreal expectedWidth READ expectedWidth WRITE setExpectedWidth NOTIFY expectedWidthChanged)
  Q_PROPERTY(qreal measured READ measured WRITE setMeasured NOTIFY measuredChanged)
  // A number, or undefined for none.
  Q_PROPERTY(QVariant target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(QVariant rest READ rest WRITE setRest NOTIFY restChanged)
  Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewTopChanged)
  Q_PROPERTY(qreal viewBottom READ viewBottom WRITE setViewBottom NOTIFY viewBottomChanged)
  Q_PROPERTY(qreal liveWidth READ liveWidth NOTIFY layoutChanged)
  Q_PROPERTY(qreal layoutWidth READ layoutWidth NOTIFY layoutChanged)
  Q_PROPERTY(qreal targetHeight READ targetHeight NOTIFY layoutChanged)
  // From the top of the first row to the bottom of the last; 0 without rows.
  Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY layoutChanged)
  // All rows, listed or not, and the index of the first listed one.
  Q_PROPERTY(int totalRows READ totalRows NOTIFY layoutChanged)
  Q_PROPERTY(int firstListed READ firstListed NOTIFY layoutChanged)

 public:
  enum Role { RowY = Qt::UserRole + 1, RowHeight, First, Count, Xs, Widths };

  explicit MosaicRows(QObject* parent = nullptr);

  QList<qreal> aspects() const;
  void setAspects(const QList<qreal>& aspects);
  QVariant items() const { return QVariant::fromValue(items_); }
  void setItems(const QVariant& items);
  QVariant shapes() const { return shapesValue_; }
  void setShapes(const QVariant& shapes);
  qreal expectedWidth() const { return width_; }
  void setExpectedWidth(qreal width);
  qreal measured() const { return measured_; }
  void setMeasured(qreal measured);
  QVariant target() const;
  void setTarget(const QVariant& target);
  QVariant rest() const;
  void setRest(const QVariant& rest);
  qreal viewTop() const { return viewTop_; }
  void setViewTop(qreal top);
  qreal viewBottom() const { return viewBottom_; }
  void setViewBottom(qreal bottom);

  qreal liveWidth() const { return pass_.liveWidth; }
  qreal layoutWidth() const { return pass_.layoutWidth; }
  qreal targetHeight() const { return pass_.target; }
  qreal contentHeight() const;
  int totalRows() const { return static_cast<int>(pass_.rows.size()); }
  int firstListed() const { return first_; }
  const MosaicPass& pass() const { return pass_; }

  // The frame of an item, { x, y, width, height }, whether its row is listed or not; undefined
  // outside the items.
  Q_INVOKABLE QVariant frameOf(int item) const;
  // The item an arrow key (a Qt key code) takes the keyboard to from item `current` (-1 for none),
  // over every row, listed or not; -1 when the key moves nothing.
  Q_INVOKABLE int move(int current, int key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void aspectsChanged();
  void itemsChanged();
  void shapesChanged();
  void expectedWidthChanged();
  void measuredChanged();
  void targetChanged();
  void restChanged();
  void viewTopChanged();
  void viewBottomChanged();
  void layoutChanged();

 private:
  // The aspects the pass is made from: the given ones, or the tiles' own over the shapes.
  void deriveAspects();
  // The pass made again, and the rows listed for it.
  void update();
  // The rows listed for the pass as it is, after a move of the window.
  void relist();
  // The rows [first, end) of `rows` that cross the window.
  std::pair<int, int> window(const std::vector<MosaicLayout::Row>& rows) const;
  // The listed rows trimmed and extended at their ends to [first, end), which overlaps them.
  void slide(int first, int end);

  QList<qreal> given_;
  MWItemsValue items_;
  QVariant shapesValue_;
  std::optional<MWShapes> shapes_;
  std::vector<double> aspects_;
  qreal width_ = 0;
  qreal measured_ = 0;
  std::optional<double> target_;
  std::optional<double> rest_;
  qreal viewTop_ = -std::numeric_limits<qreal>::infinity();
  qreal viewBottom_ = std::numeric_limits<qreal>::infinity();
  MosaicPass pass_;
  int first_ = 0;
  int end_ = 0;
};

}  // namespace pelk::app::views

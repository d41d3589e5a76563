#pragma once
// MosaicRows: the justified mosaic's rows for its view. It takes the items' aspects, the width the
// creator expects, the measured width and the optional target and settled width, makes the pass
// (model/mosaic_pass.h) again whenever one of them changes, and lists only the rows that cross the
// window [viewTop, viewBottom) (in the mosaic's own coordinates; the whole mosaic by default), so a
// view makes row items only for the rows near the screen. A change that keeps the row breaks (a
// window growing past its settled width, a scroll) keeps the listed rows' identities: rows leaving
// or entering the window are removed or inserted at its ends and the others change in place.
//
// Roles: rowY, rowHeight, first (the row's first item index), count, xs and widths (per tile).
//
// Thread-safety: GUI thread.

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <vector>

#include "app/views/mosaic/model/mosaic_pass.h"

namespace pelk::app::views {

class MosaicRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QList<qreal> aspects READ aspects WRITE setAspects NOTIFY aspectsChanged)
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

  QList<qreal> aspects() const { return aspects_; }
  void setAspects(const QList<qreal>& aspects);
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
  void expectedWidthChanged();
  void measuredChanged();
  void targetChanged();
  void restChanged();
  void viewTopChanged();
  void viewBottomChanged();
  void layoutChanged();

 private:
  void update();
  // The rows [first, end) of `rows` that cross the window.
  std::pair<int, int> window(const std::vector<MosaicLayout::Row>& rows) const;

  QList<qreal> aspects_;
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

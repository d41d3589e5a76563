#pragma once
// A modal layer for tooltips: while `active`, the card or sheet `cover` lies over the window's
// content, and a tooltip whose host stands under it ends at once, as one whose host was hidden
// would, and stays ended while the layer is up. Without it a tip shown just before a question or a
// sheet came up would stay drawn on top of it: tips live in the window's overlay, above every item,
// and the pointer resting where it was tells the tip's hover nothing.
//
// A host is under a cover when its centre falls inside the cover's bounds, in the same window, and
// it is not inside the cover itself or inside a cover raised after that one (a question asked over
// a sheet covers the sheet's own tips, not the question's).
//
// Thread-safety: GUI thread only, like the items it covers.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class TipCover : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* cover READ cover WRITE setCover NOTIFY coverChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  explicit TipCover(QObject* parent = nullptr) : QObject(parent) {}
  ~TipCover() override;

  QQuickItem* cover() const { return cover_; }
  void setCover(QQuickItem* cover);
  bool active() const { return active_; }
  void setActive(bool active);

  // Whether a raised cover lies over `host`.
  static bool covers(const QQuickItem* host);

 signals:
  void coverChanged();
  void activeChanged();

 private:
  bool raised() const { return active_ && cover_ && cover_->isVisible(); }
  bool holds(const QQuickItem* host) const;
  bool over(const QQuickItem* host) const;

  QPointer<QQuickItem> cover_;
  bool active_ = false;
  // When it was last raised; a later cover lies above an earlier one.
  quint64 raisedAt_ = 0;
};

}  // namespace pelk::design

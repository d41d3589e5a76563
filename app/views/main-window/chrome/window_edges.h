#pragma once
// WindowEdges: the window's resize edges for a window that draws its own frame. Filling the window,
// it takes the pointer only within 6 points of its border (everything inside passes through to what
// lies beneath); a press there hands an interactive resize from those edges to the window system
// (WindowMoves::resize), a corner taking both of its edges, and the pointer shows the matching
// resize cursor. Disable it while the window is maximised or in full screen, where there is nothing
// to resize.
//
// Thread-safety: GUI thread only.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/window_moves_item.h"

namespace pelk::app::views {

class WindowEdges : public WindowMovesItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  static constexpr qreal kGrip = 6;

  explicit WindowEdges(QQuickItem* parent = nullptr);

  // The edges a press at `point` (in the item's coordinates) resizes from; none inside.
  Q_INVOKABLE Qt::Edges edgesAt(const QPointF& point) const;
  bool contains(const QPointF& point) const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverEnterEvent(QHoverEvent* event) override;

 private:
  void showCursorFor(const QPointF& point);

};

}  // namespace pelk::app::views

#pragma once
// WindowEdges: the window's resize edges for a window that draws its own frame. Filling the window,
// it takes the pointer only within 6 points of its border (everything inside passes through to what
// lies beneath); a press there hands an interactive resize from those edges to the window system
// (WindowMoves::resize), a corner taking both of its edges, and the pointer shows the matching
// resize cursor. Disable it while the window is maximised or in full screen, where there is nothing
// to resize.
//
// Thread-safety: GUI thread only.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/window_moves.h"

namespace pelk::app::views {

class WindowEdges : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Where the window requests go; null for the live window system.
  Q_PROPERTY(pelk::app::views::WindowMoves* moves READ moves WRITE setMoves NOTIFY movesChanged)

 public:
  static constexpr qreal kGrip = 6;

  explicit WindowEdges(QQuickItem* parent = nullptr);

  WindowMoves* moves() const { return moves_; }
  void setMoves(WindowMoves* moves);

  // The edges a press at `point` (in the item's coordinates) resizes from; none inside.
  Q_INVOKABLE Qt::Edges edgesAt(const QPointF& point) const;
  bool contains(const QPointF& point) const override;

 signals:
  void movesChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverEnterEvent(QHoverEvent* event) override;

 private:
  void showCursorFor(const QPointF& point);

  QPointer<WindowMoves> moves_;
};

}  // namespace pelk::app::views

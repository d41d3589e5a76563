/*
 * One hit test, edgesAt, drives the whole item. Through contains it decides which points the item
 * takes, on a press it names the edges to resize from, and on hover it picks the cursor, so the
 * three agree.
 */
#include "app/views/main-window/chrome/window_edges.h"

#include <QCursor>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QQuickWindow>

namespace pelk::app::views {

WindowEdges::WindowEdges(QQuickItem* parent) : WindowMovesItem(parent) {
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
}

Qt::Edges WindowEdges::edgesAt(const QPointF& point) const {
  Qt::Edges edges;
  // The far limits are exclusive: at width 100, x = 99.5 is inside and 100 gives no edges.
  if (point.x() < 0 || point.y() < 0 || point.x() >= width() || point.y() >= height()) return edges;
  if (point.x() < kGrip) edges |= Qt::LeftEdge;
  // At width 100 this covers 94 up to 100. Below width 12 a point can be near both sides.
  if (point.x() >= width() - kGrip) edges |= Qt::RightEdge;
  if (point.y() < kGrip) edges |= Qt::TopEdge;
  if (point.y() >= height() - kGrip) edges |= Qt::BottomEdge;
  return edges;
}

bool WindowEdges::contains(const QPointF& point) const { return isEnabled() && edgesAt(point) != Qt::Edges(); }

void WindowEdges::mousePressEvent(QMouseEvent* event) {
  const Qt::Edges edges = edgesAt(event->position());
  if (!edges) {
    // Leaves the press for items beneath.
    event->ignore();
    return;
  }
  event->accept();
  requests()->resize(window(), edges);
}

void WindowEdges::hoverEnterEvent(QHoverEvent* event) { showCursorFor(event->position()); }

void WindowEdges::hoverMoveEvent(QHoverEvent* event) { showCursorFor(event->position()); }

void WindowEdges::showCursorFor(const QPointF& point) {
  const Qt::Edges e = edgesAt(point);
  const bool horizontal = e & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = e & (Qt::TopEdge | Qt::BottomEdge);
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (horizontal && vertical) {
    // Falling means top left to bottom right: (2, 3) gives left and top.
    const bool falling = e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge);
    shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  } else if (horizontal) {
    shape = Qt::SizeHorCursor;
  } else if (vertical) {
    shape = Qt::SizeVerCursor;
  }
  setCursor(shape);
}

}  // namespace pelk::app::views

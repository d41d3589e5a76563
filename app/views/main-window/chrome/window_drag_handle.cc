/*
 * A press arms the item, and the first move at or past the platform's drag distance disarms it
 * before asking, so one press asks for at most one move.
 */
#include "app/views/main-window/chrome/window_drag_handle.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>

namespace pelk::app::views {

WindowDragHandle::WindowDragHandle(QQuickItem* parent) : WindowMovesItem(parent) {
  setAcceptedMouseButtons(Qt::LeftButton);
}

void WindowDragHandle::mousePressEvent(QMouseEvent* event) {
  armed_ = true;
  pressedAt_ = event->scenePosition();
  event->accept();
}

void WindowDragHandle::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!armed_) return;
  // Adds both axes: 6 across and 4 down count as 10.
  const qreal distance = (event->scenePosition() - pressedAt_).manhattanLength();
  if (distance < QGuiApplication::styleHints()->startDragDistance()) return;
  // The window system takes the pointer from here until the button comes up.
  armed_ = false;
  requests()->move(window());
}

void WindowDragHandle::mouseReleaseEvent(QMouseEvent* event) {
  armed_ = false;
  event->accept();
}

void WindowDragHandle::mouseDoubleClickEvent(QMouseEvent* event) {
  // Moves made with the button still down now return early.
  armed_ = false;
  event->accept();
  requests()->toggleMaximised(window());
}

// A grab taken away may bring no release, so the press is dropped here.
void WindowDragHandle::mouseUngrabEvent() { armed_ = false; }

}  // namespace pelk::app::views

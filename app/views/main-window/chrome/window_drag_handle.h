#pragma once
// WindowDragHandle: an invisible item the window places behind its window bar, filling the title
// band, that lets the person move the window by its title area and maximise or restore it with a
// double click. Pressing and dragging past the platform's drag distance hands the move to the window
// system (WindowMoves::move); a double click toggles maximised and goes no further, so the second
// click of a pair never starts a move. It takes the left button only and draws nothing. The
// window's 6-point resize edges are WindowEdges', inside WindowChrome.
//
// Thread-safety: GUI thread only.

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/window_moves_item.h"

namespace pelk::app::views {

class WindowDragHandle : public WindowMovesItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit WindowDragHandle(QQuickItem* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;

 private:
  bool armed_ = false;  // a press that may still become a move
  QPointF pressedAt_;
};

}  // namespace pelk::app::views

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
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/window_moves.h"

namespace pelk::app::views {

class WindowDragHandle : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Where the window requests go; null for the live window system.
  Q_PROPERTY(pelk::app::views::WindowMoves* moves READ moves WRITE setMoves NOTIFY movesChanged)

 public:
  explicit WindowDragHandle(QQuickItem* parent = nullptr);

  WindowMoves* moves() const { return moves_; }
  void setMoves(WindowMoves* moves);

 signals:
  void movesChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;

 private:
  QPointer<WindowMoves> moves_;
  bool armed_ = false;  // a press that may still become a move
  QPointF pressedAt_;
};

}  // namespace pelk::app::views

#pragma once
// WindowMovesItem: an item of the chrome whose presses ask the window system for something (a move,
// a resize, maximise, minimise, close). The requests go to `moves`, or to the live window system
// while it is null, so tests put a recording WindowMoves there.
//
// Thread-safety: GUI thread only.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/window_moves.h"

namespace pelk::app::views {

class WindowMovesItem : public QQuickItem {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(pelk::app::views::WindowMoves* moves READ moves WRITE setMoves NOTIFY movesChanged)

 public:
  using QQuickItem::QQuickItem;

  WindowMoves* moves() const { return moves_; }
  void setMoves(WindowMoves* moves);

 signals:
  void movesChanged();

 protected:
  // Where requests go now.
  WindowMoves* requests() const { return WindowMoves::orLive(moves_); }

 private:
  QPointer<WindowMoves> moves_;
};

}  // namespace pelk::app::views

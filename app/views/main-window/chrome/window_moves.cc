/*
 * Each request becomes a call on the QWindow, and a null window is refused with false before it is
 * touched.
 */
#include "app/views/main-window/chrome/window_moves.h"

namespace pelk::app::views {

LiveWindowMoves* LiveWindowMoves::shared() {
  static LiveWindowMoves* const moves = new LiveWindowMoves();  // lives as long as the program
  return moves;
}

WindowMoves* WindowMoves::orLive(WindowMoves* given) { return given ? given : LiveWindowMoves::shared(); }

bool LiveWindowMoves::move(QWindow* window) { return window && window->startSystemMove(); }

bool LiveWindowMoves::toggleMaximised(QWindow* window) {
  if (!window) return false;
  // Window states are flags that can combine, so this tests the one bit rather than comparing the
  // whole value.
  if (window->windowStates() & Qt::WindowMaximized) {
    window->showNormal();
  } else {
    window->showMaximized();
  }
  return true;
}

bool LiveWindowMoves::resize(QWindow* window, Qt::Edges edges) {
  // Empty edges are refused too, without asking the window system.
  return window && edges && window->startSystemResize(edges);
}

bool LiveWindowMoves::minimise(QWindow* window) {
  if (!window) return false;
  window->showMinimized();
  return true;
}

bool LiveWindowMoves::close(QWindow* window) { return window && window->close(); }

}  // namespace pelk::app::views

#pragma once
// WindowMoves: what the chrome asks of the window system for the person: move the window (a drag
// in the title band), resize it from some of its edges, maximise or restore it, minimise it and
// close it. The chrome's items call it and never the window directly, so tests put a recording
// double (testing/recording_window_moves.h) where the live one stands. Each call answers whether the
// window system took the request (a window system without interactive moves or resizes refuses
// them).
//
// `LiveWindowMoves::shared()` is the one live implementation the items use when none is given.
//
// Thread-safety: GUI thread only, like the windows it moves.

#include <QObject>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class WindowMoves : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("WindowMoves is given by C++: the live one or a test's")

 public:
  using QObject::QObject;

  // `given`, or the live window system when none is given.
  static WindowMoves* orLive(WindowMoves* given);

  // Starts the window system's interactive move while the button is held.
  virtual bool move(QWindow* window) = 0;
  // Maximises a window that is not maximised, and restores one that is.
  virtual bool toggleMaximised(QWindow* window) = 0;
  // Starts the window system's interactive resize from those edges while the button is held.
  virtual bool resize(QWindow* window, Qt::Edges edges) = 0;
  virtual bool minimise(QWindow* window) = 0;
  virtual bool close(QWindow* window) = 0;
};

class LiveWindowMoves final : public WindowMoves {
  Q_OBJECT

 public:
  static LiveWindowMoves* shared();

  bool move(QWindow* window) override;
  bool toggleMaximised(QWindow* window) override;
  bool resize(QWindow* window, Qt::Edges edges) override;
  bool minimise(QWindow* window) override;
  bool close(QWindow* window) override;

 private:
  LiveWindowMoves() = default;
};

}  // namespace pelk::app::views

#pragma once
// A WindowMoves that asks nothing of the window system and records each request as a word:
// "move", "toggleMaximised", "minimise", "close", or "resize(" + the edges joined by "|" in the
// order left, top, right, bottom + ")", such as "resize(left|top)". Each answers `answer`.
//
// Thread-safety: GUI thread only.

#include <QStringList>

#include "app/views/main-window/chrome/window_moves.h"

namespace pelk::app::views::testing {

class RecordingWindowMoves : public WindowMoves {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY called)

 public:
  using WindowMoves::WindowMoves;

  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clear() { calls_.clear(); }
  bool answer = true;

  bool move(QWindow*) override { return note(QStringLiteral("move")); }
  bool toggleMaximised(QWindow*) override { return note(QStringLiteral("toggleMaximised")); }
  bool minimise(QWindow*) override { return note(QStringLiteral("minimise")); }
  bool close(QWindow*) override { return note(QStringLiteral("close")); }
  bool resize(QWindow*, Qt::Edges edges) override {
    QStringList named;
    if (edges & Qt::LeftEdge) named << QStringLiteral("left");
    if (edges & Qt::TopEdge) named << QStringLiteral("top");
    if (edges & Qt::RightEdge) named << QStringLiteral("right");
    if (edges & Qt::BottomEdge) named << QStringLiteral("bottom");
    return note(QStringLiteral("resize(%1)").arg(named.join(QLatin1Char('|'))));
  }

 signals:
  void called();

 private:
  bool note(const QString& call) {
    calls_ << call;
    emit called();
    return answer;
  }
  QStringList calls_;
};

}  // namespace pelk::app::views::testing

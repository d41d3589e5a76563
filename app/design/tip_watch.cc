/*
 * Turns window events, frames and visibility changes into three flags, which ended() combines.
 * While active with a host in a window, attach() filters that window's events and rechecks the
 * host on each frame; detach() undoes both whenever the host, its window or the active state
 * changes.
 */
#include "tip_watch.h"

#include "tip_cover.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace pelk::design {

TipWatch::~TipWatch() { detach(); }

void TipWatch::setHost(QQuickItem* host) {
  if (host_ == host) return;
  detach();
  QObject::disconnect(windowChange_);
  QObject::disconnect(visibleChange_);
  host_ = host;
  if (host_) {
    windowChange_ = connect(host_, &QQuickItem::windowChanged, this, [this] {
      // The host already reports its new window here; detach() works from window_, which still
      // holds the old one.
      detach();
      attach();
    });
    visibleChange_ = connect(host_, &QQuickItem::visibleChanged, this, &TipWatch::recheckShown);
  }
  attach();
  emit hostChanged();
}

void TipWatch::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  detach();
  // Cleared before attach(), whose recheck may set hidden_ at once; the other order would wipe
  // that result.
  update(false, false, false);
  attach();
  emit activeChanged();
}

void TipWatch::attach() {
  if (!active_ || !host_ || !host_->window()) return;
  QQuickWindow* window = host_->window();
  window_ = window;
  window->installEventFilter(this);
  // An ancestor's fade ends in a frame of its own, with no event of the window's to tell.
  frames_ = connect(window, &QQuickWindow::afterAnimating, this, &TipWatch::recheckShown);
  recheckShown();
}

void TipWatch::detach() {
  QObject::disconnect(frames_);
  if (window_) window_->removeEventFilter(this);
  window_.clear();
}

void TipWatch::update(bool dismissed, bool away, bool hidden) {
  // Compares the combined state, so going from dismissed to away sends no signal.
  const bool before = ended();
  dismissed_ = dismissed;
  away_ = away;
  hidden_ = hidden;
  if (ended() != before) emit endedChanged();
}

bool TipWatch::hostShown() const {
  if (!host_ || !host_->isVisible() || TipCover::covers(host_)) return false;
  // isVisible() already accounts for ancestors, but opacity() is the item's own value, so the
  // chain is walked.
  for (const QQuickItem* at = host_; at; at = at->parentItem()) {
    if (at->opacity() <= 0) return false;
  }
  return true;
}

bool TipWatch::eventFilter(QObject* watched, QEvent* event) {
  if (window_.isNull() || watched != window_.data() || host_.isNull()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) update(true, away_, hidden_);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
      update(true, away_, hidden_);
      break;
    case QEvent::MouseMove: {
      const QPointF at = host_->mapFromScene(static_cast<QMouseEvent*>(event)->scenePosition());
      const bool outside = !host_->contains(at);
      // Leaving the host lets a pressed tip show again on the way back.
      update(outside ? false : dismissed_, outside, !hostShown());
      break;
    }
    case QEvent::Leave:
      // Leaving the window also forgives a press, so the next move inside the host can show the
      // tip again.
      update(false, true, hidden_);
      break;
    default:
      break;
  }
  // False lets the window handle the event as usual.
  return false;
}

}  // namespace pelk::design

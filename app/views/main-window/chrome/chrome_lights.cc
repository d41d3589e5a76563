#include "app/views/main-window/chrome/chrome_lights.h"

#include <QQuickWindow>
#include <cmath>

#include "app/views/main-window/chrome/quick_animation.h"

namespace pelk::app::views {

ChromeLights::ChromeLights(QQuickItem* parent) : WindowMovesItem(parent) {}

ChromeLights::~ChromeLights() {
  for (const auto& c : watches_) disconnect(c);
}

void ChromeLights::setLightsHidden(bool hidden) {
  if (lightsHidden_ == hidden) return;
  lightsHidden_ = hidden;
  emit lightsHiddenChanged();
  if (started_) setLightsOut(hidden);
}

void ChromeLights::setStill(bool still) {
  if (still_ == still) return;
  still_ = still;
  emit stillChanged();
}

void ChromeLights::setLightsOpacity(qreal opacity) {
  if (lightsOpacity_ == opacity) return;
  lightsOpacity_ = opacity;
  emit lightsOpacityChanged();
}

void ChromeLights::setLightsShown(bool shown) {
  if (lightsShown_ == shown) return;
  lightsShown_ = shown;
  emit lightsShownChanged();
}

bool ChromeLights::fullScreen() const { return window_ && (window_->windowStates() & Qt::WindowFullScreen); }

bool ChromeLights::maximised() const {
  return window_ && !fullScreen() && (window_->windowStates() & Qt::WindowMaximized);
}

QList<QRectF> ChromeLights::lightFrames() const {
  return {TitleBar::lightInBand(0), TitleBar::lightInBand(1), TitleBar::lightInBand(2)};
}

void ChromeLights::pressLight(int index) {
  WindowMoves* moves = requests();
  switch (index) {
    case 0:
      moves->close(window_);
      break;
    case 1:
      moves->minimise(window_);
      break;
    case 2:
      moves->toggleMaximised(window_);
      break;
    default:
      break;
  }
}

void ChromeLights::componentComplete() {
  QQuickItem::componentComplete();
  place();
  start();
}

void ChromeLights::start() {
  if (started_ || !window_ || !isComponentComplete()) return;
  started_ = true;
  // What the chrome was made with holds from the start: no fade.
  if (lightsHidden_ && !fullScreen()) {
    lightsOut_ = true;
    setLightsOpacity(0);
    setLightsShown(false);
  }
}

void ChromeLights::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange) join(data.window);
}

void ChromeLights::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  place();
}

void ChromeLights::join(QQuickWindow* window) {
  for (const auto& c : watches_) disconnect(c);
  watches_.clear();
  window_ = window;
  if (!window) return;
  // The content runs under the title band: the window draws no frame of its own.
  window->setFlag(Qt::FramelessWindowHint, true);
  wasFullScreen_ = fullScreen();
  watches_ << connect(window, &QWindow::windowStateChanged, this, &ChromeLights::windowStateMoved)
           << connect(window, &QWindow::visibilityChanged, this, &ChromeLights::windowStateMoved)
           << connect(window, &QWindow::screenChanged, this, &ChromeLights::place)
           << connect(window, &QWindow::widthChanged, this, &ChromeLights::place)
           << connect(window, &QWindow::heightChanged, this, &ChromeLights::place);
  emit windowStateChanged();
  place();
  if (started_) {
    setLightsOut(lightsHidden_);
  } else {
    start();
  }
  // Once more when the window's first layout has settled.
  QMetaObject::invokeMethod(this, &ChromeLights::place, Qt::QueuedConnection);
}

void ChromeLights::windowStateMoved() {
  const bool full = fullScreen();
  const bool left = wasFullScreen_ && !full;
  wasFullScreen_ = full;
  emit windowStateChanged();
  place();
  // What was asked while in full screen applies now.
  if (left) setLightsOut(lightsHidden_);
}

void ChromeLights::place() {
  if (!window_ || placing_) return;
  placing_ = true;
  if (fullScreen()) {
    report(TitleBar(0, false, TitleBar::standard().lights()));
  } else if (width() > 0 && height() > 0) {
    QList<QRectF> frames;
    qreal right = 0;
    for (const QRectF& light : lightFrames()) {
      frames << mapRectToScene(light);
      right = std::max(right, frames.back().right());
    }
    report(TitleBar(std::round(right), true, frames));
  }
  placing_ = false;
}

void ChromeLights::report(const TitleBar& value) {
  if (value == titleBar_) return;
  titleBar_ = value;
  emit titleBarChanged();
}

void ChromeLights::setLightsOut(bool out) {
  if (lightsOut_ == out || !window_ || fullScreen()) return;
  lightsOut_ = out;
  if (!out) {
    setLightsShown(true);
    place();
  }
  if (fade_) fade_->stop();
  const qreal to = out ? 0 : 1;
  auto done = [this, out] {
    // A later change overtook this fade: it leaves the lights as that change has them.
    if (lightsOut_ == out) setLightsShown(!out);
  };
  if (still_) {
    setLightsOpacity(to);
    done();
    return;
  }
  auto* fade = quickAnimation(this, "lightsOpacity", lightsOpacity_, to, this);
  connect(fade, &QAbstractAnimation::finished, this, done);
  fade_ = fade;
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace pelk::app::views

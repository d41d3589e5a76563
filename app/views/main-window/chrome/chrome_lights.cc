/*
 * Ties three inputs, the window's state, the button layout and the wish to hide the lights, to
 * what the chrome draws and reports. Changes that can move the buttons end in place(), which
 * measures them and passes the result to report(). Wishes to hide go through setLightsOut(), which
 * runs the fade, except that start() applies the first one directly. Joining a window and
 * completing the component may come in either order, so both call start(), and it acts only when
 * both have happened.
 */
#include "app/views/main-window/chrome/chrome_lights.h"

#include <QQuickWindow>
#include <cmath>

#include "app/views/main-window/chrome/desktop_button_layout.h"
#include "app/views/main-window/chrome/quick_animation.h"

namespace pelk::app::views {

ChromeLights::ChromeLights(QQuickItem* parent) : WindowMovesItem(parent) {}

ChromeLights::~ChromeLights() {
  // Cut before the members go, so a window signal during the base classes' teardown cannot reach a
  // half-destroyed chrome.
  for (const auto& c : watches_) disconnect(c);
}

void ChromeLights::setLightsHidden(bool hidden) {
  if (lightsHidden_ == hidden) return;
  lightsHidden_ = hidden;
  emit lightsHiddenChanged();
  // Before the start only the wish is kept; start() applies it without a fade.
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
  // Window states are flags and a full-screen window can still carry the maximised one, so full
  // screen is ruled out first.
  return window_ && !fullScreen() && (window_->windowStates() & Qt::WindowMaximized);
}

void ChromeLights::setButtonLayout(const QString& setting) {
  // Once the window says how it lays its buttons out, the desktop's setting no longer applies.
  followsDesktop_ = false;
  if (desktopWatch_) disconnect(desktopWatch_);
  takeLayout(setting);
}

void ChromeLights::takeLayout(const QString& setting) {
  if (setting == buttonLayout_) return;
  buttonLayout_ = setting;
  layout_ = parseButtonLayout(setting.toStdString());
  emit buttonsChanged();
  emit buttonFramesChanged();
  place();
}

QStringList ChromeLights::buttons() const {
  QStringList names;
  for (const auto* side : {&layout_.left, &layout_.right}) {
    for (WindowButton b : *side) names << QString::fromStdString(buttonName(b));
  }
  return names;
}

// Left frames come first, then right ones, matching buttons(). place() relies on this order to
// tell the sides apart by index.
QList<QRectF> ChromeLights::buttonFrames() const {
  QList<QRectF> frames;
  const int onLeft = static_cast<int>(layout_.left.size());
  const int onRight = static_cast<int>(layout_.right.size());
  for (int i = 0; i < onLeft; ++i) frames << TitleBar::lightInBand(i);
  for (int i = 0; i < onRight; ++i) frames << TitleBar::lightInBandFromRight(i, onRight, width());
  return frames;
}

void ChromeLights::pressButton(const QString& button) {
  WindowMoves* moves = requests();
  if (button == QLatin1String("close")) {
    moves->close(window_);
  } else if (button == QLatin1String("minimise")) {
    moves->minimise(window_);
  } else if (button == QLatin1String("maximise")) {
    moves->toggleMaximised(window_);
  }
}

void ChromeLights::componentComplete() {
  // Must run first: it marks the item complete, and start() checks for that.
  QQuickItem::componentComplete();
  if (followsDesktop_) {
    // Not before: a window that sets its own layout never asks the desktop.
    DesktopButtonLayout* desktop = DesktopButtonLayout::shared();
    desktopWatch_ =
        connect(desktop, &DesktopButtonLayout::changed, this, [this, desktop] { takeLayout(desktop->setting()); });
    takeLayout(desktop->setting());
  }
  // takeLayout() returns early when the setting is unchanged, so the first placing cannot be left
  // to it.
  place();
  start();
}

void ChromeLights::start() {
  if (started_ || !window_ || !isComponentComplete()) return;
  started_ = true;
  // What the chrome was made with holds from the start: no fade.
  if (lightsHidden_ && !fullScreen()) {
    // Set together with the opacity and the shown flag, so a later setLightsOut(true) finds
    // nothing to do. Lights made hidden in full screen skip this block and are put out when the
    // window leaves that state.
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
  // Buttons on the left keep their frames when the width changes; those on the right are measured
  // from the right edge.
  if (next.width() != previous.width() && !layout_.right.empty()) emit buttonFramesChanged();
  place();
}

void ChromeLights::join(QQuickWindow* window) {
  // The old window's connections go first, so it can no longer move the buttons of a chrome that
  // has left it. With a null window nothing more happens, and the last reported title bar stays.
  for (const auto& c : watches_) disconnect(c);
  watches_.clear();
  window_ = window;
  if (!window) return;
  // The content runs under the title band: the window draws no frame of its own.
  window->setFlag(Qt::FramelessWindowHint, true);
  wasFullScreen_ = fullScreen();
  // State and visibility both lead to windowStateMoved(). A second call for the same change is
  // harmless: report() drops an equal value, and leaving full screen is seen only once.
  watches_ << connect(window, &QWindow::windowStateChanged, this, &ChromeLights::windowStateMoved)
           << connect(window, &QWindow::visibilityChanged, this, &ChromeLights::windowStateMoved)
           << connect(window, &QWindow::screenChanged, this, &ChromeLights::place)
           << connect(window, &QWindow::widthChanged, this, &ChromeLights::place)
           << connect(window, &QWindow::heightChanged, this, &ChromeLights::place);
  emit windowStateChanged();
  place();
  // A chrome that has already started brings its current wish along to a new window, while a first
  // window gets the state without a fade.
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
  // Compared with the remembered state, so that only the step out of full screen counts, not every
  // change outside it.
  const bool left = wasFullScreen_ && !full;
  wasFullScreen_ = full;
  emit windowStateChanged();
  place();
  // What was asked while in full screen applies now.
  if (left) setLightsOut(lightsHidden_);
}

void ChromeLights::place() {
  // report() emits a signal, and a handler that resizes the chrome would come back here through
  // geometryChange(); the flag stops that from recursing.
  if (!window_ || placing_) return;
  placing_ = true;
  if (fullScreen()) {
    report(TitleBar(0, false, TitleBar::standard().lights()));
  } else if (width() > 0 && height() > 0) {
    QList<QRectF> frames;
    const QList<QRectF> inBand = buttonFrames();
    const qsizetype onLeft = static_cast<qsizetype>(layout_.left.size());
    // The chrome fills the window; measured from its own right edge, a chrome that does not still
    // reports the room its own buttons take.
    const qreal windowRight = mapToScene(QPointF(width(), 0)).x();
    qreal leading = 0;
    qreal trailing = 0;
    for (qsizetype i = 0; i < inBand.size(); ++i) {
      frames << mapRectToScene(inBand[i]);
      // `leading` is the right edge of the furthest left-hand button, and `trailing` the distance
      // from the chrome's right edge to the start of the furthest right-hand one. With that edge
      // at 1000 and such a button starting at 910, trailing is 90. A side without buttons stays 0.
      if (i < onLeft) {
        leading = std::max(leading, frames.back().right());
      } else {
        trailing = std::max(trailing, windowRight - frames.back().left());
      }
    }
    report(TitleBar(std::round(leading), true, frames, std::round(trailing)));
  }
  placing_ = false;
}

void ChromeLights::report(const TitleBar& value) {
  if (value == titleBar_) return;
  titleBar_ = value;
  emit titleBarChanged();
}

void ChromeLights::setLightsOut(bool out) {
  // In full screen `lightsOut_` is left as it was, so the same request made after leaving still
  // counts as a change and takes effect.
  if (lightsOut_ == out || !window_ || fullScreen()) return;
  lightsOut_ = out;
  if (!out) {
    // The lights have to be drawn before the fade in starts, or it would run unseen.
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
  // Starts from the present opacity, not from 0 or 1: a fade out overtaken at 0.4 turns back from
  // 0.4 without a jump.
  auto* fade = quickAnimation(this, "lightsOpacity", lightsOpacity_, to, this);
  connect(fade, &QAbstractAnimation::finished, this, done);
  // The animation deletes itself when it stops; the QPointer then turns null, so the next change
  // does not stop a dead one.
  fade_ = fade;
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace pelk::app::views

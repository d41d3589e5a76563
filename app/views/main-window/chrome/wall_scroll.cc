/*
 * Feeds the watched view's offset into WallTravel and passes stray wheel events on to that view.
 * attach() ties contentY's notify signal to offsetMoved(), which lets WallTravel::see() work out
 * the next state; apply() is the one place that stores a state and emits its signals. steer()
 * moves contentY itself and keeps steering_ raised meanwhile, so that offsetMoved() can tell those
 * moves from the user's scrolling.
 */
#include "app/views/main-window/chrome/wall_scroll.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/views/main-window/chrome/quick_animation.h"

namespace pelk::app::views {

namespace {

Q_LOGGING_CATEGORY(wallLog, "pelk.main-window.wall")

bool isFlickable(const QObject* item) { return item && item->inherits("QQuickFlickable"); }

// The deepest visible item under `scenePoint`, the top-most where items overlap: what a wheel there
// lands on. Items outside their parent are found unless the parent clips.
QQuickItem* itemAt(QQuickItem* item, const QPointF& scenePoint) {
  QList<QQuickItem*> children = item->childItems();
  // The sort is stable so that siblings of equal z keep their order; walked backwards, the later
  // one, drawn on top, is tried first.
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    QQuickItem* child = *it;
    if (!child->isVisible()) continue;
    const QPointF local = child->mapFromScene(scenePoint);
    if (child->clip() && !child->contains(local)) continue;
    if (QQuickItem* inner = itemAt(child, scenePoint)) return inner;
    if (child->contains(local)) return child;
  }
  return nullptr;
}

// The item itself counts too. A null item, when the wheel landed on nothing, gives false.
bool withinFlickable(const QQuickItem* item) {
  for (; item; item = item->parentItem()) {
    if (isFlickable(item)) return true;
  }
  return false;
}

}  // namespace

WallScroll::WallScroll(QObject* parent) : QObject(parent), screenReaderRunning_([] { return QAccessible::isActive(); }) {}

WallScroll::~WallScroll() { detach(); }

void WallScroll::setHidden(bool hidden) {
  WallTravel next = state_;
  next.hidden = hidden;
  apply(next);
}

void WallScroll::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  emit enabledChanged();
}

void WallScroll::setTravel(qreal travel) {
  WallTravel next = state_;
  next.travel = travel;
  apply(next);
}

void WallScroll::setScreenReaderRunning(std::function<bool()> running) { screenReaderRunning_ = std::move(running); }

void WallScroll::apply(const WallTravel& next) {
  const WallTravel was = state_;
  // Stored before any signal goes out, so a slot that reads several properties sees them all from
  // the new state.
  state_ = next;
  if (was.travel != next.travel) emit travelChanged();
  if (was.lastY != next.lastY) emit lastYChanged();
  if (was.hidden != next.hidden) emit hiddenChanged();
}

double WallScroll::offset() const {
  return flickable_->property("contentY").toReal() - flickable_->property("originY").toReal();
}

bool WallScroll::attach(QQuickItem* flickable) {
  if (!isFlickable(flickable)) {
    qCWarning(wallLog) << "attach: not a Flickable:" << flickable;
    return false;
  }
  if (flickable == flickable_) return true;
  detach();
  flickable_ = flickable;
  WallTravel next = state_;
  // Starts from the new view's own offset, so the previous view's position is not carried over.
  next.lastY = offset();
  apply(next);
  // The notify signal of contentY, found by name: Flickable's class is not public API.
  const QMetaObject* meta = flickable->metaObject();
  const QMetaProperty contentY = meta->property(meta->indexOfProperty("contentY"));
  const QMetaMethod moved = metaObject()->method(metaObject()->indexOfSlot("offsetMoved()"));
  // The view may move to another window or be destroyed while watched: the wheel filter follows it
  // to the new window, and destruction detaches.
  watches_ << connect(flickable, contentY.notifySignal(), this, moved)
           << connect(flickable, &QQuickItem::windowChanged, this, &WallScroll::watchWindow)
           << connect(flickable, &QObject::destroyed, this, &WallScroll::detach);
  watchWindow(flickable->window());
  return true;
}

void WallScroll::detach() {
  stopSteering();
  for (const auto& c : watches_) disconnect(c);
  watches_.clear();
  watchWindow(nullptr);
  flickable_ = nullptr;
}

void WallScroll::watchWindow(QQuickWindow* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

void WallScroll::offsetMoved() {
  if (!flickable_) return;
  WallTravel next = state_;
  // The screen reader is asked at each move, so one started later is noticed; an empty function
  // counts as none running.
  next.see(offset(), enabled_ && !steering_, screenReaderRunning_ && screenReaderRunning_());
  apply(next);
}

bool WallScroll::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched == window_ && flickable_ && flickable_->window() == window_) {
    handWheel(static_cast<QWheelEvent*>(event));
  }
  return false;  // the event always goes on as it came
}

void WallScroll::handWheel(QWheelEvent* wheel) {
  const QPointF at = wheel->position();
  QQuickItem* landed = itemAt(window_->contentItem(), at);
  if (withinFlickable(landed)) return;
  // Only the position changes, into the view's own coordinates. The timestamp is no constructor
  // argument and is copied separately.
  QWheelEvent handed(flickable_->mapFromScene(at), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                     wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                     wheel->pointingDevice());
  handed.setTimestamp(wheel->timestamp());
  // Sent straight to the item, so the copy does not come back through the window's event filter.
  QCoreApplication::sendEvent(flickable_, &handed);
}

void WallScroll::stopSteering() {
  if (steer_) steer_->stop();
  // An animation stopped before its end emits no finished(), so the flag has to be cleared here.
  steering_ = false;
}

void WallScroll::steer(bool animated, qreal ratio, qreal anchor) {
  if (!flickable_ || !std::isfinite(ratio) || ratio <= 0 || std::abs(ratio - 1) <= kSteerCloseToOne) return;
  const double y = offset();
  // Written as a negation so that an anchor that is not a number is refused too.
  if (!(anchor < y)) return;
  // The offset was read before this, so a new move starts from wherever an unfinished one had got
  // to.
  stopSteering();
  // With anchor 100, offset 500 and ratio 1.5, the 400 below the anchor become 600 and the target
  // is 700.
  const double to = anchor + ratio * (y - anchor);
  const double origin = flickable_->property("originY").toReal();
  // Raised before contentY is written, because the write calls offsetMoved() at once.
  steering_ = true;
  if (!animated) {
    flickable_->setProperty("contentY", origin + to);
    WallTravel next = state_;
    // Read back from the view, so the next scroll is measured from where the move really ended.
    next.lastY = offset();
    apply(next);
    steering_ = false;
    return;
  }
  // The animation drives contentY, which includes originY, while y and to are offsets from it;
  // hence the origin added to both ends.
  auto* move = quickAnimation(flickable_, "contentY", origin + y, origin + to, this);
  connect(move, &QAbstractAnimation::finished, this, [this] {
    steering_ = false;
    if (!flickable_) return;
    WallTravel next = state_;
    next.lastY = offset();
    apply(next);
  });
  // The animation deletes itself when it stops, and this guarded pointer then becomes null.
  steer_ = move;
  move->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace pelk::app::views

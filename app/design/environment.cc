/*
 * Resolves each value by walking from an item's own environment up through its ancestors to the
 * first one that set it, so a reset uncovers the ancestor's value at once. A single signal,
 * changed(), serves every property: setters emit it without comparing, and an environment passes
 * on its parent's, so bindings further down read again. The top of a tree listens to Appearance
 * instead.
 */
#include "environment.h"

#include <QQmlEngine>
#include <QQuickItem>

#include "appearance.h"
#include "palette.h"

namespace pelk::design {

Environment::Environment(QObject* attachee) : QObject(attachee), attachee_(attachee) {
  // Only an item's visual parent is followed as it changes; any other object is linked once, to
  // its QObject parent.
  if (auto* item = qobject_cast<QQuickItem*>(attachee)) {
    connect(item, &QQuickItem::parentChanged, this, &Environment::relink);
  }
  relink();
}

Environment* Environment::qmlAttachedProperties(QObject* object) { return new Environment(object); }

Environment* Environment::of(QObject* object) {
  return qobject_cast<Environment*>(qmlAttachedPropertiesObject<Environment>(object, true));
}

void Environment::relink() {
  QObject* up = nullptr;
  if (auto* item = qobject_cast<QQuickItem*>(attachee_)) {
    up = item->parentItem();
  } else {
    up = attachee_->parent();
  }
  // Making a missing parent environment runs relink() on it too, so the first use on a deep item
  // builds the chain up to the root.
  Environment* next = up ? of(up) : nullptr;
  // Must come before parentLink_ is overwritten, or the item would still pass on changes from the
  // parent it left.
  if (parentLink_) disconnect(parentLink_);
  parent_ = next;
  // Changes reach a subtree through its top: the top follows the application-wide appearance,
  // every other environment its parent.
  parentLink_ = next ? connect(next, &Environment::changed, this, &Environment::changed)
                     : connect(Appearance::instance(), &Appearance::changed, this, &Environment::changed);
  emit changed();
}

Environment::Scheme Environment::appearance() const {
  for (const Environment* e = this; e; e = e->parent_) {
    if (e->appearance_) return *e->appearance_;
  }
  return Inherit;
}

void Environment::setAppearance(Scheme s) {
  // Inherit is stored as unset, since a stored value would end the walk in appearance() before the
  // ancestors were asked.
  appearance_ = s == Inherit ? std::nullopt : std::optional<Scheme>(s);
  emit changed();
}

void Environment::resetAppearance() { setAppearance(Inherit); }

bool Environment::flag(Flag f) const {
  for (const Environment* e = this; e; e = e->parent_) {
    // A flag set to false also ends the walk: false inside a subtree set to true gives false.
    if (e->flags_[f]) return *e->flags_[f];
  }
  // Contrast is the one accessibility setting the desktop reports to us.
  return f == kIncreaseContrast && Appearance::instance()->systemContrast();
}

void Environment::setFlag(Flag f, std::optional<bool> on) {
  flags_[f] = on;
  emit changed();
}

#define PELK_ENV_FLAG(name, Name, key)                               \
  bool Environment::name() const { return flag(key); }               \
  void Environment::set##Name(bool on) { setFlag(key, on); }         \
  void Environment::reset##Name() { setFlag(key, std::nullopt); }
PELK_ENV_FLAG(reduceTransparency, ReduceTransparency, kReduceTransparency)
PELK_ENV_FLAG(increaseContrast, IncreaseContrast, kIncreaseContrast)
PELK_ENV_FLAG(reduceMotion, ReduceMotion, kReduceMotion)
PELK_ENV_FLAG(glassStill, GlassStill, kGlassStill)
PELK_ENV_FLAG(motionStill, MotionStill, kMotionStill)
PELK_ENV_FLAG(rowChrome, RowChrome, kRowChrome)
#undef PELK_ENV_FLAG

Environment::InteractionState Environment::interactionShown() const {
  for (const Environment* e = this; e; e = e->parent_) {
    if (e->interaction_) return *e->interaction_;
  }
  return NoInteraction;
}

// NoInteraction is stored like any other state, so it hides an ancestor's Pressed; only the reset
// lets that through again.
void Environment::setInteractionShown(InteractionState s) {
  interaction_ = s;
  emit changed();
}

void Environment::resetInteractionShown() {
  interaction_.reset();
  emit changed();
}

Environment::SettleFrame Environment::settleShown() const {
  for (const Environment* e = this; e; e = e->parent_) {
    if (e->settle_) return *e->settle_;
  }
  return NoFrame;
}

void Environment::setSettleShown(SettleFrame f) {
  settle_ = f;
  emit changed();
}

void Environment::resetSettleShown() {
  settle_.reset();
  emit changed();
}

QJSValue Environment::islandFocus() const {
  for (const Environment* e = this; e; e = e->parent_) {
    if (e->islandFocus_) return *e->islandFocus_;
  }
  return QJSValue();
}

void Environment::setIslandFocus(const QJSValue& action) {
  islandFocus_ = action;
  emit changed();
}

void Environment::resetIslandFocus() {
  islandFocus_.reset();
  emit changed();
}

QQuickItem* Environment::glassBackdrop() const {
  for (const Environment* e = this; e; e = e->parent_) {
    // A backdrop set to null, or destroyed since, still ends the walk and gives null, not the
    // ancestor's backdrop.
    if (e->backdrop_) return e->backdrop_->data();
  }
  return nullptr;
}

void Environment::setGlassBackdrop(QQuickItem* backdrop) {
  backdrop_ = QPointer<QQuickItem>(backdrop);
  emit changed();
}

void Environment::resetGlassBackdrop() {
  backdrop_.reset();
  emit changed();
}

bool Environment::dark() const {
  switch (appearance()) {
    case Light: return false;
    case Dark: return true;
    case Inherit: break;
  }
  return Appearance::instance()->dark();
}

QQmlPropertyMap* Environment::palette() const { return Palette::forAppearance(dark()); }

}  // namespace pelk::design

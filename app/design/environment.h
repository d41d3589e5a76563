#pragma once
// The environment values of the design system, attached to any item and inherited by its subtree:
// an item that sets a value decides it for itself and everything below it until a descendant sets
// its own. An item follows its visual parent, and moves with it when re-parented.
//
//   appearance          the subtree's own appearance (Inherit: the ancestors', then app-wide)
//   reduceTransparency, increaseContrast, reduceMotion
//                       accessibility settings, off unless set (increaseContrast: the
//                       desktop's, unless set)
//   glassStill          every glass surface inside draws its opaque fill
//   motionStill         views with motion of their own keep still
//   interactionShown    controls draw this state as if it were real
//   islandFocus         the action a control calls with true when it gains keyboard focus
//   glassBackdrop       what lies beneath the glass surfaces inside (the window's backdrop layer,
//                       which must not contain them): they blur it when blended within the window
//   rowChrome           true inside the label of a row button
//   settleShown         every settle inside draws this frame
//
// `dark` is the appearance in effect: the first of the subtree's own appearance, the
// application-wide one, the system's, else light. `palette` maps each colour token to its member
// for that appearance.
//
// Thread-safety: GUI thread only, like the items it is attached to.

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <QQmlPropertyMap>
#include <QQuickItem>

namespace pelk::design {

class Environment : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Environment is attached to items")
  QML_ATTACHED(Environment)

  Q_PROPERTY(Scheme appearance READ appearance WRITE setAppearance RESET resetAppearance NOTIFY changed)
  Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency RESET resetReduceTransparency NOTIFY changed)
  Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast RESET resetIncreaseContrast NOTIFY changed)
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion RESET resetReduceMotion NOTIFY changed)
  Q_PROPERTY(bool glassStill READ glassStill WRITE setGlassStill RESET resetGlassStill NOTIFY changed)
  Q_PROPERTY(bool motionStill READ motionStill WRITE setMotionStill RESET resetMotionStill NOTIFY changed)
  Q_PROPERTY(bool rowChrome READ rowChrome WRITE setRowChrome RESET resetRowChrome NOTIFY changed)
  Q_PROPERTY(InteractionState interactionShown READ interactionShown WRITE setInteractionShown RESET resetInteractionShown NOTIFY changed)
  Q_PROPERTY(SettleFrame settleShown READ settleShown WRITE setSettleShown RESET resetSettleShown NOTIFY changed)
  Q_PROPERTY(QJSValue islandFocus READ islandFocus WRITE setIslandFocus RESET resetIslandFocus NOTIFY changed)
  Q_PROPERTY(QQuickItem* glassBackdrop READ glassBackdrop WRITE setGlassBackdrop RESET resetGlassBackdrop NOTIFY changed)
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(QQmlPropertyMap* palette READ palette NOTIFY changed)

 public:
  enum Scheme { Inherit, Light, Dark };
  Q_ENUM(Scheme)
  enum InteractionState { NoInteraction, Hover, Pressed, Focused };
  Q_ENUM(InteractionState)
  enum SettleFrame { NoFrame, Start, Rest };
  Q_ENUM(SettleFrame)

  explicit Environment(QObject* attachee);
  static Environment* qmlAttachedProperties(QObject* object);
  // The environment of `object`, made when it has none yet.
  static Environment* of(QObject* object);

  Scheme appearance() const;  // the nearest one set, Inherit when none is
  void setAppearance(Scheme s);
  void resetAppearance();

#define PELK_ENV_FLAG(name, Name)         \
  bool name() const;                      \
  void set##Name(bool on);                \
  void reset##Name();
  PELK_ENV_FLAG(reduceTransparency, ReduceTransparency)
  PELK_ENV_FLAG(increaseContrast, IncreaseContrast)
  PELK_ENV_FLAG(reduceMotion, ReduceMotion)
  PELK_ENV_FLAG(glassStill, GlassStill)
  PELK_ENV_FLAG(motionStill, MotionStill)
  PELK_ENV_FLAG(rowChrome, RowChrome)
#undef PELK_ENV_FLAG

  InteractionState interactionShown() const;
  void setInteractionShown(InteractionState s);
  void resetInteractionShown();

  SettleFrame settleShown() const;
  void setSettleShown(SettleFrame f);
  void resetSettleShown();

  QJSValue islandFocus() const;
  void setIslandFocus(const QJSValue& action);
  void resetIslandFocus();

  QQuickItem* glassBackdrop() const;
  void setGlassBackdrop(QQuickItem* backdrop);
  void resetGlassBackdrop();

  bool dark() const;
  QQmlPropertyMap* palette() const;

  // The environment this one inherits from; null at the top of a tree.
  Environment* inheritsFrom() const { return parent_; }

 signals:
  void changed();

 private:
  enum Flag { kReduceTransparency, kIncreaseContrast, kReduceMotion, kGlassStill, kMotionStill, kRowChrome, kFlags };
  bool flag(Flag f) const;
  void setFlag(Flag f, std::optional<bool> on);
  void relink();

  QObject* attachee_;
  QPointer<Environment> parent_;
  QMetaObject::Connection parentLink_;
  std::optional<Scheme> appearance_;
  std::optional<bool> flags_[kFlags];
  std::optional<InteractionState> interaction_;
  std::optional<SettleFrame> settle_;
  std::optional<QJSValue> islandFocus_;
  std::optional<QPointer<QQuickItem>> backdrop_;
};

}  // namespace pelk::design

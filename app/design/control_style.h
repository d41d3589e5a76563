#pragma once
// ControlStyle.noFocusEffect: true on a control of the Qt Quick Controls style (a TextField, a
// Button, ...) turns off the style's own drawing of keyboard focus on that item, for views that
// draw a focus outline or ring of their own. Keyboard focus itself (typing, Tab order, key
// handling) is untouched.
//
// The styles draw focus in two ways, and both are undone without knowing the style:
//   - buttons and other controls follow `visualFocus`, which holds only for focus that came from
//     the keyboard: the focus reason is kept at Qt::OtherFocusReason while the item has focus;
//   - text fields and areas restyle their background when they gain active focus: while focused,
//     whatever focus changed of the visible, opacity, color, border.color and border.width of its
//     items is held at its value without focus, and given its own back (bindings included) as
//     focus leaves.
// Pelk.Design's own controls draw their own ring and need none of this.
//
// Thread-safety: GUI thread only, like the items it is attached to.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class ControlStyle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("ControlStyle is attached to items")
  QML_ATTACHED(ControlStyle)
  Q_PROPERTY(bool noFocusEffect READ noFocusEffect WRITE setNoFocusEffect NOTIFY noFocusEffectChanged)

 public:
  explicit ControlStyle(QObject* attachee);
  ~ControlStyle() override;
  static ControlStyle* qmlAttachedProperties(QObject* object);

  bool noFocusEffect() const { return on_; }
  void setNoFocusEffect(bool on);

 signals:
  void noFocusEffectChanged();

 private:
  // One property of the background as it is drawn without focus, and the override holding it
  // while the field has focus.
  struct Held {
    QQmlProperty property;
    QVariant rest;
    QPointer<QObject> binding;
  };

  void watchBackground();
  void hold();
  void release();

 private slots:
  void keepReasonQuiet();
  void focusChanged();
  void rememberRest();
  void backgroundReplaced();

 private:
  QPointer<QQuickItem> item_;
  bool on_ = false;
  bool focused_ = false;
  QList<Held> held_;
  QList<QMetaObject::Connection> links_;
};

}  // namespace pelk::design

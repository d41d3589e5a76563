#pragma once
// What assistive tools are told of the keys (KeyButton, GlyphButton, RowButton, the settings'
// DangerKeyButton and the controls made from them: a choice rail's segments, say). Qt Quick's own
// accessible item here reports every item as enabled and lists a button's Press action whatever
// its `enabled`, so a key drawn disabled read as enabled on the accessibility bus and "pressed"
// doing nothing. An item that declares the property `answersToolsItself` (the keys above do)
// answers through its own accessible interface instead, installed for the whole application as it
// starts: the same role, name, description and place, checked and selected as its Accessible says,
// its state disabled while it is (by its own `enabled` or an ancestor's), and no Press action then
// (a press of an enabled key runs the key's Accessible.onPressAction, as before). A key is one
// control with no children; one that also declares `toolsReadItsParts` (a row button, whose row
// holds texts tools read) lists as its children the items below it that tools know, as Qt Quick
// would, disabled or not. A key handed to AccessibleKeys.take(key) as it completes has the change
// of its state announced each time `enabled` changes.
//
// Thread-safety: GUI thread only.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class AccessibleKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit AccessibleKeys(QObject* parent = nullptr) : QObject(parent) {}

  // Announces the key's state to listening tools each time its `enabled` changes.
  Q_INVOKABLE void take(QQuickItem* key) const;
};

}  // namespace pelk::design

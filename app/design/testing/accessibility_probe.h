// For the Qt Quick tests of what assistive tools are told: reads an item as they read it, through
// its accessible interface with the tools listening, and runs its Press as a screen reader runs it.
// Handed to QML as `accessibility`.
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QVariantMap>

class QQmlEngine;

namespace pelk::design::testing {

class AccessibilityProbe : public QObject {
  Q_OBJECT

 public:
  // Names itself `accessibility` in the root context of `engine`.
  void watch(QQmlEngine* engine);

  // {known, role, name, description, disabled, focusable, selected, actions, parts, partsLeadBack}:
  // `known` false when the item has no interface. `parts` are the names of what tools find below
  // it, its children and theirs, depth first; `partsLeadBack` whether each names as its parent the
  // one it was found under.
  Q_INVOKABLE QVariantMap read(QObject* item) const;
  // Runs the item's Press action; false when it offers none.
  Q_INVOKABLE bool press(QObject* item) const;
};

}  // namespace pelk::design::testing

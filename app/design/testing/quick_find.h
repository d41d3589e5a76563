// Finding the items of a Qt Quick scene a test made, by object name or by the QML type they were
// made from, depth first from a root item (the root itself included).
// Thread-safety: the GUI thread, like the items.
#pragma once

#include <QQuickItem>
#include <QString>

namespace pelk::design::testing {

inline QQuickItem* findNamed(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findNamed(child, name)) return found;
  }
  return nullptr;
}

// A QML type's items carry its name before "_" in their class name.
inline QQuickItem* findType(QQuickItem* root, const char* type) {
  if (!root) return nullptr;
  if (QString::fromLatin1(root->metaObject()->className()).startsWith(QLatin1String(type) + QLatin1Char('_'))) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findType(child, type)) return found;
  }
  return nullptr;
}

}  // namespace pelk::design::testing

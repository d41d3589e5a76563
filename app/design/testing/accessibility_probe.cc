#include "app/design/testing/accessibility_probe.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>

namespace pelk::design::testing {

void AccessibilityProbe::watch(QQmlEngine* engine) {
  engine->rootContext()->setContextProperty(QStringLiteral("accessibility"), this);
}

QVariantMap AccessibilityProbe::read(QObject* item) const {
  QAccessible::setActive(true);
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
  if (!shown) return {{QStringLiteral("known"), false}};
  QAccessibleActionInterface* actions = shown->actionInterface();
  const QAccessible::State state = shown->state();
  return {{QStringLiteral("known"), true},
          {QStringLiteral("role"), int(shown->role())},
          {QStringLiteral("name"), shown->text(QAccessible::Name)},
          {QStringLiteral("description"), shown->text(QAccessible::Description)},
          {QStringLiteral("disabled"), bool(state.disabled)},
          {QStringLiteral("focusable"), bool(state.focusable)},
          {QStringLiteral("selected"), bool(state.selected)},
          {QStringLiteral("actions"), actions ? actions->actionNames() : QStringList()}};
}

bool AccessibilityProbe::press(QObject* item) const {
  QAccessible::setActive(true);
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
  QAccessibleActionInterface* actions = shown ? shown->actionInterface() : nullptr;
  if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

}  // namespace pelk::design::testing

/*
 * Turns what Qt's accessibility layer reports about an item into a plain map a QML test can
 * compare, and triggers that layer's press action. Reading and pressing each switch accessibility
 * on and look the interface up afresh, so neither needs the other to run first. Reading also walks
 * everything below the item in one recursive pass.
 */
#include "app/design/testing/accessibility_probe.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>

namespace pelk::design::testing {
namespace {

// Walks the children as a tool on the bus does, by index; false once a child's parent is not the
// interface it was found under.
bool gatherParts(QAccessibleInterface* whole, QStringList& names) {
  bool leadBack = true;
  for (int i = 0; i < whole->childCount(); ++i) {
    QAccessibleInterface* part = whole->child(i);
    // A null child ends the walk at this level: names gathered so far stay in the list, later
    // siblings are not visited.
    if (!part) return false;
    names.append(part->text(QAccessible::Name));
    leadBack = part->parent() == whole && whole->indexOfChild(part) == i && leadBack;
    // The call stands left of && so that it still runs after a mismatch; the other way round, the
    // names below this child would be left out.
    leadBack = gatherParts(part, names) && leadBack;
  }
  return leadBack;
}

}  // namespace

void AccessibilityProbe::watch(QQmlEngine* engine) {
  engine->rootContext()->setContextProperty(QStringLiteral("accessibility"), this);
}

QVariantMap AccessibilityProbe::read(QObject* item) const {
  QAccessible::setActive(true);
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
  if (!shown) return {{QStringLiteral("known"), false}};
  QAccessibleActionInterface* actions = shown->actionInterface();
  const QAccessible::State state = shown->state();
  QStringList parts;
  const bool leadBack = gatherParts(shown, parts);
  return {{QStringLiteral("known"), true},
          {QStringLiteral("role"), int(shown->role())},
          {QStringLiteral("name"), shown->text(QAccessible::Name)},
          {QStringLiteral("description"), shown->text(QAccessible::Description)},
          {QStringLiteral("disabled"), bool(state.disabled)},
          {QStringLiteral("focusable"), bool(state.focusable)},
          {QStringLiteral("selected"), bool(state.selected)},
          {QStringLiteral("actions"), actions ? actions->actionNames() : QStringList()},
          {QStringLiteral("parts"), parts},
          {QStringLiteral("partsLeadBack"), leadBack}};
}

bool AccessibilityProbe::press(QObject* item) const {
  QAccessible::setActive(true);
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
  QAccessibleActionInterface* actions = shown ? shown->actionInterface() : nullptr;
  // doAction returns nothing, so true means only that the action was offered and called.
  if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

}  // namespace pelk::design::testing

#include "app/design/accessible_keys.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QQuickWindow>

namespace pelk::design {
namespace {

// Declared by KeyButton and the settings' danger key, so a key is known as one from its
// construction on: Qt Quick may ask for its interface before the key completes.
constexpr const char* kMark = "answersToolsItself";
constexpr const char* kTaken = "_pelkAccessibleKeyTaken";

// The key's Accessible attached object (its role, name, description, states and the press
// signal), which Qt Quick makes a child of the item.
QObject* attachedOf(QObject* key) {
  for (QObject* child : key->children())
    if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
  return nullptr;
}

class KeyAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
 public:
  explicit KeyAccessible(QQuickItem* key) : QAccessibleObject(key) {}

  QQuickItem* key() const { return static_cast<QQuickItem*>(object()); }

  QWindow* window() const override { return key()->window(); }

  // The nearest ancestor tools know, as Qt Quick finds it: the window above the content item.
  QAccessibleInterface* parent() const override {
    QQuickWindow* w = key()->window();
    QQuickItem* content = w ? w->contentItem() : nullptr;
    for (QQuickItem* p = key()->parentItem(); p && p != content; p = p->parentItem())
      if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(p)) return known;
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
  }
  // A key is one control: its label and symbol are not parts of their own.
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    QObject* a = attachedOf(key());
    // Qt Quick leaves the attached name empty for a key named only by its label, so the label is
    // its name then.
    if (t == QAccessible::Name) {
      const QString name = a ? a->property("name").toString() : QString();
      return name.isEmpty() ? key()->property("text").toString() : name;
    }
    if (t == QAccessible::Description && a) return a->property("description").toString();
    return {};
  }
  QAccessible::Role role() const override {
    QObject* a = attachedOf(key());
    const int r = a ? a->property("role").toInt() : 0;
    return r ? static_cast<QAccessible::Role>(r) : QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    QQuickItem* k = key();
    QQuickWindow* w = k->window();
    s.disabled = !k->isEnabled();
    s.focusable = k->isEnabled() && k->activeFocusOnTab();
    s.focused = k->hasActiveFocus();
    s.invisible = !w || !w->isVisible() || !k->isVisible() || qFuzzyIsNull(k->opacity());
    s.pressed = k->property("down").toBool();
    if (QObject* a = attachedOf(k)) {
      s.checkable = a->property("checkable").toBool();
      s.checked = a->property("checked").toBool();
      s.defaultButton = a->property("defaultButton").toBool();
      // A segment of a choice is a key that tells which one is picked.
      s.selectable = a->property("selectable").toBool();
      s.selected = a->property("selected").toBool();
    }
    return s;
  }
  QRect rect() const override {
    QQuickItem* k = key();
    QQuickWindow* w = k->window();
    if (!w) return {};
    const QRectF scene = k->mapRectToScene(QRectF(0, 0, k->width(), k->height()));
    return QRect(w->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return QAccessibleObject::interface_cast(t);
  }

  // A disabled key offers nothing to run, so a tool's press of it is refused, not answered.
  QStringList actionNames() const override {
    if (!key()->isEnabled()) return {};
    QStringList names{pressAction()};
    if (key()->activeFocusOnTab() && !key()->hasActiveFocus()) names.append(setFocusAction());
    return names;
  }
  void doAction(const QString& name) override {
    QQuickItem* k = key();
    if (!k->isEnabled()) return;
    if (name == pressAction()) {
      if (QObject* a = attachedOf(k)) QMetaObject::invokeMethod(a, "pressAction");
    } else if (name == setFocusAction()) {
      k->forceActiveFocus(Qt::OtherFocusReason);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* keyFactory(const QString&, QObject* object) {
  auto* key = qobject_cast<QQuickItem*>(object);
  if (!key || key->metaObject()->indexOfProperty(kMark) < 0) return nullptr;
  return new KeyAccessible(key);
}

// Asked before Qt Quick's own for each class of a key, from the application's start.
void installKeyFactory() { QAccessible::installFactory(keyFactory); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installKeyFactory)

void AccessibleKeys::take(QQuickItem* key) const {
  if (!key || key->property(kTaken).toBool()) return;
  key->setProperty(kTaken, true);
  QObject::connect(key, &QQuickItem::enabledChanged, key, [key] {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(key, changed);
    QAccessible::updateAccessibility(&event);
  });
}

}  // namespace pelk::design

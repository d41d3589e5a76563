#include "app/design/accessible_keys.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QQuickWindow>

namespace pelk::design {
namespace {

// Declared by KeyButton, GlyphButton, RowButton and the settings' danger key, so a key is known as
// one from its construction on: Qt Quick may ask for its interface before the key completes.
constexpr const char* kMark = "answersToolsItself";
// Declared besides by RowButton: a row's texts are parts tools read, where a key is one control.
constexpr const char* kPartsMark = "toolsReadItsParts";
constexpr const char* kTaken = "_pelkAccessibleKeyTaken";

// The key's Accessible attached object (its role, name, description, states and the press
// signal), which Qt Quick makes a child of the item.
QObject* attachedOf(QObject* key) {
  for (QObject* child : key->children())
    if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
  return nullptr;
}

// The items below `item` that tools know, as Qt Quick lists an item's children: each known item,
// and below an unknown or ignored one the known items it holds.
void knownBelow(QQuickItem* item, QList<QAccessibleInterface*>& found) {
  for (QQuickItem* child : item->childItems()) {
    QObject* a = attachedOf(child);
    const bool ignored = a && a->property("ignored").toBool();
    QAccessibleInterface* known = ignored ? nullptr : QAccessible::queryAccessibleInterface(child);
    if (known)
      found.append(known);
    else
      knownBelow(child, found);
  }
}

class KeyAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
 public:
  explicit KeyAccessible(QQuickItem* key)
      : QAccessibleObject(key), hasParts_(key->metaObject()->indexOfProperty(kPartsMark) >= 0) {}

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
  // A key is one control: its label and symbol are not parts of their own. A row's texts (a
  // file's name and its "Uploading" line, say) are, and each names the row as its parent.
  QList<QAccessibleInterface*> parts() const {
    QList<QAccessibleInterface*> found;
    if (hasParts_) knownBelow(key(), found);
    return found;
  }
  QAccessibleInterface* child(int index) const override { return parts().value(index, nullptr); }
  int childCount() const override { return int(parts().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return int(parts().indexOf(const_cast<QAccessibleInterface*>(child)));
  }
  // The topmost part under the point (screen pixels), as drawn: later siblings lie above.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QList<QAccessibleInterface*> found = parts();
    for (auto at = found.crbegin(); at != found.crend(); ++at)
      if (!(*at)->state().invisible && (*at)->rect().contains(x, y)) return *at;
    return nullptr;
  }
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

 private:
  const bool hasParts_;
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

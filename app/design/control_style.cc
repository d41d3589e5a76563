#include "control_style.h"

#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace pelk::design {
namespace {

// What a style's text-field background changes as focus arrives, in every style Qt ships.
constexpr const char* kLookProperties[] = {"visible", "opacity", "color", "border.color", "border.width"};

void collect(QQuickItem* item, QList<QQuickItem*>* into) {
  if (!item) return;
  into->append(item);
  for (QQuickItem* child : item->childItems()) collect(child, into);
}

}  // namespace

ControlStyle::ControlStyle(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {}

ControlStyle::~ControlStyle() { release(); }

ControlStyle* ControlStyle::qmlAttachedProperties(QObject* object) { return new ControlStyle(object); }

void ControlStyle::setNoFocusEffect(bool on) {
  if (on == on_) return;
  on_ = on;
  for (const auto& link : links_) disconnect(link);
  links_.clear();
  release();
  held_.clear();
  if (on_ && item_) {
    const QMetaObject* meta = item_->metaObject();
    const int reasonSignal = meta->indexOfSignal("focusReasonChanged()");
    if (meta->indexOfProperty("visualFocus") >= 0 && reasonSignal >= 0) {
      links_ << connect(item_, meta->method(reasonSignal), this,
                        metaObject()->method(metaObject()->indexOfSlot("keepReasonQuiet()")));
      keepReasonQuiet();
    } else if (meta->indexOfProperty("background") >= 0) {
      links_ << connect(item_, &QQuickItem::activeFocusChanged, this, &ControlStyle::focusChanged);
      const int backgroundSignal = meta->indexOfSignal("backgroundChanged()");
      if (backgroundSignal >= 0) {
        links_ << connect(item_, meta->method(backgroundSignal), this,
                          metaObject()->method(metaObject()->indexOfSlot("backgroundReplaced()")));
      }
      watchBackground();
      focusChanged();
    }
  }
  emit noFocusEffectChanged();
}

void ControlStyle::keepReasonQuiet() {
  if (!on_ || !item_) return;
  const auto reason = static_cast<Qt::FocusReason>(item_->property("focusReason").toInt());
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
    item_->setProperty("focusReason", int(Qt::OtherFocusReason));
  }
}

void ControlStyle::watchBackground() {
  release();
  held_.clear();
  QList<QQuickItem*> items;
  collect(item_ ? item_->property("background").value<QQuickItem*>() : nullptr, &items);
  for (QQuickItem* item : items) {
    for (const char* name : kLookProperties) {
      QQmlProperty property(item, QString::fromLatin1(name), qmlContext(item));
      if (!property.isValid() || !property.isWritable()) continue;
      held_.append({property, property.read(), nullptr});
      property.connectNotifySignal(this, SLOT(rememberRest()));
    }
  }
}

void ControlStyle::rememberRest() {
  // Only the look without focus is the one to keep. The style's bindings may see focus arrive
  // before this object does, so the item's own flag decides.
  if (item_ && item_->hasActiveFocus()) {
    if (focused_) hold();
    return;
  }
  if (focused_) return;
  for (Held& h : held_) h.rest = h.property.read();
}

void ControlStyle::focusChanged() {
  const bool focused = item_ && item_->hasActiveFocus();
  if (focused == focused_) return;
  if (focused) {
    focused_ = true;
    hold();
  } else {
    release();
    focused_ = false;
    rememberRest();
  }
}

void ControlStyle::backgroundReplaced() {
  release();
  focused_ = false;
  watchBackground();
  focusChanged();
}

// Each look property the focus changed goes back to its rest value through a Binding element,
// which gives the style's own binding back when it is switched off. Properties focus left alone are
// not touched: writing even their own value can change a look (a border given a colour is drawn).
void ControlStyle::hold() {
  QQmlEngine* engine = qmlEngine(item_);
  if (!engine) return;
  QQmlComponent maker(engine);
  maker.setData("import QtQml\nBinding { restoreMode: Binding.RestoreBindingOrValue }", QUrl());
  if (maker.isError()) {
    qWarning("ControlStyle: %s", qPrintable(maker.errorString()));
    return;
  }
  for (Held& h : held_) {
    if (h.binding || !h.property.object() || h.property.read() == h.rest) continue;
    QObject* binding = maker.beginCreate(engine->rootContext());
    if (!binding) continue;
    binding->setParent(this);
    binding->setProperty("target", QVariant::fromValue(h.property.object()));
    binding->setProperty("property", h.property.name());
    binding->setProperty("value", h.rest);
    maker.completeCreate();
    h.binding = binding;
  }
}

void ControlStyle::release() {
  for (Held& h : held_) {
    if (!h.binding) continue;
    h.binding->setProperty("when", false);
    delete h.binding.data();
    h.binding = nullptr;
  }
}

}  // namespace pelk::design

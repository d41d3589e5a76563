#include "platform/desktop/defaults_notifier.h"

#include <QMetaObject>

namespace pelk::desktop {

DefaultsNotifier::DefaultsNotifier(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
  defaults_.setChangeHandler([this](const std::string& key) {
    QString k = QString::fromStdString(key);
    QMetaObject::invokeMethod(this, [this, k] { emit changed(k); }, Qt::QueuedConnection);
  });
}

// Clearing the handler waits for a change being reported on another thread, so no call reaches
// this object once it is gone; a queued signal still pending is dropped with the object.
DefaultsNotifier::~DefaultsNotifier() { defaults_.setChangeHandler(nullptr); }

}  // namespace pelk::desktop

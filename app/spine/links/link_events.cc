/*
 * Copies a link's bytes into a QString and emits later from the event loop of the object's thread,
 * so receivers never run inside the caller's call.
 */
#include "app/spine/links/link_events.h"

#include <QMetaObject>

namespace pelk::spine {

void LinkEvents::deliver(std::string link) {
  QString text = QString::fromUtf8(link.data(), qsizetype(link.size()));
  QMetaObject::invokeMethod(this, [this, text] { emit linkArrived(text); }, Qt::QueuedConnection);
}

void LinkEvents::deliverReopen() {
  QMetaObject::invokeMethod(this, [this] { emit reopened(); }, Qt::QueuedConnection);
}

}  // namespace pelk::spine

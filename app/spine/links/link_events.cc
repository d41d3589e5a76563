#include "app/spine/links/link_events.h"

#include <QMetaObject>

namespace pelk::spine {

void LinkEvents::deliver(std::string link) {
  QString text = QString::fromUtf8(link.data(), qsizetype(link.size()));
  QMetaObject::invokeMethod(this, [this, text] { emit linkArrived(text); }, Qt::QueuedConnection);
}

}  // namespace pelk::spine

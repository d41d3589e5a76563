/*
 * Sets the cursor on the item's window; a null or windowless item changes nothing.
 */
#include "pointer.h"

#include <QCursor>
#include <QQuickItem>
#include <QQuickWindow>

namespace pelk::design {

void Pointer::show(QQuickItem* over, int shape) const {
  if (over && over->window()) over->window()->setCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

}  // namespace pelk::design

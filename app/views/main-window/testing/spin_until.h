// Waits of the views' tests on the GUI thread: the event loop runs until a condition holds, or
// until the bound of the shared wait (far above any normal wait) passes, so a wait that can never
// end fails its test with a message instead of hanging the run. The bound times nothing: the tests
// rely on the condition.
// Thread-safety: GUI thread only.
#pragma once

#include <QQuickItem>

#include "app/account/testing/qt_loop.h"

namespace pelk::app::views::testing {

using account::testing::spinUntil;

// Runs the event loop until the Image (any QQuickImageBase) is no longer loading; answers whether
// it settled within the bound.
inline bool spinUntilImageSettled(const QQuickItem* image) {
  return spinUntil([image] { return image->property("status").toInt() != 2 /* Loading */; });
}

}  // namespace pelk::app::views::testing

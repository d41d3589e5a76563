#include "platform/desktop/focus_in_watch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace pelk::desktop {

FocusInWatch::FocusInWatch(QWindow& window) : window_(window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  watching_ = x11 != nullptr && x11->connection() != nullptr;
  if (watching_) QCoreApplication::instance()->installNativeEventFilter(this);
}

FocusInWatch::~FocusInWatch() {
  if (watching_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FocusInWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_FOCUS_IN) return false;
  const auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event);
  // As the toolkit does, a FocusIn sent only because the pointer is over the window is no focus.
  if (in->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
  // A window that has no platform window yet has had no FocusIn (winId() would make one).
  if (window_.handle() != nullptr && in->event == static_cast<xcb_window_t>(window_.winId())) focused_ = true;
  return false;
}

}  // namespace pelk::desktop

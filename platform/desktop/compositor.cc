/*
 * Asks the X server anew at each call and keeps no answer: without an X11 connection it returns
 * true, otherwise whether anyone owns the compositing selection of the screen.
 */
#include "platform/desktop/compositor.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

namespace pelk::desktop {

bool windowsComposited() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return true;
  xcb_connection_t* c = x11->connection();
  // The screen the toolkit opened, named by the display's form (":0.1" is screen 1).
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  // xcb answers 0 when it cannot parse the display name; screen 0 is asked about then.
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  // With only_if_exists 0 the server makes the atom if need be, so a null reply means a failed
  // request.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (atom == nullptr) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (owner == nullptr) return false;
  const bool owned = owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return owned;
}

}  // namespace pelk::desktop

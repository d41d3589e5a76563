/*
 * Adds two hints to an X11 window's state property: it reads the list held there, appends
 * whichever hint is absent and writes the whole list back. It gives up with false when there is no
 * X11 connection, an atom can't be had or the server refuses the write. A failed read counts as an
 * empty list, so only the two hints are then written.
 */
#include "platform/desktop/skip_taskbar.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pelk::desktop {
namespace {

// The 0 lets the server create an atom it doesn't know yet, so XCB_ATOM_NONE stands for a failed
// request. The reply belongs to the caller of xcb and is freed here.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  std::free(reply);
  return a;
}

}  // namespace

bool markSkipTaskbar(QWindow& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  const std::array<xcb_atom_t, 2> skips = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || skips[0] == XCB_ATOM_NONE || skips[1] == XCB_ATOM_NONE) return false;

  // Whatever states the window holds already are kept beside the two.
  std::vector<xcb_atom_t> states;
  if (xcb_get_property_reply_t* held =
          xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
    const auto* at = static_cast<const xcb_atom_t*>(xcb_get_property_value(held));
    // The length is in bytes: 12 bytes make 3 atoms.
    states.assign(at, at + xcb_get_property_value_length(held) / static_cast<int>(sizeof(xcb_atom_t)));
    std::free(held);
  }
  // Looking first keeps a repeated call from listing a hint twice.
  for (xcb_atom_t skip : skips)
    if (std::find(states.begin(), states.end(), skip) == states.end()) states.push_back(skip);
  const xcb_void_cookie_t written = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                                                                static_cast<uint32_t>(states.size()), states.data());
  // Waits for the server's verdict, so true means the write was accepted, not just queued.
  if (xcb_generic_error_t* failed = xcb_request_check(c, written)) {
    std::free(failed);
    return false;
  }
  return true;
}

}  // namespace pelk::desktop

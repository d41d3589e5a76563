// Whether the display composes windows, so that a window's transparent pixels show what lies
// behind it. On X11 that takes a compositing manager, which owns the selection _NET_WM_CM_S<n> of
// the screen it composes; without one, transparent pixels are drawn black, and a window with
// rounded corners shows four black ones. Other display servers (Wayland) always compose; with no
// display server at all (the offscreen platform) nothing is drawn on a screen and the answer is
// true. A compositing manager may start or end at any time, so callers ask again before each show.
//
// Thread-safety: GUI thread only (it speaks on the toolkit's X connection).
#pragma once

namespace pelk::desktop {

bool windowsComposited();

}  // namespace pelk::desktop

// Leaving a window out of the desktop's taskbar and pager, as a tray's window is left out: on X11
// the _NET_WM_STATE hints _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER. A tool window
// alone is not enough, since a panel lists every window that is not transient for a mapped one.
// The hints are written on the window while it is unmapped, where the toolkit merges its own
// states into them as it maps the window; the window manager drops the state at every unmap, so
// the caller marks the window again before each show. On other platforms nothing is written.
//
// Thread-safety: GUI thread only, as every call on a window.
#pragma once

class QWindow;

namespace pelk::desktop {

// Creates the window's platform window when it has none. True when the hints were written.
bool markSkipTaskbar(QWindow& window);

}  // namespace pelk::desktop

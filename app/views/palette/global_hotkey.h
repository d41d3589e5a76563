// The palette's global shortcut on an X display: the key grabbed on the root window with the
// modifiers asked, and again with Caps Lock, Num Lock and both held, so the shortcut works
// whatever the locks are; a grab another client already holds fails (BadAccess), which is the
// shortcut being taken. A press posts `pressed` to the GUI thread. Without an X display (a
// Wayland session without the X server, the offscreen platform) none is available.
//
// Ownership and threads: the program makes one for the palette's controller; GUI thread only.
#pragma once

#include <memory>

#include "app/views/palette/model/palette_controller.h"

namespace pelk::app::views {

std::shared_ptr<PaletteKeys> xGlobalHotkey();

// The desktop's global shortcuts: the portal's on the session bus when it has them, else the X
// display's (none on neither).
std::shared_ptr<PaletteKeys> desktopGlobalHotkey();

}  // namespace pelk::app::views

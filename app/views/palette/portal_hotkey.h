// The palette's global shortcut through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.Desktop on the session bus), which a Wayland desktop offers where no
// client may grab keys: a grab opens a portal session and binds the one shortcut "palette" with
// the hot key as its preferred trigger; the portal, which may ask the person, answers whether it
// is bound. A refusal (the person declined, or the trigger is the desktop's) is the shortcut being
// taken. Its Activated signal posts `pressed`. Letting go closes the session.
//
// Ownership and threads: the program makes one for the palette's controller; GUI thread only. A
// grab waits on the GUI thread, events still delivered, for the portal's answer, at most
// kAnswerWaitMs.
#pragma once

#include <QDBusConnection>
#include <memory>

#include "app/views/palette/model/palette_controller.h"

namespace pelk::app::views {

inline constexpr int kAnswerWaitMs = 60000;

// None when the bus has no portal with global shortcuts.
std::shared_ptr<PaletteKeys> portalGlobalHotkey(const QDBusConnection& bus);

// The hot key in the portal's trigger words: "CTRL+SHIFT+space", "ALT+LOGO+k".
std::string portalTrigger(const PaletteHotkey& hotkey);

}  // namespace pelk::app::views

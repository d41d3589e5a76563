// PaletteController: the search palette's controller as the tray reaches it: the palette's global
// shortcut, whether that shortcut could be registered, and `show`. This build has no palette
// window, so nothing registers the shortcut and `show` only says "no palette" in the "host" log,
// the first time it is asked; the palette joins with its own subsystem.
//
// Ownership and threads: AppState makes one and keeps it for the life of the process; GUI thread.
#pragma once

#include "app/views/palette/model/palette_hotkey.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

class PaletteController {
 public:
  PaletteController();

  const PaletteHotkey& hotkey() const { return hotkey_; }
  bool hotkeyRegistered() const { return registered_; }
  // Shows the search palette; here there is none to show.
  void show();

 private:
  PaletteHotkey hotkey_;
  bool registered_ = false;
  bool said_ = false;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views

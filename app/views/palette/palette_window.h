// The palette's live window: a frameless tool window that stays on top, hosting PaletteRoot over
// the controller. Each show lays the view out for what it now holds, sizes the window to it and
// puts it where palettePlace says for the pointer; it asks for the keyboard when shown, and losing
// it (a click elsewhere, another window) hides the palette. While leaving it lets clicks through.
// Where no compositor runs its glass has square corners, as rounded ones would show black.
//
// Ownership and threads: the controller makes it on its first show (through the maker below) and
// keeps it; GUI thread only.
#pragma once

#include <QQmlEngine>
#include <functional>
#include <memory>

#include "app/views/palette/model/palette_controller.h"

namespace pelk::app::views {

// Makes the live window in `engine` (which must outlive the controller).
std::function<std::unique_ptr<PalettePanel>(PaletteController&)> paletteWindows(QQmlEngine* engine);

}  // namespace pelk::app::views

// The palette's live window: a frameless tool window that stays on top, hosting PaletteRoot over
// the controller. Each show sizes it to the view and puts it on the screen under the pointer, its
// centre 22% of the available height above the middle and its top never above the available
// area; it asks for the keyboard when shown, and losing it (a click elsewhere, another window)
// hides the palette. While leaving it lets clicks through.
//
// Ownership and threads: the controller makes it on its first show (through the maker below) and
// keeps it; GUI thread only.
#pragma once

#include <QQmlEngine>
#include <QRect>
#include <functional>
#include <memory>

#include "app/views/palette/model/palette_controller.h"

namespace pelk::app::views {

// The window's top-left point for a view of `size` on a screen's available geometry.
QPoint palettePlace(const QRect& available, const QSize& size);

// Makes the live window in `engine` (which must outlive the controller).
std::function<std::unique_ptr<PalettePanel>(PaletteController&)> paletteWindows(QQmlEngine* engine);

}  // namespace pelk::app::views

// The palette's controller before the palette exists: its shortcut is the default and not
// registered, and asking it to show says "no palette" once, however often it is asked.
#include "app/views/palette/model/palette_controller.h"

#include <gtest/gtest.h>

#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::views {
namespace {

TEST(PaletteController, ShowSaysThereIsNoPaletteOnce) {
  desktop::testing::LogCapture log;
  PaletteController palette;
  EXPECT_FALSE(palette.hotkeyRegistered());
  EXPECT_EQ(palette.hotkey(), PaletteHotkey{});
  palette.show();
  palette.show();
  EXPECT_EQ(log.matching("no palette").size(), 1u);
}

}  // namespace
}  // namespace pelk::app::views

// The search button's help from the palette's shortcut: the display text of each modifier in its
// fixed order, and the registered and taken sentences.
#include "app/views/palette/model/palette_hotkey.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

TEST(PaletteHotkey, TextPutsTheModifiersInTheirOrder) {
  using H = PaletteHotkey;
  const struct {
    uint64_t modifiers;
    const char* key;
    const char* text;
  } cases[] = {
      {H::kControl | H::kShift, "Space", "Ctrl+Shift+Space"},
      {H::kShift | H::kAlt | H::kControl, "K", "Ctrl+Alt+Shift+K"},
      {H::kCommand, "P", "Ctrl+P"},
      {H::kCommand | H::kControl, "P", "Ctrl+P"},
      {0, "Return", "Return"},
  };
  for (const auto& c : cases) EXPECT_EQ(H::text({40, c.modifiers, c.key}), c.text) << c.text;
  EXPECT_EQ(H::text(H{}), "Ctrl+Shift+Space") << "the default";
}

TEST(PaletteHotkey, SearchHelpSaysWhetherTheShortcutWorks) {
  EXPECT_EQ(PaletteHotkey::searchHelp(true, {}), "Search your drives (Ctrl+Shift+Space)");
  EXPECT_EQ(PaletteHotkey::searchHelp(false, {}),
            "Search your drives. Ctrl+Shift+Space is taken by another app, so search opens from here. Change it in "
            "Settings.");
}

}  // namespace
}  // namespace pelk::app::views

// The palette's shortcut: the display text of each modifier in its fixed order, the registered
// and taken sentences, the stored form and its fallbacks, and a recorded key press named from its
// keysym with the lock modifiers dropped and a lone modifier ignored.
#include "app/views/palette/model/palette_hotkey.h"

#include <gtest/gtest.h>

#include <Qt>

#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using H = PaletteHotkey;

// Shift is the lowest bit but is printed after Ctrl and Alt, so these rows fail if the text ever
// follows the order of the bits. The row without modifiers shows that no stray "+" is left in
// front of the key.
TEST(PaletteHotkey, TextPutsTheModifiersInTheirOrder) {
  const struct {
    uint64_t modifiers;
    const char* key;
    const char* text;
  } cases[] = {
      {H::kControl | H::kShift, "Space", "Ctrl+Shift+Space"},
      {H::kShift | H::kAlt | H::kControl, "K", "Ctrl+Alt+Shift+K"},
      {H::kSuper, "P", "Super+P"},
      {H::kSuper | H::kShift, "K", "Shift+Super+K"},
      {H::kSuper | H::kControl, "P", "Ctrl+Super+P"},
      {0, "Return", "Return"},
  };
  // Keycode 40 serves every row, since the text is made from the modifiers and the key name alone.
  for (const auto& c : cases) EXPECT_EQ(H::text({40, c.modifiers, c.key}), c.text) << c.text;
  EXPECT_EQ(H::text(H{}), "Ctrl+Shift+Space") << "the default";
  EXPECT_EQ(H{}.keyCode, 65u) << "the space bar's X keycode";
}

TEST(PaletteHotkey, SearchHelpSaysWhetherTheShortcutWorks) {
  EXPECT_EQ(PaletteHotkey::searchHelp(true, {}), "Search your drives (Ctrl+Shift+Space)");
  EXPECT_EQ(PaletteHotkey::searchHelp(false, {}),
            "Search your drives. Ctrl+Shift+Space is taken by another app, so search opens from here. Change it in "
            "Settings.");
}

TEST(PaletteHotkey, TheStoredFormAndItsFallbacks) {
  // Super and Shift are 0x100000 + 0x20000 = 1179648, the number written out in the JSON below.
  const H superShiftK{45, H::kSuper | H::kShift, "K"};
  // The bad rows each stop decode at a different check: a missing member, a wrong type, an array,
  // and text that does not parse. All of them must load as the default.
  const struct {
    const char* what;
    std::optional<std::string> stored;
    H loaded;
  } cases[] = {
      {"nothing stored", std::nullopt, H{}},
      {"a stored shortcut", H::encode(superShiftK), superShiftK},
      {"members in another order", R"({"key":"K","modifiers":1179648,"keyCode":45})", superShiftK},
      {"no key", R"({"keyCode":45,"modifiers":1179648})", H{}},
      {"a key of another type", R"({"keyCode":45,"modifiers":1179648,"key":7})", H{}},
      {"not an object", R"([45,1179648,"K"])", H{}},
      {"not JSON", "Super+K", H{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own directory, so a value stored by one row cannot answer for the next.
    pelk::testing::TempDir home{"hotkey"};
    desktop::Defaults defaults(home.join("defaults.json"));
    if (c.stored) {
      // A write that failed would load as the default and let the bad rows pass for the wrong
      // reason, so it ends the test.
      ASSERT_TRUE(defaults.set(H::kStoredAt, *c.stored).ok());
    }
    EXPECT_EQ(H::load(defaults), c.loaded);
  }
  pelk::testing::TempDir home{"hotkey"};
  desktop::Defaults defaults(home.join("defaults.json"));
  H::save(defaults, superShiftK);
  // The members come out in alphabetical order, not in the order encode lists them, because the
  // JSON library's default object sorts its keys.
  EXPECT_EQ(defaults.textValue(H::kStoredAt), R"({"key":"K","keyCode":45,"modifiers":1179648})");
  // A second Defaults on the same path shows that the shortcut is read back from what save left
  // there, not from the first object.
  EXPECT_EQ(H::load(desktop::Defaults(home.join("defaults.json"))), superShiftK);
}

// The keycode passes through unchanged, and the Qt key alone decides the name. The lone modifier
// rows carry their own modifier flag as well, yet must give none, because the key pressed is
// itself a modifier.
TEST(PaletteHotkey, ARecordedPressIsNamedFromItsKeysym) {
  const struct {
    const char* what;
    uint32_t code;
    int key;
    int modifiers;
    std::optional<H> recorded;
  } cases[] = {
      {"Super+Shift+K", 45, Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, H{45, H::kSuper | H::kShift, "K"}},
      {"Ctrl+K, whose text is a control character", 45, Qt::Key_K, Qt::ControlModifier, H{45, H::kControl, "K"}},
      {"Caps Lock and Num Lock dropped", 45, Qt::Key_K, Qt::ControlModifier | Qt::KeypadModifier,
       H{45, H::kControl, "K"}},
      {"space", 65, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, H{65, H::kControl | H::kAlt, "Space"}},
      {"Return", 36, Qt::Key_Return, Qt::AltModifier, H{36, H::kAlt, "Return"}},
      {"Ctrl alone", 37, Qt::Key_Control, Qt::ControlModifier, std::nullopt},
      {"Shift alone", 50, Qt::Key_Shift, Qt::ShiftModifier, std::nullopt},
      {"Super alone", 133, Qt::Key_Super_L, Qt::MetaModifier, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(H::recorded(c.code, c.key, c.modifiers), c.recorded) << c.what;
}

}  // namespace
}  // namespace pelk::app::views

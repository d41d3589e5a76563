// The palette's shortcut held on a private X server: a shortcut another client holds is refused
// with its sentence and the old one stays held, Caps Lock held makes no difference, and a key
// press sent through the server toggles the palette.
#include "global_hotkey.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>

#include "app/design/render/xvfb.h"
#include "app/spine/mounting/testing/manual_clock.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::views {
namespace {

class GlobalHotkey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string why;
    static std::optional<design::Xvfb> server = design::Xvfb::start(1280, 800, &why);
    ASSERT_TRUE(server) << why;
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "global_hotkey_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }

  // Sends keys through the server as a person's keyboard would.
  static bool press(const char* keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
    return xdotool.waitForFinished(30000) && xdotool.exitCode() == 0;
  }

  PaletteServices services() {
    PaletteServices s;
    s.clock = clock;
    s.keys = xGlobalHotkey();
    return s;
  }
  std::shared_ptr<mounting::testing::ManualClock> clock = std::make_shared<mounting::testing::ManualClock>();
};

// Another client's grab of Ctrl+Alt+K (keycode 45) on the root window, for as long as it lives.
class OtherClient {
 public:
  OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_grab_key(c_, 1, root_, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 45, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_aux_sync();
  }
  ~OtherClient() { xcb_disconnect(c_); }

 private:
  void xcb_aux_sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  xcb_window_t root_;
};

TEST_F(GlobalHotkey, ATakenShortcutIsRefusedAndTheOldOneStays) {
  desktop::testing::LogCapture log;
  PaletteController palette(services());
  palette.registerHotkey();
  ASSERT_TRUE(palette.hotkeyRegistered());
  OtherClient other;
  palette.changeHotkey(45, PaletteHotkey::kControl | PaletteHotkey::kAlt, "K");
  EXPECT_EQ(palette.hotkeyProblem(), "Ctrl+Alt+K is taken by another app. Try another.");
  EXPECT_EQ(palette.hotkey(), PaletteHotkey{});
  EXPECT_TRUE(palette.hotkeyRegistered());
  EXPECT_EQ(log.matching("palette shortcut Ctrl+Alt+K not registered: taken").size(), 1u);

  // The old shortcut still opens the palette, Caps Lock on or not.
  ASSERT_TRUE(press("ctrl+shift+space"));
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return palette.presented(); }));
  ASSERT_TRUE(press("Caps_Lock"));
  ASSERT_TRUE(press("ctrl+shift+space"));
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return !palette.presented(); }));
  ASSERT_TRUE(press("Caps_Lock"));
}

TEST_F(GlobalHotkey, AFreeShortcutReplacesTheOld) {
  PaletteController palette(services());
  palette.registerHotkey();
  palette.changeHotkey(45, PaletteHotkey::kSuper | PaletteHotkey::kShift, "K");
  EXPECT_FALSE(palette.hotkeyProblem().has_value());
  EXPECT_EQ(PaletteHotkey::text(palette.hotkey()), "Shift+Super+K");
  ASSERT_TRUE(press("super+shift+k"));
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return palette.presented(); }));
  // Shift alone is refused, and the shortcut stays.
  palette.changeHotkey(45, PaletteHotkey::kShift, "K");
  EXPECT_EQ(palette.hotkeyProblem(), "Add Ctrl, Alt or Super so the shortcut doesn\u2019t swallow typing.");
  EXPECT_EQ(PaletteHotkey::text(palette.hotkey()), "Shift+Super+K");
}

}  // namespace
}  // namespace pelk::app::views

// The palette's live window on a private X server: it loads over the real controller, shows
// sized to the view at the place the rule gives on the screen under the pointer, takes the
// keyboard, hides when the palette does, and rounds its corners only while a compositor runs; the
// placing rule itself over a table of screens.
#include "palette_window.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "app/design/render/xvfb.h"
#include "app/views/palette/palette_place.h"
#include "app/spine/mounting/testing/manual_clock.h"
#include "platform/desktop/testing/log_capture.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PalettePlugin)

// The libraries below Qt on an X server keep what they made until exit (the program's test
// environment suppresses the same; a test of this runner does not get that environment).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:libGLdispatch.so\nleak:swrast_dri.so\nleak:libLLVM\nleak:libxcb\n";
}

namespace pelk::app::views {
namespace {

TEST(PalettePlace, OnTheScreenUnderThePointerAboveTheMiddleOfWhatPanelsLeave) {
  const PaletteScreen wide{{0, 0, 1280, 800}, {0, 0, 1280, 800}};
  const PaletteScreen topPanel{{0, 0, 1280, 800}, {0, 32, 1280, 768}};
  const PaletteScreen second{{1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}};
  const PaletteScreen leftOfPrimary{{-1024, 200, 1024, 768}, {-1024, 230, 1024, 738}};
  const PaletteScreen small{{0, 0, 800, 400}, {0, 24, 800, 376}};
  const struct {
    const char* what;
    std::vector<PaletteScreen> screens;
    QPoint pointer;
    QSize size;
    std::optional<QPoint> at;
  } cases[] = {
      {"one screen", {wide}, {10, 10}, {640, 200}, QPoint(320, 124)},  // 400 - 176 - 100
      {"a panel on top", {topPanel}, {640, 400}, {640, 200}, QPoint(320, 147)},  // 416 - 168.96 - 100, rounded
      {"the pointer on the second screen", {wide, second}, {2000, 900}, {640, 538}, QPoint(1920, 33)},  // 540 - 237.6 - 269
      {"the pointer on the primary of two", {wide, second}, {5, 700}, {640, 200}, QPoint(320, 124)},
      {"a screen left of the primary, with a panel", {wide, leftOfPrimary}, {-500, 500}, {640, 200},
       QPoint(-832, 337)},  // 599 - 162.36 - 100, rounded
      {"the pointer between screens takes the primary", {second, wide}, {1500, 1500}, {640, 200}, QPoint(1920, 202)},
      {"a screen shorter than the palette keeps its top under the panel", {small}, {400, 200}, {640, 538}, QPoint(80, 24)},
      {"no screen", {}, {0, 0}, {640, 200}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(palettePlace(c.screens, c.pointer, c.size), c.at) << c.what;
}

// The X server's compositing-manager selection held by a client of the test's own, as a
// compositor holds it.
class HeldCompositorSelection {
 public:
  HeldCompositorSelection() : c_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
    xcb_set_selection_owner(c_, window_, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    xcb_aux_sync();
  }
  ~HeldCompositorSelection() { xcb_disconnect(c_); }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
};

TEST(PaletteWindow, ShowsWhereTheRuleSaysAndHidesWithThePalette) {
  static std::string why;
  static std::optional<design::Xvfb> server = design::Xvfb::startForQt(1280, 800, 1, &why);
  ASSERT_TRUE(server) << why;
  int argc = 1;
  char name[] = "palette_window_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  desktop::testing::LogCapture log;
  QQmlEngine engine;
  auto clock = std::make_shared<mounting::testing::ManualClock>();
  PaletteServices services;
  services.clock = clock;
  services.makePanel = paletteWindows(&engine);
  {
    PaletteController palette(services);
    palette.show();
    ASSERT_NE(palette.panel(), nullptr);
    EXPECT_TRUE(log.matching("did not load").empty()) << log.matching("did not load").front();
    QWindow* window = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->title() == QStringLiteral("Search")) window = w;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(mounting::testing::spinUntil([&] { return window->isExposed(); }));
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(window->flags() & (Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    // The size the view has once drawn is the one it was placed by, on its first show too.
    auto* view = static_cast<QQuickView*>(window);
    QCoreApplication::processEvents();
    const QSize drawn(int(std::ceil(view->rootObject()->implicitWidth())), int(std::ceil(view->rootObject()->implicitHeight())));
    EXPECT_EQ(window->size(), drawn);
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(window->position(),
              palettePlace({{screen, window->screen()->availableGeometry()}}, QCursor::pos(), window->size()));
    // No compositor on this server: the glass's corners are square, as transparent ones show black.
    auto* glass = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("glass"));
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->property("radius").toDouble(), 0);
    palette.hide();
    EXPECT_FALSE(palette.presented());
    // The view's exit, or the fallback, puts the window away.
    clock->advance(PaletteController::kExitFallbackMs);
    ASSERT_TRUE(mounting::testing::spinUntil([&] { return !window->isVisible(); }));
    // A compositor that started meanwhile rounds them at the next show.
    HeldCompositorSelection compositor;
    palette.show();
    ASSERT_TRUE(mounting::testing::spinUntil([&] { return window->isExposed(); }));
    EXPECT_EQ(glass->property("radius").toDouble(), 16);
    palette.hide();
    clock->advance(PaletteController::kExitFallbackMs);
    ASSERT_TRUE(mounting::testing::spinUntil([&] { return !window->isVisible(); }));
  }
}

}  // namespace
}  // namespace pelk::app::views

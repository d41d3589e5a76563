// The palette's live window on a private X server: it loads over the real controller, shows
// sized to the view at the place the formula gives on the screen under the pointer, takes the
// keyboard, and hides when the palette does; the formula itself over a table of screens.
#include "palette_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "app/design/render/xvfb.h"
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

TEST(PalettePlace, TheCentreSitsAboveTheMiddleAndTheTopStaysOnScreen) {
  const struct {
    QRect available;
    QSize size;
    QPoint at;
  } cases[] = {
      {{0, 0, 1280, 800}, {640, 200}, {320, 124}},     // 400 - 176 - 100
      {{0, 32, 1280, 768}, {640, 200}, {320, 147}},    // a top bar: 416 - 168.96 - 100, rounded
      {{1280, 0, 1920, 1080}, {640, 538}, {1920, 33}},  // a second screen: 540 - 237.6 - 269
      {{0, 0, 800, 400}, {640, 538}, {80, 0}},         // shorter than the palette: its top on the top
  };
  for (const auto& c : cases) EXPECT_EQ(palettePlace(c.available, c.size), c.at) << c.available.y() << " " << c.size.height();
}

TEST(PaletteWindow, ShowsWhereTheFormulaSaysAndHidesWithThePalette) {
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
    const QRect available = window->screen()->availableGeometry();
    EXPECT_EQ(window->position(), palettePlace(available, window->size()));
    palette.hide();
    EXPECT_FALSE(palette.presented());
    // The view's exit, or the fallback, puts the window away.
    clock->advance(PaletteController::kExitFallbackMs);
    ASSERT_TRUE(mounting::testing::spinUntil([&] { return !window->isVisible(); }));
  }
}

}  // namespace
}  // namespace pelk::app::views

// screen-picture: a picture of what an X display shows, as a person sees it, saved as a PNG. The
// desktop's pictures (tools/pictures) are taken with it; the machine has no other grabber.
//
// Usage: screen-picture FILE [--window ID] [--crop X,Y,W,H]
//   FILE          the PNG written
//   --window ID   one window (its X id, decimal or 0x hex, as xdotool and xwininfo print it) instead
//                 of the whole screen; with its frame only when ID is the frame's
//   --crop ...    only that rectangle of the screen (or of the window), in device pixels
// The display is $DISPLAY. Exits 0 once the file is written; 1, with a line saying why, otherwise.
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <cstdio>

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "screen-picture: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The picture is of the X display itself: no other platform can grab it, and no scale of ours
  // may change its pixels.
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("QT_SCALE_FACTOR");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
    return fail("usage: screen-picture FILE [--window ID] [--crop X,Y,W,H]");
  const QString file = args.first();
  WId window = 0;
  QRect crop(0, 0, -1, -1);
  for (int i = 1; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (i + 1 >= args.size()) return fail("an option lacks its value");
    const QString value = args.at(++i);
    if (arg == QLatin1String("--window")) {
      bool ok = false;
      window = value.toULongLong(&ok, 0);
      if (!ok || window == 0) return fail("--window takes a window id");
    } else if (arg == QLatin1String("--crop")) {
      const QStringList parts = value.split(QLatin1Char(','));
      bool ok[4] = {};
      if (parts.size() != 4) return fail("--crop takes X,Y,W,H");
      crop = QRect(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
      if (!(ok[0] && ok[1] && ok[2] && ok[3]) || crop.width() <= 0 || crop.height() <= 0)
        return fail("--crop takes X,Y,W,H with a width and a height");
    } else {
      return fail("unknown option; usage: screen-picture FILE [--window ID] [--crop X,Y,W,H]");
    }
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return fail("the display has no screen");
  const QPixmap picture = screen->grabWindow(window, crop.x(), crop.y(), crop.width(), crop.height());
  if (picture.isNull()) return fail("the display gave no picture (is the window id right?)");
  if (!picture.save(file, "PNG")) return fail("the PNG could not be written");
  return 0;
}

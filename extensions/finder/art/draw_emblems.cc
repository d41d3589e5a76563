// pelk-draw-emblems OUT: draws the file manager's 38 emblems from the window's badge picture
// (BadgeImage) in the light appearance's colours, as an icon theme's files,
// OUT/<n>x<n>[@2]/emblems/emblem-pelk-<identifier>.png for n in 16, 24, 32 and 48, on a clear
// ground. The emblems are images drawn once, so they keep the light colours whatever the desktop's
// appearance. Each size and scale is one sheet of the 38 drawn at its pixel size (the picture's
// every measure scales with its side) by Qt Quick's software renderer, then cut into files.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

#include "app/models/badge.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)

namespace {

int fail(const QString& why) {
  std::fprintf(stderr, "pelk-draw-emblems: %s\n", qPrintable(why));
  return 1;
}

// The badge and progress an identifier draws: "downloading-3" is downloading at 0.3.
std::pair<QString, QVariant> lookOf(const std::string& identifier) {
  const size_t dash = identifier.rfind('-');
  if (dash == std::string::npos) return {QString::fromStdString(identifier), QVariant()};
  const int step = identifier[dash + 1] - '0';
  return {QString::fromStdString(identifier.substr(0, dash)), QVariant(step / 10.0)};
}

// The window's software renderer draws on an opaque ground only, so the sheet is drawn on black and
// on white and each pixel's coverage recovered from the two: over black a pixel is colour * alpha,
// over white colour * alpha + (1 - alpha), so alpha = 1 - (white - black).
QImage clearGround(const QImage& onBlack, const QImage& onWhite) {
  QImage out(onBlack.size(), QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb b = onBlack.pixel(x, y), w = onWhite.pixel(x, y);
      const int spread = ((qRed(w) - qRed(b)) + (qGreen(w) - qGreen(b)) + (qBlue(w) - qBlue(b))) / 3;
      const int alpha = std::clamp(255 - spread, 0, 255);
      if (alpha == 0) {
        out.setPixel(x, y, qRgba(0, 0, 0, 0));
        continue;
      }
      const auto unmix = [alpha](int over) { return std::clamp(over * 255 / alpha, 0, 255); };
      out.setPixel(x, y, qRgba(unmix(qRed(b)), unmix(qGreen(b)), unmix(qBlue(b)), alpha));
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail(QStringLiteral("usage: pelk-draw-emblems OUT"));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);

  std::vector<std::string> identifiers;
  for (const auto& emblem : pelk::app::views::badgeEmblems()) identifiers.push_back(emblem.identifier);

  QVariantList looks;
  for (const std::string& identifier : identifiers) {
    const auto [kind, progress] = lookOf(identifier);
    looks.push_back(QVariantList{kind, progress.isValid() ? progress : QVariant(-1.0)});
  }

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent sheetOf(&engine);
  sheetOf.setData(
      "import QtQuick\nimport Pelk.Design\nimport Pelk.MainWindow\n"
      "Row { id: row; required property int side; required property var looks\n"
      "  Environment.appearance: Environment.Light\n"
      "  Repeater { model: row.looks\n"
      "    BadgeImage { required property var modelData; width: row.side; height: row.side; badge: modelData[0]\n"
      "      progress: modelData[1] < 0 ? undefined : modelData[1] } } }",
      QUrl(QStringLiteral("qrc:/pelk-draw-emblems/Sheet.qml")));
  if (sheetOf.isError()) return fail(sheetOf.errorString());

  for (const int side : {16, 24, 32, 48}) {
    for (const int scale : {1, 2}) {
      const int pixels = side * scale;
      const int count = static_cast<int>(identifiers.size());
      QQuickWindow window;
      window.resize(pixels * count, pixels);
      auto* row = qobject_cast<QQuickItem*>(
          sheetOf.createWithInitialProperties({{QStringLiteral("side"), pixels}, {QStringLiteral("looks"), looks}}));
      if (!row) return fail(sheetOf.errorString());
      row->setParentItem(window.contentItem());
      window.setColor(Qt::black);
      const QImage onBlack = window.grabWindow();
      window.setColor(Qt::white);
      const QImage onWhite = window.grabWindow();
      if (onBlack.width() < pixels * count || onWhite.size() != onBlack.size())
        return fail(QStringLiteral("the %1 px sheet was not drawn").arg(pixels));
      const QImage sheet = clearGround(onBlack, onWhite);
      const QString folder = QStringLiteral("%1/%2x%2%3/emblems").arg(out).arg(side).arg(scale == 2 ? "@2" : "");
      if (!QDir().mkpath(folder)) return fail(QStringLiteral("%1 cannot be made").arg(folder));
      for (int i = 0; i < count; ++i) {
        const QImage one = sheet.copy(i * pixels, 0, pixels, pixels);
        const QString file =
            QStringLiteral("%1/emblem-pelk-%2.png").arg(folder, QString::fromStdString(identifiers[static_cast<size_t>(i)]));
        if (!one.save(file, "PNG")) return fail(QStringLiteral("%1 cannot be written").arg(file));
      }
      delete row;
    }
  }
  return 0;
}

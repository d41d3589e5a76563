#include "app/views/settings/drive/disk_icons.h"

#include <QIcon>
#include <QQmlEngine>

namespace pelk::app::views {

namespace {

QString themeName(QStringView kind) {
  return kind == QLatin1String("internal") ? QStringLiteral("drive-harddisk") : QStringLiteral("drive-removable-media");
}

}  // namespace

QImage DiskIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const QSize want(requestedSize.width() > 0 ? requestedSize.width() : 64,
                   requestedSize.height() > 0 ? requestedSize.height() : 64);
  const QIcon icon = QIcon::fromTheme(themeName(id));
  if (icon.isNull()) return {};
  const QImage image = icon.pixmap(want).toImage();
  if (size) *size = image.size();
  return image;
}

void DiskIcons::installOn(QQmlEngine* engine) {
  if (!engine->imageProvider(QStringLiteral("diskicon")))
    engine->addImageProvider(QStringLiteral("diskicon"), new DiskIconProvider);
}

DiskIcons* DiskIcons::create(QQmlEngine* engine, QJSEngine*) {
  installOn(engine);
  return new DiskIcons;
}

QString DiskIcons::source(const DiskChoiceValue& disk) {
  if (QQmlEngine* engine = qmlEngine(this)) installOn(engine);
  const QString icon = disk.icon();
  if (icon.isEmpty() || !QIcon::hasThemeIcon(themeName(QStringView(icon).mid(icon.lastIndexOf(QLatin1Char('/')) + 1))))
    return {};
  return icon;
}

}  // namespace pelk::app::views
